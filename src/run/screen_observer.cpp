/*
 * Maps each callback of a run to text on the one screen that the console holds, so a later step
 * paints over or below what earlier ones left there. A failure goes to the fatal-error report
 * instead.
 */
#include "run/screen_observer.h"

#include "console/console.h"
#include "console/status_screen.h"
#include "run/fatal_error.h"

namespace nodebell {

void ScreenObserver::Started() { PaintStatusScreen(console_.screen(), clock_); }

void ScreenObserver::UsageScreen() { ShowUsageBlock(console_.screen()); }

void ScreenObserver::ReadingConfiguration(std::string_view configPath) {
  ShowReadingLine(console_.screen(), configPath);
}

// The place of the quiet-hours line is taken in every mode: a failure of a
// later step reports from there.
void ScreenObserver::Configured(const Configuration&, std::int16_t) {
  console_.screen().Locate(18, 2);
}

void ScreenObserver::QuietHoursStop() {
  ShowQuietHoursLine(console_.screen());
  SetStopPosition(console_.screen());
}

void ScreenObserver::CallerMatched(const CallerNames& names, std::int16_t found) {
  Screen& screen = console_.screen();
  // Just 1 means found; every other value paints the not-found and bell-off lines.
  if (found == 1) {
    ShowFoundLine(screen, names.callerName);
    ShowBellOnLine(screen);
  } else {
    ShowNotFoundLine(screen, names.callerName);
    ShowBellOffLine(screen);
  }
}

// The flag is left out: the line is made from the word and the path.
void ScreenObserver::Switching(std::string_view word, std::string_view nodePath, std::int16_t) {
  ShowSwitchLine(console_.screen(), word, nodePath);
}

void ScreenObserver::Failed(const RunError& error, RunFile, std::string_view) {
  ReportFatalError(error, console_, channels_, process_);
}

}  // namespace nodebell
