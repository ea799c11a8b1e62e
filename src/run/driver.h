// The program driver: owns every run from start to exit.
//
// A run has exactly one of four outcomes: the usage text (empty command
// line), switch mode (a second word), list mode (one word, not blocked by
// quiet hours) or the quiet-hours stop. The steps are the run engine's; the
// driver gives it the status screen to tell them to and the node file to
// update, and ends the run.
#pragma once

#include "host/host.h"

namespace nodebell {

// Runs Nodebell once on the host and returns the exit status.
int RunNodebell(Host& host);

}  // namespace nodebell
