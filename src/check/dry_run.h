// The dry run: what `nodebell CFG [WORD]` would do now, in this directory,
// told instead of done.
//
// It is the run's own engine asked to report: the same steps, told to this
// observer instead of the status screen, and for the node file the
// inspecting side of the node-file step (InspectingNodeFile), which takes the
// update's own decision without writing. The facts and warnings come from
// what the engine tells and what its readers read (the caller list's scan
// tells each entry, CallerListSurvey); the result is the engine's alone.
// What the readers do not give is looked up apart: the drop file's lines by
// number, once the run is done with it (through the same text reader), the
// first bytes of a file for UTF-16, whether the configuration goes on after
// line 4; the names that differ only in letter case, and a drive letter the
// host lacks, the host tells without opening. Nothing is written, created
// or changed; the node file is at most opened for reading. The report is
// the findings as values (check_report.h), formatted once.
//
// A run-time error ends the engine as it ends the run, and becomes the
// result line, with the file whose step failed.
#pragma once

#include <string>
#include <vector>

#include "check/check_report.h"
#include "engine/run_engine.h"
#include "engine/run_state.h"
#include "host/host.h"
#include "text.h"

namespace nodebell {

// What the run would do: the engine's own outcome.
struct CheckResult {
  RunOutcome outcome = RunOutcome::kUsageScreen;
  int errorNumber = 0;  // for kFailed
  Text errorFile;       // the host path of the file the failing step read, "-" for none
  int warnings = 0;
  std::vector<Finding> findings;  // the report as values, ending with the result
  Text report;                    // FormatReport of the findings
};

// The dry run of a run whose command line was prepared into `planned`;
// `hasCommandLine` false is the empty command line (the usage screen).
CheckResult CheckRun(Clock& clock, FileSystem& files, const RunState& planned, bool hasCommandLine);

}  // namespace nodebell
