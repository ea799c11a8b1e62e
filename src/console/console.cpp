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
  Draw(false);
}

void Console::Finish() {
  if (terminal_.Route() == ScreenRoute::kNone) {
    process_.WriteStandardOutput(PlainTextScreen(screen_));
  } else if (terminal_.Form() == ScreenForm::kPlainText) {
    terminal_.WriteScreen(PlainTextScreen(screen_));
  } else {
    Draw(true);
  }
}

// A console of cells is left with its own colour for whatever comes next, so
// its final frame is drawn as any other; escape sequences end it with SGR 0.
void Console::Draw(bool final) {
  const int bells = screen_.TakeBells();
  if (terminal_.Form() == ScreenForm::kCells) {
    terminal_.WriteCells(PresentCells(screen_, bells, !drawn_));
  } else {
    terminal_.WriteScreen(PresentScreen(screen_, bells, final, !drawn_));
  }
  drawn_ = true;
}

}  // namespace nodebell
