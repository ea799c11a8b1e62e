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
  if (terminal_.Route() == ScreenRoute::kNone) return;
  terminal_.WriteScreen(PresentScreen(screen_, screen_.TakeBells(), false));
}

void Console::Finish() {
  if (terminal_.Route() == ScreenRoute::kNone) {
    process_.WriteStandardOutput(PlainTextScreen(screen_));
    return;
  }
  terminal_.WriteScreen(PresentScreen(screen_, screen_.TakeBells(), true));
}

}  // namespace nodebell
