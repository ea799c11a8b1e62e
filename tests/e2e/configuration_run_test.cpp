// Runs that read a configuration file: every fault in it ends the run with
// its error number after the reading line, and quiet hours stop list mode
// before anything else is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

// One faulty set-up and the end it must lead to. The files and directories are all that the
// temporary folder holds before the run, so a case that leaves both empty starts the program in an
// empty folder.
struct ConfigurationErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
  std::vector<std::string> directories;
  // Upper case even where the argument is lower case: node1.cfg is expected as NODE1.CFG. The
  // argument that is a lone tab is expected as an empty name.
  const char* shownName;  // the configuration word as the reading line gets it
  // Compared with the exit status, so it has to agree with the message: 53 goes with "File not
  // found", 76 with "Path not found".
  int status;
  const char* message;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name;
// without it a failure would show the struct as raw bytes.
void PrintTo(const ConfigurationErrorCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationError : public ::testing::TestWithParam<ConfigurationErrorCase> {};

// The reading line is on row 17, the report on row 19 and the key prompt on
// row 21; the exit status is the error number.
TEST_P(ConfigurationError, EndsTheRunWithItsNumberAfterTheReadingLine) {
  const ConfigurationErrorCase& c = GetParam();
  TempDir dir;
  // Paths are relative to the temporary folder, and the bytes go in as given, so a case decides
  // for itself between CR LF, LF and a Ctrl-Z.
  for (const auto& [path, bytes] : c.files) dir.Write(path, bytes);
  for (const std::string& path : c.directories) dir.MakeDirectory(path);
  RunOptions options = OptionsIn(dir, c.arguments);
  // The error screen waits for a key, so one is supplied. The check of runningWhenKeysSent below
  // shows that the program was still waiting then and had not ended by itself.
  options.keys = "x";
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, c.status);
  EXPECT_TRUE(run.runningWhenKeysSent);

  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine(c.shownName);
  // The row is read from the real screen by its message and then put into the expected screen, so
  // the full comparison below accepts whatever else that row holds. An empty result means the
  // message is not there, and the test stops with the screen difference as its explanation.
  const std::string report = ReportLineOn(*run.screen, 19, c.message);
  ASSERT_NE(report, "") << CompareScreen(*run.screen, expected);
  expected.Put(19, 1, report, kAnyColour);
  expected.Put(21, 1, "Hit any key to return to system", kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 22, 1);
}

// A complete four-line configuration with quiet hours off. The cases that use it can fail only
// over the name or the path, not over the contents.
const std::string kNodeLines = DosLines({"x", "x", "node1/", "NO"});

// Status 62 stands for fewer than four lines read. ThreeLines lacks the switch line; LfLineEnds
// has four lines to the eye, but without a CR they count as one; in CtrlZAfterLineTwo the Ctrl-Z
// ends the text after two lines, though more bytes follow. In that literal the escape \x1A stops
// at the "n" of node1 because "n" is no hex digit; a name starting with a to f or a digit would be
// swallowed into it.
INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigurationError,
    ::testing::Values(
        ConfigurationErrorCase{
            "MissingFile", {"node1.cfg"}, {}, {}, "NODE1.CFG", 53, "File not found"},
        ConfigurationErrorCase{"ThreeLines",
                               {"node1.cfg"},
                               {{"node1.cfg", DosLines({"x", "x", "node1/"})}},
                               {},
                               "NODE1.CFG",
                               62,
                               "Input past end of file"},
        ConfigurationErrorCase{"LfLineEnds",
                               {"node1.cfg"},
                               {{"node1.cfg", "x\nx\nnode1/\nNO\n"}},
                               {},
                               "NODE1.CFG",
                               62,
                               "Input past end of file"},
        ConfigurationErrorCase{"CtrlZAfterLineTwo",
                               {"node1.cfg"},
                               {{"node1.cfg", "x\r\nx\r\n\x1Anode1/\r\nNO\r\n"}},
                               {},
                               "NODE1.CFG",
                               62,
                               "Input past end of file"},
        // The name is refused as given, before any lookup: a file of that
        // very name is no help.
        ConfigurationErrorCase{"WildcardInName",
                               {"node*.cfg"},
                               {{"NODE*.CFG", kNodeLines}, {"node*.cfg", kNodeLines}},
                               {},
                               "NODE*.CFG",
                               64,
                               "Bad file name"},
        ConfigurationErrorCase{
            "TabOnlyCommandLine", {"\t"}, {}, {}, "", 52, "Bad file name or number"},
        ConfigurationErrorCase{"MissingDirectoryInName",
                               {"nodir/node1.cfg"},
                               {{"node1.cfg", kNodeLines}},
                               {},
                               "NODIR/NODE1.CFG",
                               76,
                               "Path not found"},
        ConfigurationErrorCase{"MissingDirectoryBackslash",
                               {"nodir\\node1.cfg"},
                               {{"node1.cfg", kNodeLines}},
                               {},
                               "NODIR\\NODE1.CFG",
                               76,
                               "Path not found"},
        ConfigurationErrorCase{"DirectoryAsConfigFile",
                               {"node1"},
                               {},
                               {"node1"},
                               "NODE1",
                               75,
                               "Path/File access error"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Quiet hours -------------------------------------------------------------

struct QuietHoursCase {
  const char* name;
  // The local time the run is given. Its date has to be 23 December 2026, because the expected
  // screen has that date fixed, and its clock part has to equal timeText.
  const char* localTime;
  const char* timeText;
  const char* switchLine;
  std::vector<std::string> windows;
};

void PrintTo(const QuietHoursCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture object for every test and parameter, so both tests start each
// case with an empty folder of their own.
class QuietHoursStop : public ::testing::TestWithParam<QuietHoursCase> {
 protected:
  void WriteConfiguration() const {
    std::string text = DosLines({"x", "x", "node1/", GetParam().switchLine});
    // The windows follow the switch line directly, with the CR LF the reader needs to see them as
    // separate lines.
    for (const std::string& window : GetParam().windows) text += window + "\r\n";
    dir_.Write("node1.cfg", text);
  }
  ExpectedScreen Expected() const {
    ExpectedScreen expected;
    expected.StatusScreen("December 23,2026", GetParam().timeText);
    expected.ReadingLine("NODE1.CFG");
    expected.Put(18, 2, "Not turning on or off the Bell because of hours specified", kLightCyan);
    return expected;
  }
  TempDir dir_;
};

// The quiet-hours line on row 18, the cursor at the stop position, exit 0,
// and no caller list, drop file or node file needed: they are not there.
TEST_P(QuietHoursStop, ShowsTheQuietHoursLineAndStops) {
  WriteConfiguration();
  // Kept to compare the whole file after the run: a stop for quiet hours must leave every byte as
  // it was.
  const std::string node = NodeBytes(300);
  dir_.Write("node1/node.dat", node);
  const TerminalRun run = RunInTerminal(OptionsIn(dir_, {"node1.cfg"}, GetParam().localTime));
  ExpectOrderlyEnd(run, 0);
  EXPECT_EQ(CompareScreen(*run.screen, Expected()), "");
  // Column 2 here, against column 1 when list mode runs to its end, so the cursor also tells the
  // two endings apart.
  ExpectCursorAt(run, 20, 2);
  EXPECT_EQ(dir_.Read("node1/node.dat"), node);
  EXPECT_FALSE(dir_.Exists("ringlist.txt"));
  EXPECT_FALSE(dir_.Exists("node1/tribbs.sys"));
}

// The caller list, the drop file and the node file are pipes with no writer:
// opening the first two, or reading the third, would hang the run.
TEST_P(QuietHoursStop, OpensNothingAfterTheConfigurationFile) {
  WriteConfiguration();
  // mkfifo does not create parent directories, so node1 has to exist before the loop.
  dir_.MakeDirectory("node1");
  for (const char* path : {"ringlist.txt", "node1/tribbs.sys", "node1/node.dat"})
    ASSERT_EQ(mkfifo((dir_.Path() / path).c_str(), 0600), 0) << path;
  RunOptions options = OptionsIn(dir_, {"node1.cfg"}, GetParam().localTime);
  // If the run does open a pipe and hang, this limit ends the wait after three seconds and the
  // test fails instead of blocking the suite.
  options.timeout = std::chrono::milliseconds(3000);
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 0);
  EXPECT_EQ(CompareScreen(*run.screen, Expected()), "");
}

// A window whose start is later than its end runs over midnight: 2200-0700 blocks at 23:30 and at
// 06:59. The start minute itself blocks, as 08:00 does in 0800-1700. In LastDecidingLineWins, at
// 14:00, 0800-1200 does not block, 1300-1700 does, and 0000-0000 leaves that verdict standing, so
// the run stops. The switch word counts in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Windows, QuietHoursStop,
    ::testing::Values(
        QuietHoursCase{
            "AcrossMidnightLate", "2026-12-23 23:30:00", "23:30:00", "yes", {"2200-0700"}},
        QuietHoursCase{
            "AcrossMidnightEarly", "2026-12-23 06:59:00", "06:59:00", "YES", {"2200-0700"}},
        QuietHoursCase{
            "StartBelongsToTheWindow", "2026-12-23 08:00:00", "08:00:00", "Yes", {"0800-1700"}},
        QuietHoursCase{"LastDecidingLineWins",
                       "2026-12-23 14:00:00",
                       "14:00:00",
                       "yes",
                       {"0800-1200", "1300-1700", "0000-0000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside every window, or with the switch not exactly "YES", list mode goes
// on: it reads the caller list and the drop file and sets the bell.
struct NoStopCase {
  const char* name;
  const char* localTime;
  const char* timeText;
  const char* switchLine;
  std::vector<std::string> windows;
};

void PrintTo(const NoStopCase& c, std::ostream* os) { *os << c.name; }

class QuietHoursPass : public ::testing::TestWithParam<NoStopCase> {};

TEST_P(QuietHoursPass, ListModeGoesOn) {
  const NoStopCase& c = GetParam();
  TempDir dir;
  std::string text = DosLines({"x", "x", "node1/", c.switchLine});
  for (const std::string& window : c.windows) text += window + "\r\n";
  dir.Write("node1.cfg", text);
  // The one listed caller is also the caller in the drop file, so once quiet hours let the run
  // through, the bell must go on.
  dir.Write("ringlist.txt", DosLines({"John Smith"}));
  dir.Write("node1/tribbs.sys", DropFile("John Smith", "JS"));
  const std::string node = NodeBytes(256);
  dir.Write("node1/node.dat", node);
  const TerminalRun run = RunInTerminal(OptionsIn(dir, {"node1.cfg"}, c.localTime));
  ExpectOrderlyEnd(run, 0);
  ExpectedScreen expected;
  expected.StatusScreen("December 23,2026", c.timeText);
  expected.ReadingLine("NODE1.CFG");
  expected.Put(18, 2, "John Smith has been found in the ringlist.txt ", kLightCyan);
  expected.Put(19, 2, "and the bell has been turned ON", kLightCyan);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 20, 1);
  // Compares the whole file, so the run may change the page bell and nothing else.
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(node, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, QuietHoursPass,
    ::testing::Values(
        NoStopCase{"OutsideTheWindow", "2026-12-23 14:00:00", "14:00:00", "YES", {"2200-0700"}},
        NoStopCase{
            "EndIsOutsideTheWindow", "2026-12-23 07:00:00", "07:00:00", "YES", {"2200-0700"}},
        NoStopCase{"EarlierLineOverruled",
                   "2026-12-23 10:00:00",
                   "10:00:00",
                   "YES",
                   {"0800-1200", "1300-1700"}},
        NoStopCase{
            "SwitchWithTrailingBlank", "2026-12-23 23:30:00", "23:30:00", "YES ", {"2200-0700"}},
        NoStopCase{"SwitchOff", "2026-12-23 23:30:00", "23:30:00", "NO", {"2200-0700"}},
        NoStopCase{"NoWindowLines", "2026-12-23 23:30:00", "23:30:00", "YES", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell::e2e
