#include "console/console.h"

#include "console/presenter.h"

namespace nodebell {

void Console::WriteStandardOutput(std::string_view bytes) {
  if (StandardOutputIsScreen()) {
    screen_.WriteTeletype(bytes);
  } else {
    process_.WriteStandardOutput(bytes);
  }
}

void Console::Show() {
  if (!Draws()) return;
  terminal_.WriteScreen(PresentScreen(screen_, screen_.TakeBells(), false, !drawn_));
  drawn_ = true;
}

void Console::Finish() {
  if (terminal_.Route() == ScreenRoute::kNone) {
    process_.WriteStandardOutput(PlainTextScreen(screen_));
  } else if (!terminal_.TakesSequences()) {
    terminal_.WriteScreen(PlainTextScreen(screen_));
  } else {
    terminal_.WriteScreen(PresentScreen(screen_, screen_.TakeBells(), true, !drawn_));
    drawn_ = true;
  }
}

}  // namespace nodebell
