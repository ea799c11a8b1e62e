// The Windows build under Wine: its unit tests in a console, and
// nodebell.exe end to end without a console and in one, also with Wine
// reporting older Windows versions.
//
// Wine gives a program a console when it runs in a terminal: the console's
// screen is drawn on the pseudo-terminal by Wine itself, so the screen read
// back is what Wine made of the program's output. Wine's console keeps the
// bytes of virtual-terminal sequences as characters instead of obeying them;
// the program finds that out and draws its cells instead (the route of older
// Windows consoles). Wine shows foreground 7 as its default colour and
// leaves a black background as the terminal's default: the colour checks
// allow for both (Colours::kAsWineShows), and nothing else.
//
// Needs NODEBELL_WINDOWS_BUILD (the build of scripts/build-windows.sh
// --tests) and WINEPREFIX (a Wine prefix made with wineboot, whose
// wineserver is best kept running); for the 32-bit build also
// NODEBELL_WINDOWS_TARGET=win32, NODEBELL_WINE (the 32-bit loader) and
// NODEBELL_WINDOWS_UNIT_TESTS (the folder of its unit tests, a tree of their
// own). scripts/test-windows.sh sets them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

#ifndef NODEBELL_EXAMPLES_DIR
#error "NODEBELL_EXAMPLES_DIR must name the examples directory"
#endif

namespace nodebell::e2e {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

fs::path WindowsBuild() {
  const std::string build = Environment("NODEBELL_WINDOWS_BUILD");
  EXPECT_FALSE(build.empty()) << "NODEBELL_WINDOWS_BUILD names no Windows build";
  return fs::absolute(build);
}

// The 32-bit program (NODEBELL_WINDOWS_TARGET win32) or the 64-bit one.
bool ThirtyTwoBit() { return Environment("NODEBELL_WINDOWS_TARGET") == "win32"; }

// Where the unit tests of the Windows build are: NODEBELL_WINDOWS_UNIT_TESTS,
// or the tests folder of the build (the 32-bit unit tests have a tree of
// their own).
fs::path UnitTestsDir() {
  const std::string named = Environment("NODEBELL_WINDOWS_UNIT_TESTS");
  return named.empty() ? WindowsBuild() / "tests" : fs::absolute(named);
}

// The Wine loader NODEBELL_WINE names, else wine64 in Debian's place.
std::string Wine() {
  const std::string named = Environment("NODEBELL_WINE");
  return named.empty() ? "/usr/lib/wine/wine64" : named;
}

// The seconds since the epoch of `localTime` ("YYYY-MM-DD HH:MM:SS") in UTC,
// the time zone of every run of the harness.
long long EpochSeconds(const char* localTime) {
  std::tm parts{};
  const char* end = strptime(localTime, "%Y-%m-%d %H:%M:%S", &parts);
  EXPECT_TRUE(end != nullptr && *end == '\0') << localTime;
  return static_cast<long long>(timegm(&parts));
}

// The environment that stops the program's clock at `localTime`:
// libfaketime for 64-bit Wine, which reaches Wine's own clock that
// GetLocalTime reads; the i386 shim of this folder for 32-bit Wine, whose
// 64-bit time calls libfaketime's i386 build does not catch.
std::vector<std::string> FrozenClock(const char* localTime) {
  if (!ThirtyTwoBit()) return FakeTimeEnvironment(localTime);
  const std::string shim = NODEBELL_FROZEN_CLOCK_I386;
  EXPECT_FALSE(shim.empty()) << "the i386 clock was not built (clang is missing)";
  return {"LD_PRELOAD=" + shim, "NODEBELL_FROZEN_CLOCK=" + std::to_string(EpochSeconds(localTime))};
}

// A run of `program` (a Windows program) under Wine with `arguments`. The
// child's locale is UTF-8 so that Wine's console writes the glyphs as such.
RunOptions WineOptions(const fs::path& program, std::vector<std::string> arguments) {
  const std::string prefix = Environment("WINEPREFIX");
  EXPECT_FALSE(prefix.empty()) << "WINEPREFIX names no Wine prefix";
  RunOptions options;
  options.program = Wine();
  options.arguments = {program.string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.environment = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "LC_ALL=C.UTF-8"};
  if (const std::string home = Environment("HOME"); !home.empty()) {
    options.environment.push_back("HOME=" + home);
  }
  options.timeout = std::chrono::seconds(30);
  return options;
}

// `program` (nodebell.exe or a copy) with `arguments` in `dir`, the clock
// frozen at kFixedTime.
RunOptions NodebellOptions(const TempDir& dir, std::vector<std::string> arguments,
                           const fs::path& program = WindowsBuild() / "nodebell.exe") {
  RunOptions options = WineOptions(program, std::move(arguments));
  options.workingDirectory = dir.Path();
  for (std::string& entry : FrozenClock(kFixedTime)) {
    options.environment.push_back(std::move(entry));
  }
  return options;
}

void CopyExamples(const TempDir& dir) {
  fs::copy(NODEBELL_EXAMPLES_DIR, dir.Path(), fs::copy_options::recursive);
}

// The screen of a list-mode run of the example node.
ExpectedScreen ExampleListModeScreen(const TempDir& dir) {
  const std::string drop = dir.Read("node1/tribbs.sys");
  const std::string callerName =
      drop.substr(drop.find("\r\n") + 2, drop.find("\r\n", 3) - drop.find("\r\n") - 2);
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  expected.Put(18, 2, callerName + " has been found in the ringlist.txt ", kLightCyan);
  expected.Put(19, 2, "and the bell has been turned ON", kLightCyan);
  return expected;
}

// ---- The unit tests ---------------------------------------------------------

// The number in `attribute="N"` of the first element `element` of an XML
// report; -1 when there is none.
int XmlCount(const std::string& xml, const std::string& element, const std::string& attribute) {
  const std::regex pattern("<" + element + "\\s[^>]*\\b" + attribute + "=\"([0-9]+)\"");
  std::smatch match;
  return std::regex_search(xml, match, pattern) ? std::stoi(match[1]) : -1;
}

// The names (Suite.Test) of the tests that a report says were skipped.
std::vector<std::string> SkippedTests(const std::string& xml) {
  const std::regex skipped(
      "<testcase name=\"([^\"]+)\"[^>]*result=\"skipped\"[^>]*classname=\"([^\"]+)\"");
  std::vector<std::string> names;
  for (std::sregex_iterator it(xml.begin(), xml.end(), skipped), end; it != end; ++it) {
    names.push_back((*it)[2].str() + "." + (*it)[1].str());
  }
  return names;
}

// Every unit test of the Windows build, in one run of the test program in a
// console, so that the tests of the console itself run too: none fails,
// none of the console's is skipped, and the runner's own summary agrees. A
// test skipped for want of a processor feature (a scan width) is named here
// and counted as not run by scripts/test-windows.sh. The report stays beside
// the tests (unit-tests.xml) for the test command's count.
TEST(WindowsUnitTests, AllPassInAConsole) {
  const fs::path tests = UnitTestsDir();
  const fs::path report = tests / "unit-tests.xml";
  fs::remove(report);
  RunOptions options =
      WineOptions(tests / "nodebell_unit_tests.exe",
                  {"--gtest_brief=1", "--gtest_color=no", "--gtest_output=xml:unit-tests.xml"});
  options.workingDirectory = tests;
  options.timeout = std::chrono::seconds(240);
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut) << "the unit tests did not end";
  EXPECT_EQ(run.exitStatus, 0);

  std::ifstream in(report);
  const std::string xml{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(xml.empty()) << "no report in " << report;
  const int total = XmlCount(xml, "testsuites", "tests");
  EXPECT_GT(total, 0);
  EXPECT_EQ(XmlCount(xml, "testsuites", "failures"), 0);
  EXPECT_EQ(XmlCount(xml, "testsuites", "errors"), 0);
  const std::vector<std::string> skipped = SkippedTests(xml);
  for (const std::string& name : skipped) {
    EXPECT_NE(name.rfind("Win32Console", 0), 0u) << name << " was skipped in a console";
    std::cout << "not run on this processor: " << name << "\n";
  }
  EXPECT_EQ(xml.find("<failure"), std::string::npos);
  const std::string summary =
      "[  PASSED  ] " + std::to_string(total - static_cast<int>(skipped.size())) + " tests.";
  EXPECT_NE(run.screen->FindRow(summary), 0) << "the runner did not say " << summary;
}

// ---- nodebell.exe -------------------------------------------------------------

TEST(WindowsNoConsole, ListModeSetsTheBellAndPrintsThePlainScreen) {
  TempDir dir;
  CopyExamples(dir);
  const std::string nodeBefore = dir.Read("node1/node.dat");
  const PlainRun run = RunWithoutTerminal(NodebellOptions(dir, {"node1.cfg"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, ExampleListModeScreen(dir).PlainText());
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(nodeBefore, 1));
}

TEST(WindowsNoConsole, AFatalErrorReportComesBeforeThePlainScreenAndIsTheStatus) {
  TempDir dir;
  const PlainRun run = RunWithoutTerminal(NodebellOptions(dir, {"missing.cfg"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_EQ(run.standardError,
            "nodebell: MISSING.CFG: File not found (error 53); run 'nodebell --check missing.cfg' "
            "for more\n");
  EXPECT_TRUE(std::regex_search(
      run.standardOutput,
      std::regex("^\r\nFile not found in module NODEBELL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("Reading configuration from missing.cfg"), std::string::npos);
}

// The front door reads the arguments as Windows splits the command line.
TEST(WindowsNoConsole, TheOptionsTakeTheFrontDoor) {
  TempDir dir;
  CopyExamples(dir);
  const std::string nodeBefore = dir.Read("node1/node.dat");
  const PlainRun version = RunWithoutTerminal(NodebellOptions(dir, {"--version"}));
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput.substr(0, version.standardOutput.find('\n')), "nodebell " NODEBELL_VERSION);

  const PlainRun check = RunWithoutTerminal(NodebellOptions(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(check.exitStatus, 0);
  EXPECT_EQ(check.standardError, "");
  EXPECT_NE(check.standardOutput.find("config file: node1.cfg\n"), std::string::npos)
      << "the name as on disk:\n"
      << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("\nresult: bell on\n"), std::string::npos)
      << check.standardOutput;
  EXPECT_EQ(dir.Read("node1/node.dat"), nodeBefore) << "the dry run changed the node file";

  const PlainRun unknown = RunWithoutTerminal(NodebellOptions(dir, {"--bogus"}));
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.standardOutput, "");
  EXPECT_NE(unknown.standardError.find("unknown option"), std::string::npos);
}

TEST(WindowsConsole, ListModeDrawsTheScreenInTheTerminal) {
  TempDir dir;
  CopyExamples(dir);
  const std::string nodeBefore = dir.Read("node1/node.dat");
  const TerminalRun run = RunInTerminal(NodebellOptions(dir, {"node1.cfg"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(CompareScreen(*run.screen, ExampleListModeScreen(dir), Colours::kAsWineShows), "");
  EXPECT_EQ(run.screen->CursorRow(), 20);
  EXPECT_EQ(run.screen->CursorColumn(), 1);
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(nodeBefore, 1));
}

TEST(WindowsConsole, WithStandardOutputRedirectedTheScreenStaysOnTheConsole) {
  TempDir dir;
  CopyExamples(dir);
  RunOptions options = NodebellOptions(dir, {"node1.cfg", "off"});
  options.standardOutputIsTerminal = false;
  options.standardErrorIsTerminal = true;  // where Wine shows its console then
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, "") << "only a fatal-error report goes to standard output";
  EXPECT_EQ(run.screen->FindRow("Toggling Page Bell OFF in the file node1/node.dat"), 18)
      << run.screen->Text(18);
  EXPECT_EQ(dir.Read("node1/node.dat").substr(115, 2), std::string("\0\0", 2));
}

TEST(WindowsConsole, AFatalErrorWaitsForOneKeyAndEndsWithTheErrorAsTheStatus) {
  TempDir dir;
  RunOptions options = NodebellOptions(dir, {"missing.cfg"});
  // Wine's console keeps the terminal raw from its start, and the program
  // discards whatever comes before it waits: the key is sent until it ends.
  options.keys = "x";
  options.keyDelay = std::chrono::milliseconds(300);
  options.keyRepeat = std::chrono::milliseconds(300);
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut) << "the key did not end the wait";
  EXPECT_EQ(run.exitStatus, 53);
  // Standard error is a pipe, not the console that shows the screen.
  EXPECT_EQ(run.standardError,
            "nodebell: MISSING.CFG: File not found (error 53); run 'nodebell --check missing.cfg' "
            "for more\n");
  const int report = run.screen->FindRow("File not found in module NODEBELL at address");
  ASSERT_NE(report, 0) << run.screen->Text(18);
  EXPECT_NE(ReportLineOn(*run.screen, report, "File not found"), "");
  EXPECT_EQ(run.screen->FindRow("Hit any key to return to system"), report + 2);
  EXPECT_EQ(run.screen->Text(report + 2).find('x'), std::string::npos) << "the key was echoed";
}

// The logon batch line of README.md, NODEBELL NODE1.CFG <NUL: with standard
// input not the console, a fatal error is reported and the run ends at
// once, with no key waited for, so that an unattended logon goes on.
TEST(WindowsConsole, WithStandardInputRedirectedAFatalErrorWaitsForNoKey) {
  TempDir dir;
  RunOptions options = NodebellOptions(dir, {"missing.cfg"});
  options.standardInputIsTerminal = false;
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut) << "the run waited for a key";
  EXPECT_EQ(run.exitStatus, 53);
  const int report = run.screen->FindRow("File not found in module NODEBELL at address");
  ASSERT_NE(report, 0) << run.screen->Text(18);
  EXPECT_EQ(run.screen->FindRow("Hit any key to return to system"), 0);
}

// Standard error on the console that shows the screen: the screen tells
// what failed, and nothing more is written.
TEST(WindowsConsole, AFatalErrorWritesNothingMoreOnTheConsoleOfTheScreen) {
  TempDir dir;
  RunOptions options = NodebellOptions(dir, {"missing.cfg"});
  options.standardInputIsTerminal = false;  // no key prompt
  options.standardErrorIsTerminal = true;
  const TerminalRun run = RunInTerminal(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_NE(run.screen->FindRow("File not found in module NODEBELL at address"), 0)
      << run.screen->Text(19);
  EXPECT_EQ(run.screen->FindRow("nodebell:"), 0);
  EXPECT_EQ(run.output.find("for more"), std::string::npos);
}

// ---- Older Windows ------------------------------------------------------------

// A Windows version that Wine reports to one program, chosen by the
// program's file name (the application defaults of Wine's registry, which
// winecfg writes): its name there and the version it reports.
struct OlderWindows {
  const char* name;
  const char* reported;
};

// The 32-bit program is for Windows XP SP3 on, the 64-bit one for Vista on.
std::vector<OlderWindows> OlderWindowsVersions() {
  if (ThirtyTwoBit()) return {{"winxp", "5.1"}, {"win7", "6.1"}};
  return {{"vista", "6.0"}, {"win7", "6.1"}};
}

// Has Wine report `windows` to every program named `program`.
void ReportWindowsTo(const std::string& program, const OlderWindows& windows) {
  const PlainRun added = RunWithoutTerminal(WineOptions(
      "reg", {"add", "HKCU\\Software\\Wine\\AppDefaults\\" + program, "/v", "Version", "/d",
              windows.name, "/f"}));
  ASSERT_FALSE(added.timedOut);
  ASSERT_EQ(added.exitStatus, 0) << added.standardOutput << added.standardError;
}

class OlderWindowsTest : public ::testing::TestWithParam<OlderWindows> {};

// The host layer reads the version Wine reports (its unit test, run as a
// program of that name), and the run draws its screen in a console and sets
// the bell as on a current Windows.
TEST_P(OlderWindowsTest, TheHostSeesItAndListModeRuns) {
  const OlderWindows& windows = GetParam();
  const std::string units = std::string("nodebell_unit_tests_") + windows.name + ".exe";
  const std::string program = std::string("nodebell_") + windows.name + ".exe";
  ReportWindowsTo(units, windows);
  ReportWindowsTo(program, windows);

  const fs::path tests = UnitTestsDir();
  std::error_code ignored;
  fs::remove(tests / units, ignored);
  fs::create_hard_link(tests / "nodebell_unit_tests.exe", tests / units);
  RunOptions unitOptions = WineOptions(tests / units, {"--gtest_filter=Win32Process.*",
                                                      "--gtest_brief=1", "--gtest_color=no"});
  unitOptions.workingDirectory = tests;
  unitOptions.environment.push_back(std::string("NODEBELL_WINDOWS_VERSION=") + windows.reported);
  unitOptions.timeout = std::chrono::seconds(60);
  const TerminalRun unitRun = RunInTerminal(unitOptions);
  fs::remove(tests / units, ignored);
  ASSERT_FALSE(unitRun.timedOut);
  EXPECT_EQ(unitRun.exitStatus, 0) << "the host layer's tests as " << windows.name;
  EXPECT_EQ(unitRun.screen->FindRow("[  FAILED  ]"), 0) << "as " << windows.name;

  TempDir dir;
  CopyExamples(dir);
  fs::copy_file(WindowsBuild() / "nodebell.exe", dir.Path() / program);
  const std::string nodeBefore = dir.Read("node1/node.dat");
  const TerminalRun run = RunInTerminal(NodebellOptions(dir, {"node1.cfg"}, dir.Path() / program));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(CompareScreen(*run.screen, ExampleListModeScreen(dir), Colours::kAsWineShows), "");
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(nodeBefore, 1));
}

INSTANTIATE_TEST_SUITE_P(Wine, OlderWindowsTest, ::testing::ValuesIn(OlderWindowsVersions()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell::e2e
