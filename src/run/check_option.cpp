/*
 * Plans a run from the command-line text, checks the plan through the host's clock and files, and
 * turns the result into a report and a status.
 */
#include "run/check_option.h"

#include "check/dry_run.h"
#include "engine/run_state.h"
#include "run/command_line.h"
#include "run/front_door.h"

namespace nodebell {

const std::string_view kCheckOptionNote;

int CheckCommandLine(Host& host, const std::string& text) {
  RunState planned;
  const bool hasCommandLine = PrepareCommandLine(text, planned);
  const CheckResult result = CheckRun(host.clock, host.files, planned, hasCommandLine);
  host.process.WriteStandardOutput(result.report);
  return CheckStatus(result);
}

}  // namespace nodebell
