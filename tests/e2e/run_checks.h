// Checks that every terminal run of the binary has to pass, whatever it did.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {

// The local time every run is frozen at unless a test needs another, and
// what the status screen shows for it.
inline constexpr const char* kFixedTime = "2026-12-23 12:00:00";
inline constexpr const char* kFixedDateLine = "December 23,2026";
inline constexpr const char* kFixedTimeText = "12:00:00";

inline RunOptions OptionsIn(const TempDir& dir, std::vector<std::string> arguments,
                            const char* localTime = kFixedTime) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.Path();
  FreezeClock(options, localTime);
  return options;
}

// The same for nodebell itself on the real clock.
inline RunOptions RealClockOptionsIn(const TempDir& dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.Path();
  return options;
}

// The last SGR sequence of the run's output, and the last DECTCEM one.
inline std::string LastSgr(const TerminalRun& run) {
  std::string last;
  for (const std::string& sequence : EscapeSequences(run.output))
    if (sequence.back() == 'm') last = sequence;
  return last;
}

inline std::string LastCursorVisibility(const TerminalRun& run) {
  std::string last;
  for (const std::string& sequence : EscapeSequences(run.output))
    if (sequence == "\x1B[?25h" || sequence == "\x1B[?25l") last = sequence;
  return last;
}

// What a run writes on standard error where that is not the terminal that
// shows its screen: for a fatal error (status 6 and above) the one line
// that names it, else nothing.
inline void ExpectStandardError(const std::string& standardError, int status) {
  if (status < 6) {
    EXPECT_EQ(standardError, "");
    return;
  }
  EXPECT_TRUE(std::regex_match(standardError,
                               std::regex("nodebell: [^\n]*\\(error " + std::to_string(status) +
                                          "\\); run 'nodebell --check [^\n]*' for more\n")))
      << standardError;
}

// The run ended by itself with `status`, wrote on standard error at most
// the line of its fatal error, sent the terminal nothing but the
// presenter's sequences and glyphs, and left it with the colours reset, the
// cursor shown and its mode as it found it.
inline void ExpectOrderlyEnd(const TerminalRun& run, int status) {
  ASSERT_FALSE(run.timedOut) << "the program did not end; rows 17, 19 and 21 show:\n"
                             << run.screen->Text(17) << "\n"
                             << run.screen->Text(19) << "\n"
                             << run.screen->Text(21);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, status);
  if (run.standardErrorIsTerminal) {
    EXPECT_EQ(run.standardError, "");
  } else {
    ExpectStandardError(run.standardError, status);
  }
  EXPECT_EQ(CheckPresenterOutput(run.output), "");
  EXPECT_EQ(LastSgr(run), "\x1B[0m");
  EXPECT_EQ(LastCursorVisibility(run), "\x1B[?25h");
  EXPECT_TRUE(run.screen->PenIsDefault());
  EXPECT_TRUE(run.screen->CursorVisible());
  EXPECT_TRUE(run.terminalModeRestored);
}

inline void ExpectCursorAt(const TerminalRun& run, int row, int column) {
  EXPECT_EQ(run.screen->CursorRow(), row);
  EXPECT_EQ(run.screen->CursorColumn(), column);
}

}  // namespace nodebell::e2e
