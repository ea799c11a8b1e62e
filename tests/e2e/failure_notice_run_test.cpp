// The line a failed run writes on standard error where its screen cannot tell
// a reader what failed: with no terminal (the screen goes to a log), and with
// standard error led elsewhere than the terminal that shows the screen. On
// that terminal itself nothing extra is written. The report, the screen and
// the exit status stay as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

namespace fs = std::filesystem;

// A node laid out as DOS makes it, on a Linux host: NODE1/, NODE1.CFG whose
// line 3 is NODE1\, RINGLIST.TXT, and no drop file: the caller has just
// logged off, or the BBS writes it elsewhere.
void MakeDosTreeWithoutDropFile(const TempDir& dir) {
  dir.MakeDirectory("NODE1");
  dir.Write("NODE1.CFG", DosLines({"x", "x", "NODE1\\", "NO"}));
  dir.Write("RINGLIST.TXT", DosLines({"Sysop"}));
  dir.Write("NODE1/NODE.DAT", NodeBytes(256));
}

constexpr const char* kDropFileMissing =
    "nodebell: NODE1/tribbs.sys: File not found (error 53); run 'nodebell --check NODE1.CFG' for "
    "more\n";

struct RouteCase {
  const char* name;
  std::vector<std::string> arguments;
  void (*make)(const TempDir&);
  int status;
  const char* line;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

const RouteCase kFailures[] = {
    {"DropFileMissing", {"NODE1.CFG"}, MakeDosTreeWithoutDropFile, 53, kDropFileMissing},
    {"ConfigurationMissing",
     {"node2.cfg", "On"},
     MakeDosTreeWithoutDropFile,
     53,
     "nodebell: NODE2.CFG: File not found (error 53); run 'nodebell --check node2.cfg On' for "
     "more\n"},
    {"CallerListMissing",
     {"node1.cfg"},
     [](const TempDir& dir) {
       MakeDosTreeWithoutDropFile(dir);
       fs::remove(dir.Path() / "RINGLIST.TXT");
     },
     53,
     "nodebell: ringlist.txt: File not found (error 53); run 'nodebell --check node1.cfg' for "
     "more\n"},
    {"NodeDirectoryMissing",
     {"node1.cfg", "off"},
     [](const TempDir& dir) {
       MakeDosTreeWithoutDropFile(dir);
       dir.Write("NODE1.CFG", DosLines({"x", "x", "GONE\\", "NO"}));
     },
     76,
     "nodebell: GONE/node.dat: Path not found (error 76); run 'nodebell --check "
     "node1.cfg off' for more\n"},
    {"NameWithABlank",
     {"my node.cfg"},
     MakeDosTreeWithoutDropFile,
     53,
     "nodebell: MY: File not found (error 53); run 'nodebell --check \"my node.cfg\"' for more\n"},
};

class FailureWithoutTerminal : public ::testing::TestWithParam<RouteCase> {};

// No terminal at all (cron, a service whose output goes to a log): the
// report and the plain screen on standard output as before, and the line on
// standard error.
TEST_P(FailureWithoutTerminal, NamesTheFileOnStandardError) {
  const RouteCase& c = GetParam();
  TempDir dir;
  c.make(dir);
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, c.arguments));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, c.status);
  EXPECT_EQ(run.standardError, c.line);
  EXPECT_EQ(run.standardOutput.rfind(
                "\r\n" + std::string(c.status == 53 ? "File not found" : "Path not found") +
                    " in module NODEBELL at address ",
                0),
            0u)
      << run.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Table, FailureWithoutTerminal, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The command the line names runs as it is written, through a shell, and
// its dry run names the same failure.
TEST(FailureWithoutTerminal, TheCommandItNamesRunsAsWritten) {
  TempDir dir;
  MakeDosTreeWithoutDropFile(dir);
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"NODE1.CFG"}));
  ASSERT_EQ(run.standardError, kDropFileMissing);
  const std::string line = run.standardError;
  const std::size_t start = line.find("run '") + 5;
  const std::string command = line.substr(start, line.find("' for more") - start);

  TempDir bin;
  fs::create_symlink(NodebellPath(), bin.Path() / "nodebell");
  RunOptions shell = OptionsIn(dir, {"-c", command});
  shell.program = "/bin/sh";
  shell.environment.push_back("PATH=" + bin.Path().string() + ":/usr/bin:/bin");
  const PlainRun check = RunWithoutTerminal(shell);
  EXPECT_EQ(check.exitStatus, 1) << check.standardError;
  EXPECT_NE(check.standardOutput.find("\nresult: error 53 (File not found) NODE1/tribbs.sys\n"),
            std::string::npos)
      << check.standardOutput;
}

// Whatever bytes the words hold, the command the line names gives a shell
// back the same words: pasted into an interactive bash (history expansion
// on), where nodebell stands in for a function that prints what it got.
TEST(FailureWithoutTerminal, TheCommandItNamesGivesAShellBackTheSameWords) {
  const std::vector<std::vector<std::string>> cases = {
      {"\t"},
      {"\t", "\t"},
      {"a\\tb"},
      {"NODE1\\"},
      {"hi!", "it's", "a!b"},
      {"$HOME", "a\"b`c`"},
      {"\x1b[2J", "caf\xe9.cfg", "a\\\x01!'"},
      {"C:\\BBS\\NODE1.CFG", "On"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    TempDir dir;
    const PlainRun run = RunWithoutTerminal(RealClockOptionsIn(dir, arguments));
    const std::string& line = run.standardError;
    const std::size_t start = line.find("; run '");
    const std::size_t end = line.rfind("' for more\n");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << line;
    const std::string command = line.substr(start + 7, end - start - 7);
    ASSERT_EQ(command.rfind("nodebell --check", 0), 0u) << command;

    RunOptions shell = RealClockOptionsIn(dir, {});
    shell.program = "/bin/bash";
    shell.keys =
        "set -o history -H\nnodebell() { shift; printf '%s\\0' \"$@\"; }\n" + command + "\n";
    const PlainRun typed = RunWithoutTerminal(shell);
    EXPECT_EQ(typed.exitStatus, 0) << command << "\n" << typed.standardError;
    std::string expected;
    for (const std::string& word : arguments) expected += word + '\0';
    EXPECT_EQ(typed.standardOutput, expected) << command;
  }
}

// The screen on the terminal, standard error led to a pipe (a log, the
// journal of a service started from a terminal): the line goes there, and
// the terminal shows what it showed before, the report included.
TEST(FailureOnTerminal, WithStandardErrorElsewhereNamesTheFileThere) {
  TempDir dir;
  MakeDosTreeWithoutDropFile(dir);
  RunOptions options = OptionsIn(dir, {"NODE1.CFG"});
  options.standardInputIsTerminal = false;  // no key prompt
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, 53);
  EXPECT_EQ(run.standardError, kDropFileMissing);
  EXPECT_EQ(run.output.find("nodebell: "), std::string::npos);
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  expected.Put(19, 1, ReportLineOn(*run.screen, 19, "File not found"), kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
}

// Standard error on the terminal that shows the screen, whether the screen
// is drawn on standard output or, with standard output redirected, on the
// controlling terminal: the screen tells what failed, and nothing else is
// written, neither there nor anywhere.
TEST(FailureOnTerminal, WithStandardErrorOnItWritesNothingMore) {
  for (const bool standardOutputIsTerminal : {true, false}) {
    TempDir dir;
    MakeDosTreeWithoutDropFile(dir);
    RunOptions options = OptionsIn(dir, {"NODE1.CFG"});
    options.standardInputIsTerminal = false;
    options.standardOutputIsTerminal = standardOutputIsTerminal;
    options.standardErrorIsTerminal = true;
    const TerminalRun run = RunInTerminal(options);
    ExpectOrderlyEnd(run, 53);
    EXPECT_EQ(run.output.find("nodebell: "), std::string::npos) << standardOutputIsTerminal;
    EXPECT_EQ(run.output.find("for more"), std::string::npos) << standardOutputIsTerminal;
    EXPECT_EQ(run.screen->FindRow("nodebell"), 0) << standardOutputIsTerminal;
    EXPECT_NE(run.screen->FindRow("Reading configuration from node1.cfg"), 0);
  }
}

// A run that ends well writes nothing on standard error, by any route.
TEST(FailureWithoutTerminal, NoLineWhenTheRunSucceeds) {
  TempDir dir;
  MakeDosTreeWithoutDropFile(dir);
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"NODE1.CFG", "ON"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
}  // namespace nodebell::e2e
