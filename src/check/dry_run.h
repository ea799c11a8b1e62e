// The dry run: what `nodebell CFG [WORD]` would do now, in this directory,
// told instead of done.
//
// It is the run's own engine asked to report: the same configuration
// reading, quiet-hours decision, drop-file reading and caller-list scan, the
// same choice of action, and for the node file the update's own refusals and
// checks, made without writing (InspectNodeFile). What the run's readers see
// reaches the report through their observers; the result is the engine's
// alone. Then, for the files the run read, a second reading through the same
// text reader numbers their lines for the warnings. Nothing is written,
// created or changed; the node file is at most opened for reading.
//
// A run-time error ends the engine as it ends the run; here it is caught and
// becomes the result line, with the file whose step failed.
#pragma once

#include <string>

#include "host/host.h"
#include "run_state.h"
#include "text.h"

namespace nodebell {

enum class CheckOutcome {
  kUsageScreen,
  kBellOn,
  kBellOff,
  kQuietHoursStop,
  kError,
};

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::kUsageScreen;
  int errorNumber = 0;  // for kError
  Text errorFile;       // the host path of the file the failing step read, "-" for none
  int warnings = 0;
  Text report;  // the whole report, ending with the result line
};

// Exit statuses of the dry run. A wrong use of the options is the front
// door's usage error (status 2), before any dry run.
inline constexpr int kCheckClean = 0;     // no error, no warning
inline constexpr int kCheckFindings = 1;  // an error would end the run, or a warning

// The dry run of a run whose command line was prepared into `planned`;
// `hasCommandLine` false is the empty command line (the usage screen).
CheckResult CheckRun(Clock& clock, FileSystem& files, const RunState& planned, bool hasCommandLine);

inline int CheckStatus(const CheckResult& result) {
  return result.outcome == CheckOutcome::kError || result.warnings > 0 ? kCheckFindings
                                                                       : kCheckClean;
}

}  // namespace nodebell
