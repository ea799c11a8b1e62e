// The fatal-error report of a real run (a configuration file that does not
// exist): on the terminal with its key prompt, and wherever standard input
// or standard output lead elsewhere.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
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

// A signal at the key prompt (kill, a terminal closed under the program, a
// timeout around it) puts the terminal back as a normal end leaves it: its
// whole mode, the colours reset and the cursor shown, the report and the
// prompt still on the screen. Then the signal ends the program as it ends
// any other, with the status a shell shows for it (143 for SIGTERM).
class SignalAtTheKeyPrompt : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir_;
};

TEST_P(SignalAtTheKeyPrompt, RestoresTheTerminalThenEndsByTheSignal) {
  RunOptions options = OptionsIn(dir_, {"node1.cfg"});
  options.signalAtKeyWait = GetParam();
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.sawKeyWait);
  EXPECT_TRUE(run.signalSent);
  EXPECT_EQ(run.signal, GetParam());
  EXPECT_TRUE(run.terminalModeAsAtStart);
  EXPECT_EQ(CheckPresenterOutput(run.output), "");
  EXPECT_EQ(LastSgr(run), "\x1B[0m");
  EXPECT_EQ(LastCursorVisibility(run), "\x1B[?25h");
  EXPECT_TRUE(run.screen->PenIsDefault());
  EXPECT_TRUE(run.screen->CursorVisible());
  ExpectedScreen expected = ScreenBeforeReport();
  expected.Put(19, 1, ReportLineOn(*run.screen, 19, kMissing), kAnyColour);
  expected.Put(21, 1, "Hit any key to return to system", kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
}

// A signal the program was started with ignored (SIGHUP under nohup) stays
// ignored at the prompt: the key still ends the wait.
TEST(SignalAtTheKeyPrompt, IgnoredAtTheStartStaysIgnored) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.ignoredSignals = {SIGHUP};
  options.signalAtKeyWait = SIGHUP;
  options.keys = "x";
  options.keyDelay = std::chrono::milliseconds(250);
  const TerminalRun run = RunInTerminal(options);
  EXPECT_TRUE(run.signalSent);
  EXPECT_TRUE(run.runningWhenKeysSent) << "the signal ended the wait";
  ExpectOrderlyEnd(run, 53);
  EXPECT_TRUE(run.terminalModeAsAtStart);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheKeyPrompt,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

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

// What the terminal got between the frame that showed the prompt and the
// next frame (each frame ends by showing the cursor and the next one begins
// by hiding it): the echo of keys typed meanwhile, if any.
std::string BetweenPromptAndFinalFrame(const std::string& output) {
  const std::size_t prompt = output.find("Hit any key to return to system");
  if (prompt == std::string::npos) return "<no prompt>";
  const std::string_view show = "\x1B[?25h";
  const std::size_t end = output.find(show, prompt);
  if (end == std::string::npos) return "<prompt frame not ended>";
  const std::size_t next = output.find("\x1B[?25l", end);
  return output.substr(end + show.size(), next - (end + show.size()));
}

class KeysDuringThePause : public ::testing::TestWithParam<KeyCase> {};

// Keys typed as soon as the prompt shows, while the program pauses before it
// reads the key: they are not echoed after the prompt, and neither Ctrl-C
// nor Ctrl-\ is a signal. The run still ends with its error number, its final frame
// and the line end after the key.
TEST_P(KeysDuringThePause, AreNeitherEchoedNorSignals) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.keysAtPrompt = GetParam().keys;
  options.keys = "x";  // in case those keys came only after the pause
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_TRUE(run.keysAtPromptSent);
  EXPECT_TRUE(run.runningWhenKeysAtPromptSent);
  EXPECT_EQ(BetweenPromptAndFinalFrame(run.output), "");

  const std::string report = ReportLineOn(*run.screen, 19, kMissing);
  ASSERT_NE(report, "") << CompareScreen(*run.screen, ScreenBeforeReport());
  ExpectedScreen expected = ScreenBeforeReport();
  expected.Put(19, 1, report, kAnyColour);
  expected.Put(21, 1, "Hit any key to return to system", kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 22, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysDuringThePause,
                         ::testing::Values(KeyCase{"Letters", "ab"}, KeyCase{"CtrlC", "\x03"},
                                           KeyCase{"CtrlBackslash", "\x1C"},
                                           KeyCase{"CtrlZ", "\x1A"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(run.standardError,
            "nodebell: NODE1.CFG: File not found (error 53); run 'nodebell --check node1.cfg' for "
            "more\n");
  const std::regex report(
      "\r\nFile not found in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.standardOutput, match, report)) << run.standardOutput;
  EXPECT_EQ(match.position(0), 0);
  EXPECT_EQ(match.suffix().str(), ScreenBeforeReport().PlainText());
}

}  // namespace
}  // namespace nodebell::e2e
