// An empty command line: the painted status screen with the usage block, on
// a terminal and without one.
#include <gtest/gtest.h>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;  // all of them blank: the command text is empty
  const char* localTime;
  const char* dateLine;
  const char* timeText;
};

// Test names and messages show the case by its name.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class EmptyCommandLine : public ::testing::TestWithParam<UsageCase> {
 protected:
  ExpectedScreen Expected() const {
    ExpectedScreen expected;
    expected.StatusScreen(GetParam().dateLine, GetParam().timeText);
    expected.UsageBlock();
    return expected;
  }
  RunOptions Options() const { return OptionsIn(dir_, GetParam().arguments, GetParam().localTime); }
  TempDir dir_;
};

TEST_P(EmptyCommandLine, PaintsTheStatusScreenAndTheUsageBlockOnTheTerminal) {
  const TerminalRun run = RunInTerminal(Options());
  ExpectOrderlyEnd(run, 0);
  EXPECT_EQ(CompareScreen(*run.screen, Expected()), "");
  ExpectCursorAt(run, 23, 1);
  EXPECT_FALSE(run.sawKeyWait);
  EXPECT_EQ(run.screen->Bells(), 0);
}

TEST_P(EmptyCommandLine, WithoutTerminalWritesThePlainScreenToStandardOutput) {
  const PlainRun run = RunWithoutTerminal(Options());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, Expected().PlainText());
}

TEST_P(EmptyCommandLine, WithStandardOutputRedirectedDrawsOnTheControllingTerminal) {
  RunOptions options = Options();
  options.standardOutputIsTerminal = false;
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 0);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(CompareScreen(*run.screen, Expected()), "");
  ExpectCursorAt(run, 23, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EmptyCommandLine,
    ::testing::Values(
        UsageCase{"NoArguments", {}, "1994-03-07 14:05:09", "March 7,1994", "14:05:09"},
        UsageCase{"SpacesOnly", {"   "}, "1995-09-30 23:59:59", "September 30,1995", "23:59:59"},
        UsageCase{"EmptyArguments", {"", ""}, "2000-01-01 00:00:00", "January 1,2000", "00:00:00"},
        UsageCase{"TwoDigitDayWithZero", {}, "1996-05-10 08:05:10", "May 10,1996", "08:05:10"}),
    [](const auto& info) { return std::string(info.param.name); });

// On a terminal larger than 80 x 25 the screen takes the top-left corner,
// and the first frame clears the rest: no old text stays beside the frame
// or below it.
TEST(EmptyCommandLine, ClearsTheTerminalOutsideTheScreen) {
  TempDir dir;
  RunOptions options = OptionsIn(dir, {}, "1994-03-07 14:05:09");
  options.rows = 30;
  options.columns = 100;
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 0);

  // The same bytes on a terminal that was full of text before the run.
  VirtualTerminal shown(30, 100);
  std::string before;
  for (int row = 1; row <= 30; ++row)
    before += "\x1B[" + std::to_string(row) + ";1H" + std::string(100, '~');
  shown.Feed(before);
  shown.Feed(run.output);
  ExpectedScreen expected;
  expected.StatusScreen("March 7,1994", "14:05:09");
  expected.UsageBlock();
  EXPECT_EQ(CompareScreen(shown, expected), "");
  for (int row = 1; row <= 30; ++row) {
    for (int column = row <= 25 ? 81 : 1; column <= 100; ++column) {
      ASSERT_EQ(shown.At(row, column).character, U' ') << "row " << row << " column " << column;
      ASSERT_EQ(shown.At(row, column).foreground, -1) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(shown.CursorRow(), 23);
  EXPECT_EQ(shown.CursorColumn(), 1);
}

}  // namespace
}  // namespace nodebell::e2e
