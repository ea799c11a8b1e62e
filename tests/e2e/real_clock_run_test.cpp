// nodebell itself, as built and shipped, on the real clock: the clock-free
// parts of its screens, its files and its exit statuses, with the time line
// and the date line held to the clock as the test read it around the run.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

long long Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct RealRunCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  bool usage;         // the usage block on rows 17-22
  std::string row17;  // from column 2 in light cyan; empty: frame
  std::string row18;
  std::string row19;
  const char* report;     // the fatal-error message on row 19, or nullptr
  std::string nodeAfter;  // node1/node.dat after the run, or empty
};

void PrintTo(const RealRunCase& c, std::ostream* os) { *os << c.name; }

const std::string kConfig = DosLines({"x", "x", "node1/", "NO"});

class RealClock : public ::testing::TestWithParam<RealRunCase> {
 protected:
  void SetUp() override {
    for (const auto& [path, bytes] : GetParam().files) dir_.Write(path, bytes);
  }
  ExpectedScreen Expected() const {
    const RealRunCase& c = GetParam();
    ExpectedScreen expected;
    expected.StatusScreenOnAnyClock();
    if (c.usage) expected.UsageBlock();
    if (!c.row17.empty()) expected.Put(17, 2, c.row17, kLightCyan);
    if (!c.row18.empty()) expected.Put(18, 2, c.row18, kLightCyan);
    if (!c.row19.empty()) expected.Put(19, 2, c.row19, kLightCyan);
    return expected;
  }
  TempDir dir_;
};

TEST_P(RealClock, RunsOnTheTerminal) {
  const RealRunCase& c = GetParam();
  RunOptions options = RealClockOptionsIn(dir_, c.arguments);
  options.keys = "x";
  const long long before = Now();
  const TerminalRun run = RunInTerminal(options);
  const long long after = Now();
  ExpectOrderlyEnd(run, c.status);
  EXPECT_EQ(CheckClockLines(*run.screen, before, after), "");
  ExpectedScreen expected = Expected();
  if (c.report != nullptr) {
    const std::string report = ReportLineOn(*run.screen, 19, c.report);
    ASSERT_NE(report, "") << CompareScreen(*run.screen, expected);
    expected.Put(19, 1, report, kAnyColour);
    expected.Put(21, 1, "Hit any key to return to system", kAnyColour);
  }
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  if (!c.nodeAfter.empty()) {
    EXPECT_EQ(dir_.Read("node1/node.dat"), c.nodeAfter);
  }
}

// Without a terminal: the report, if any, then the plain screen.
TEST_P(RealClock, RunsWithoutTerminal) {
  const RealRunCase& c = GetParam();
  const long long before = Now();
  const PlainRun run = RunWithoutTerminal(RealClockOptionsIn(dir_, c.arguments));
  const long long after = Now();
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, c.status);
  ExpectStandardError(run.standardError, c.status);
  std::string screen = run.standardOutput;
  if (c.report != nullptr) {
    const std::regex report("\r\n" + std::string(c.report) +
                            " in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.standardOutput, match, report)) << run.standardOutput;
    EXPECT_EQ(match.position(0), 0);
    screen = match.suffix();
  }
  // Feed the plain lines to a terminal to read them back cell by cell.
  VirtualTerminal shown;
  std::string lines;
  std::size_t start = 0;
  int row = 0;
  while (start < screen.size()) {
    const std::size_t end = screen.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "a line without its LF";
    lines += "\x1B[" + std::to_string(++row) + ";1H" + screen.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(row, 25);
  shown.Feed("\x1B[0m" + lines);
  EXPECT_EQ(CheckClockLines(shown, before, after), "");
  // Plain text has no colours: the characters alone.
  EXPECT_EQ(CompareScreen(shown, Expected(), Colours::kIgnored), "");
  if (!c.nodeAfter.empty()) {
    EXPECT_EQ(dir_.Read("node1/node.dat"), c.nodeAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RealClock,
    ::testing::Values(RealRunCase{"Usage", {}, {}, 0, true, "", "", "", nullptr, ""},
                      RealRunCase{"MissingConfiguration",
                                  {"node1.cfg"},
                                  {},
                                  53,
                                  false,
                                  "Reading configuration from node1.cfg" + std::string(18, ' '),
                                  "",
                                  "",
                                  "File not found",
                                  ""},
                      RealRunCase{"SwitchOn",
                                  {"node1.cfg", "on"},
                                  {{"node1.cfg", kConfig}, {"node1/node.dat", NodeBytes(300)}},
                                  0,
                                  false,
                                  "Reading configuration from node1.cfg" + std::string(18, ' '),
                                  "Toggling Page Bell ON in the file node1/node.dat",
                                  "",
                                  nullptr,
                                  WithPageBell(NodeBytes(300), 1)},
                      RealRunCase{"ListFound",
                                  {"node1.cfg"},
                                  {{"node1.cfg", kConfig},
                                   {"ringlist.txt", DosLines({"nobody", " JOHN SMITH"})},
                                   {"node1/tribbs.sys", DropFile("John Smith", "")},
                                   {"node1/node.dat", NodeBytes(256)}},
                                  0,
                                  false,
                                  "Reading configuration from node1.cfg" + std::string(18, ' '),
                                  "John Smith has been found in the ringlist.txt ",
                                  "and the bell has been turned ON",
                                  nullptr,
                                  WithPageBell(NodeBytes(256), 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock is read as local time in the host's time zone: here one that
// runs 5 hours 30 minutes ahead of UTC (a POSIX TZ text, which needs no zone
// files).
TEST(RealClock, ShowsTheLocalTimeOfTheTimeZone) {
  TempDir dir;
  RunOptions options = RealClockOptionsIn(dir, {});
  options.environment = {"TZ=XYZ-05:30"};
  const long long before = Now();
  const TerminalRun run = RunInTerminal(options);
  const long long after = Now();
  ExpectOrderlyEnd(run, 0);
  EXPECT_EQ(CheckClockLines(*run.screen, before, after, 5 * 3600 + 30 * 60), "");
}

}  // namespace
}  // namespace nodebell::e2e
