// The fatal-error report of a real run (a configuration file that does not
// exist): on the terminal with its key prompt, and wherever standard input
// or standard output lead elsewhere.
#include <gtest/gtest.h>

#include <regex>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

constexpr const char* kMissing = "File not found";

// The screen up to the report: status screen and reading line.
ExpectedScreen ScreenBeforeReport() {
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  return expected;
}

struct KeyCase {
  const char* name;
  std::string keys;
};

// Test names and messages show the case by its name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FatalErrorOnTerminal : public ::testing::TestWithParam<KeyCase> {
 protected:
  TempDir dir_;
};

// The report begins in column 1 of the row below the cursor (the reading
// line left it on row 18), the prompt stands two rows below it, and the row
// between keeps the frame. The program waits for one key, whichever.
TEST_P(FatalErrorOnTerminal, ShowsTheReportAndEndsAfterOneKey) {
  RunOptions options = OptionsIn(dir_, {"node1.cfg"});
  options.keys = GetParam().keys;
  options.keyDelay = std::chrono::milliseconds(250);
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_TRUE(run.sawKeyWait);
  EXPECT_TRUE(run.runningWhenKeysSent) << "the program did not wait for the key";

  const std::string report = ReportLineOn(*run.screen, 19, kMissing);
  ASSERT_NE(report, "") << CompareScreen(*run.screen, ScreenBeforeReport());
  ExpectedScreen expected = ScreenBeforeReport();
  expected.Put(19, 1, report, kAnyColour);
  expected.Put(21, 1, "Hit any key to return to system", kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 22, 1);  // the line end after the key
}

// Ctrl-C and Ctrl-D are keys like any other while the program waits.
INSTANTIATE_TEST_SUITE_P(Keys, FatalErrorOnTerminal,
                         ::testing::Values(KeyCase{"Letter", "x"}, KeyCase{"CtrlC", "\x03"},
                                           KeyCase{"Return", "\r"}, KeyCase{"Escape", "\x1B"},
                                           KeyCase{"CtrlD", "\x04"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed before the prompt are discarded: the program still waits for a
// fresh one.
TEST(FatalErrorOnTerminal, KeysTypedAheadDoNotEndTheWait) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.typeAhead = "qq";
  options.keys = "x";
  options.keyDelay = std::chrono::milliseconds(300);
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_TRUE(run.runningWhenKeysSent) << "a key typed ahead ended the wait";
  EXPECT_NE(ReportLineOn(*run.screen, 19, kMissing), "");
  EXPECT_EQ(run.screen->Text(21, 1, 31), "Hit any key to return to system");
}

TEST(FatalErrorOnTerminal, NoPromptWhenStandardInputIsNotTheTerminal) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.standardInputIsTerminal = false;
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_FALSE(run.sawKeyWait);
  const std::string report = ReportLineOn(*run.screen, 19, kMissing);
  ASSERT_NE(report, "") << CompareScreen(*run.screen, ScreenBeforeReport());
  ExpectedScreen expected = ScreenBeforeReport();
  expected.Put(19, 1, report, kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 20, 1);
}

// Standard output redirected: the report goes there, the screen stays on the
// controlling terminal without it, and there is no prompt.
TEST(FatalErrorOnTerminal, ReportGoesToRedirectedStandardOutput) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.standardOutputIsTerminal = false;
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_FALSE(run.sawKeyWait);
  EXPECT_TRUE(std::regex_match(
      run.standardOutput,
      std::regex("\r\nFile not found in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << run.standardOutput;
  EXPECT_EQ(CompareScreen(*run.screen, ScreenBeforeReport()), "");
  ExpectCursorAt(run, 18, 1);
}

// No terminal at all: the report text, then the final screen as plain text.
TEST(FatalErrorWithoutTerminal, WritesTheReportThenThePlainScreen) {
  TempDir dir;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  ASSERT_FALSE(run.timedOut) << "the program waited without a terminal";
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_EQ(run.standardError, "");
  const std::regex report(
      "\r\nFile not found in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.standardOutput, match, report)) << run.standardOutput;
  EXPECT_EQ(match.position(0), 0);
  EXPECT_EQ(match.suffix().str(), ScreenBeforeReport().PlainText());
}

}  // namespace
}  // namespace nodebell::e2e
