// The console: the screen model together with the terminal that shows it.
//
// The model is drawn on the terminal only at the points where the terminal
// must show it exactly: before the key wait of the fatal-error report and at
// the end of the run; the first frame clears the whole terminal. When there
// is no terminal at all, the final screen is written to standard output as
// plain text at the end of the run instead; a terminal that takes no
// sequences (TERM=dumb) is drawn nothing and gets that plain text itself.
#pragma once

#include <string_view>

#include "console/screen.h"
#include "host/host.h"

namespace nodebell {

class Console {
 public:
  Console(Terminal& terminal, Process& process) : terminal_(terminal), process_(process) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // True when standard output shows the screen, so that what the program
  // writes to standard output lands on the screen.
  bool StandardOutputIsScreen() const {
    return terminal_.Route() == ScreenRoute::kStandardOutput &&
           terminal_.Form() != ScreenForm::kPlainText;
  }

  // Writes bytes to standard output: onto the screen when standard output is
  // the console, else to wherever standard output leads.
  void WriteStandardOutput(std::string_view bytes);

  // Shows the model exactly on the terminal (nothing without one, or on
  // one that takes no sequences).
  void Show();

  // The last picture of the run: the model with the colour reset and the
  // cursor shown; the plain-text screen on standard output without a
  // terminal, or on a terminal that takes no sequences.
  void Finish();

 private:
  bool Draws() const {
    return terminal_.Route() != ScreenRoute::kNone && terminal_.Form() != ScreenForm::kPlainText;
  }
  // One frame in the form the terminal takes.
  void Draw(bool final);

  Terminal& terminal_;
  Process& process_;
  Screen screen_;
  bool drawn_ = false;  // a frame has gone to the terminal
};

}  // namespace nodebell
