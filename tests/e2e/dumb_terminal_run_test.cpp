// Runs on a terminal that cannot take escape sequences (TERM=dumb: an
// editor's shell buffer, a serial console). It is sent none: nothing is drawn
// while the program runs, and the final screen reaches it as plain text when
// the run ends, as standard output gets it without a terminal. The key of the
// fatal-error report still works there.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

const std::string kReport = "File not found in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}";

// The text without its CRs: the terminal's output processing turns each LF
// into CR LF, which is no concern of these tests.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

RunOptions DumbOptions(const TempDir& dir, std::vector<std::string> arguments) {
  RunOptions options = OptionsIn(dir, std::move(arguments));
  options.environment.push_back("TERM=dumb");
  return options;
}

ExpectedScreen ScreenUpToTheReadingLine() {
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  return expected;
}

void WriteListNode(const TempDir& dir) {
  dir.Write("node1.cfg", DosLines({"x", "x", "node1/", "NO"}));
  dir.Write("ringlist.txt", DosLines({"Jane Caller"}));
  dir.Write("node1/tribbs.sys", DropFile("Jane Caller", "Jane"));
  dir.Write("node1/node.dat", NodeBytes(256));
}

void ExpectNoSequence(const TerminalRun& run) {
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.output.find('\x1B'), std::string::npos) << run.output;
  ExpectStandardError(run.standardError, run.exitStatus);
  EXPECT_TRUE(run.terminalModeRestored);
}

TEST(DumbTerminal, ListModeWritesThePlainScreenWhenTheRunEnds) {
  TempDir dir;
  WriteListNode(dir);
  const TerminalRun run = RunInTerminal(DumbOptions(dir, {"node1.cfg"}));
  ExpectNoSequence(run);
  EXPECT_EQ(run.exitStatus, 0);
  ExpectedScreen expected = ScreenUpToTheReadingLine();
  expected.Put(18, 2, "Jane Caller has been found in the ringlist.txt ", kLightCyan);
  expected.Put(19, 2, "and the bell has been turned ON", kLightCyan);
  EXPECT_EQ(WithoutCr(run.output), expected.PlainText());
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(NodeBytes(256), 1));
}

// The report and the prompt are written to the terminal as they come, the
// program waits for the key in raw mode, and the plain screen follows.
TEST(DumbTerminal, FatalErrorReportWaitsForTheKeyThenWritesThePlainScreen) {
  TempDir dir;
  RunOptions options = DumbOptions(dir, {"node1.cfg"});
  options.keys = "x";
  const TerminalRun run = RunInTerminal(options);
  ExpectNoSequence(run);
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_TRUE(run.sawKeyWait);
  EXPECT_TRUE(run.runningWhenKeysSent) << "the program did not wait for the key";
  const std::string shown = WithoutCr(run.output);
  const std::string head = "\n" + kReport + "\n\nHit any key to return to system\n";
  std::smatch match;
  ASSERT_TRUE(std::regex_search(shown, match, std::regex("^" + head))) << shown;
  EXPECT_EQ(match.suffix().str(), ScreenUpToTheReadingLine().PlainText());
}

// Standard output redirected: it keeps the report alone, and the plain screen
// goes to the terminal that would have shown the screen.
TEST(DumbTerminal, RedirectedStandardOutputKeepsOnlyTheReport) {
  TempDir dir;
  RunOptions options = DumbOptions(dir, {"node1.cfg"});
  options.standardOutputIsTerminal = false;
  const TerminalRun run = RunInTerminal(options);
  ExpectNoSequence(run);
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_FALSE(run.sawKeyWait);
  EXPECT_TRUE(std::regex_match(run.standardOutput, std::regex("\r\n" + kReport + "\r\n")))
      << run.standardOutput;
  EXPECT_EQ(WithoutCr(run.output), ScreenUpToTheReadingLine().PlainText());
}

}  // namespace
}  // namespace nodebell::e2e
