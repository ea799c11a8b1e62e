// The exit statuses of Nodebell, every form of the command line.
//
// A run ends with 0 for every outcome that is not a failure (the usage
// screen, switch mode, list mode, the quiet-hours stop) and with the error
// number (6 to 76) of a fatal error, so that a calling script can tell a
// failure from success.
#pragma once

namespace nodebell {

inline constexpr int kSuccessStatus = 0;
// The system is older than the run needs.
inline constexpr int kStartUpFailureStatus = 1;
// A wrong use of the options of the front door.
inline constexpr int kUsageErrorStatus = 2;
// --check: the run would succeed and nothing was found.
inline constexpr int kCheckClean = 0;
// --check: an error would end the run, or a warning was given.
inline constexpr int kCheckFindings = 1;

}  // namespace nodebell
