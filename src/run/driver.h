// The program driver: owns every run from start to exit.
//
// A run has exactly one of four outcomes: the usage text (empty command
// line), switch mode (a second word), list mode (one word, not blocked by
// quiet hours) or the quiet-hours stop. A failure anywhere is a RunError,
// caught here alone and reported by the fatal-error report.
#pragma once

#include <string_view>

#include "host/host.h"
#include "run_state.h"

namespace nodebell {

// Exit statuses besides 0 (every outcome that is not a failure) and the
// error number of a fatal error.
inline constexpr int kStartUpFailureStatus = 1;

// Runs Nodebell once on the host and returns the exit status.
int RunNodebell(Host& host);

// The run's reading of the argument text: false when the command text is
// empty (the usage text); otherwise true, with the words split into `state`
// and the configuration name, the switch word and the list-mode flag taken
// from them. The dry run prepares its command line with this too.
bool PrepareCommandLine(std::string_view argumentText, RunState& state);

}  // namespace nodebell
