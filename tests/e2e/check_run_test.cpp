// nodebell --check on real files, and the other forms of the front door:
// plain text, no screen painted, nothing on disk touched, and a result that
// the run then bears out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "run_checks.h"
#include "terminal_harness.h"

#ifndef NODEBELL_EXAMPLES_DIR
#error "NODEBELL_EXAMPLES_DIR must name the examples directory"
#endif

namespace nodebell::e2e {
namespace {

namespace fs = std::filesystem;

// A BBS folder as a DOS program lays it out (upper-case names, CR LF lines),
// with two mistakes of a sysop on a Linux host: a trailing blank after YES
// on line 4, and a caller appended to the list with echo, so that her line
// ends in LF alone. Jane Caller is on line.
void MakeFolderWithTwoMistakes(const TempDir& dir) {
  dir.MakeDirectory("NODE1");
  dir.Write("NODE1.CFG",
            "Nodebell configuration for node 1\r\nLines 1 and 2 are not used\r\nNODE1\\\r\nYES "
            "\r\n2200-0700\r\n");
  dir.Write("RINGLIST.TXT", "Sysop\r\nCool Caller\r\nJane Caller\n");
  std::string drop;
  for (const char* item :
       {"1", "Jane Caller", "Anytown, USA", "1", "555-1234", "555-5678", "PASSWORD", "100", "0",
        "01-01-94", "ANSI", "24", "12:00", "60", "Y", "N", "Y", "0", "Jane"}) {
    drop += std::string(item) + "\r\n";
  }
  dir.Write("NODE1/TRIBBS.SYS", drop);
  dir.Write("NODE1/NODE.DAT", std::string(256, '\0'));
}

// The report README.md and the manual page show.
constexpr const char* kTwoMistakesReport =
    "command line: NODE1.CFG (list mode)\n"
    "config file: NODE1.CFG\n"
    "  node directory (line 3): \"NODE1\\\"\n"
    "  quiet hours (line 4): off\n"
    "NODE1.CFG:4: warning: \"YES \" would switch quiet hours on but for the blanks around it: "
    "quiet hours are off\n"
    "drop file: NODE1/TRIBBS.SYS\n"
    "  caller name (item 2): \"Jane Caller\"\n"
    "  second name (item 19): \"Jane\"\n"
    "caller list: RINGLIST.TXT\n"
    "RINGLIST.TXT:3: warning: the line holds an LF: only CR or CR LF ends a line, so LF-only "
    "line ends join lines into one (convert with unix2dos)\n"
    "RINGLIST.TXT:3: warning: \"Jane Caller\\n\" would match the caller name \"Jane Caller\" but "
    "for an LF\n"
    "  no line matches the caller name or the second name\n"
    "node file: NODE1/NODE.DAT\n"
    "  page bell now: off\n"
    "result: bell off\n";

// Every file and directory under the folder, with its bytes and its time of
// last change.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    const std::string relative = fs::relative(entry.path(), dir.Path()).string();
    std::string facts = std::to_string(entry.last_write_time().time_since_epoch().count());
    if (entry.is_regular_file()) facts += " " + dir.Read(relative);
    entries[relative] = facts;
  }
  return entries;
}

TEST(CheckRun, ReportsTheTwoMistakesAndTouchesNothing) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  const auto before = Snapshot(dir);
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_EQ(check.standardOutput, kTwoMistakesReport);
  EXPECT_EQ(check.standardError, "");
  EXPECT_EQ(Snapshot(dir), before);

  // The run does what the check said: the bell off, status 0.
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find("the bell has been turned OFF"), std::string::npos);
  EXPECT_EQ(dir.Read("NODE1/NODE.DAT"), std::string(256, '\0'));
}

TEST(CheckRun, OnceMendedTheFolderChecksCleanAndTheBellGoesOn) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nNODE1\\\r\nYES\r\n2200-0700\r\n");
  dir.Write("RINGLIST.TXT", "Sysop\r\nCool Caller\r\nJane Caller\r\n");
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "NODE1.CFG"}));
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("  deciding window (line 5): \"2200-0700\" does not block "
                                      "at 12:00\n"),
            std::string::npos)
      << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("  line 3 matches the caller name\nnode file"),
            std::string::npos);
  EXPECT_NE(check.standardOutput.find("\nresult: bell on\n"), std::string::npos);

  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(static_cast<int>(dir.Read("NODE1/NODE.DAT")[115]), 1);
}

TEST(CheckRun, AMissingNodeFileIsANoteAndIsNotCreated) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nnode1/\r\nNO\r\n");
  fs::remove(dir.Path() / "NODE1/NODE.DAT");
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg", "On"}));
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find(
                "node file: NODE1/node.dat\n  page bell now: missing\nNODE1/node.dat: note: the "
                "node file does not exist: the run would create it\nresult: bell on\n"),
            std::string::npos)
      << check.standardOutput;
  EXPECT_FALSE(dir.Exists("NODE1/node.dat"));
  EXPECT_FALSE(dir.Exists("NODE1/NODE.DAT"));
}

TEST(CheckRun, AFailureNamesTheFileAsFoundOnDisk) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  fs::remove(dir.Path() / "NODE1/TRIBBS.SYS");
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.standardOutput.find("\nresult: error 53 (File not found) NODE1/tribbs.sys\n"),
            std::string::npos)
      << check.standardOutput;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  EXPECT_EQ(run.exitStatus, 53);
}

// Sets or clears the append-only attribute (chattr +a) of a file; false
// where the file system or the user may not.
bool SetAppendOnly(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Node files that pass every access check but that the run cannot open for
// reading and writing: the check says so, and the run ends as it said.
TEST(CheckRun, ForeseesANodeFileThatIsALinkToNothing) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nNODE1\\\r\nNO\r\n");
  fs::remove(dir.Path() / "NODE1/NODE.DAT");
  fs::create_symlink("gone.dat", dir.Path() / "NODE1/NODE.DAT");
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg", "On"}));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(
      check.standardOutput.find("\nresult: error 75 (Path/File access error) NODE1/NODE.DAT\n"),
      std::string::npos)
      << check.standardOutput;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg", "On"}));
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "NODE1/NODE.DAT"));
  EXPECT_FALSE(dir.Exists("NODE1/gone.dat"));
}

TEST(CheckRun, ForeseesAnAppendOnlyNodeFile) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nNODE1\\\r\nNO\r\n");
  const fs::path node = dir.Path() / "NODE1/NODE.DAT";
  if (!SetAppendOnly(node, true)) {
    GTEST_SKIP() << "not run: the append-only attribute cannot be set on " << node;
  }
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg", "On"}));
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg", "On"}));
  const std::string after = dir.Read("NODE1/NODE.DAT");
  ASSERT_TRUE(SetAppendOnly(node, false));  // else the folder cannot be removed
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(
      check.standardOutput.find("\nresult: error 75 (Path/File access error) NODE1/NODE.DAT\n"),
      std::string::npos)
      << check.standardOutput;
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(after, std::string(256, '\0'));
}

// A list that does not match because of its encoding, the warning that
// says so names an iconv command, and that command mends it: the check is
// clean afterwards and the run turns the bell on.
struct EncodingCase {
  const char* name;
  std::string list;     // RINGLIST.TXT as saved
  const char* warning;  // the start of the warning, up to its iconv command
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ListEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ListEncoding, TheConversionTheWarningNamesMendsIt) {
  const EncodingCase& c = GetParam();
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nNODE1\\\r\nNO\r\n");
  std::string drop = dir.Read("NODE1/TRIBBS.SYS");
  drop.replace(drop.find("Jane Caller"), 11, "J\x94rg Caller");  // code page 437
  dir.Write("NODE1/TRIBBS.SYS", drop);
  dir.Write("RINGLIST.TXT", c.list);

  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(check.exitStatus, 1);
  const std::size_t warning = check.standardOutput.find(c.warning);
  ASSERT_NE(warning, std::string::npos) << check.standardOutput;
  EXPECT_EQ(check.standardOutput.find("unix2dos"), std::string::npos) << check.standardOutput;
  const std::size_t iconv = check.standardOutput.find("iconv -f ", warning);
  ASSERT_NE(iconv, std::string::npos);
  const std::string command =
      check.standardOutput.substr(iconv, check.standardOutput.find('\n', iconv) - iconv);

  RunOptions convert =
      OptionsIn(dir, {"-c", command + " RINGLIST.TXT >list.new && mv list.new RINGLIST.TXT"});
  convert.program = "/bin/sh";
  const PlainRun converted = RunWithoutTerminal(convert);
  ASSERT_EQ(converted.exitStatus, 0) << command << ": " << converted.standardError;

  const PlainRun again = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(again.exitStatus, 0) << again.standardOutput;
  EXPECT_NE(again.standardOutput.find("  line 2 matches the caller name\n"), std::string::npos)
      << again.standardOutput;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(static_cast<int>(dir.Read("NODE1/NODE.DAT")[115]), 1);
}

std::string Utf16Le(std::string_view mark, std::string_view text) {
  std::string bytes(mark);
  for (const char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListEncoding,
    ::testing::Values(
        EncodingCase{
            "Utf8", "Sysop\r\nJ\xC3\xB6rg Caller\r\n",
            "RINGLIST.TXT:2: warning: \"J\\xc3\\xb6rg Caller\" would match the caller name "
            "\"J\\x94rg Caller\" if the caller list were in code page 437 like the drop "
            "file: convert it with "},
        EncodingCase{"Utf16WithMark", Utf16Le("\xFF\xFE", "Sysop\r\nJ\xF6rg Caller\r\n"),
                     "RINGLIST.TXT:1: warning: the file is in UTF-16 (little-endian, with a "
                     "byte-order mark), which the run reads byte by byte, its NULs dropped: "
                     "convert it with "},
        EncodingCase{"Utf16WithoutMark", Utf16Le("", "Sysop\r\nJ\xF6rg Caller\r\n"),
                     "RINGLIST.TXT:1: warning: the file is in UTF-16 (little-endian), which the "
                     "run reads byte by byte, its NULs dropped: convert it with "}),
    [](const auto& info) { return std::string(info.param.name); });

// Two drop files whose names differ only in letter case, as a DOS BBS and
// an old set-up leave them: the check says which one the run reads, and the
// run reads that one.
TEST(CheckRun, SaysWhichOfTwoNamesInOtherLetterCaseTheRunReads) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  dir.Write("NODE1.CFG", "x\r\nx\r\nNODE1\\\r\nNO\r\n");
  std::string old = dir.Read("NODE1/TRIBBS.SYS");
  old.replace(old.find("Jane Caller"), 11, "Old Caller");
  dir.Write("NODE1/tribbs.sys", old);
  const PlainRun check = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.standardOutput.find(
                "drop file: NODE1/tribbs.sys\nNODE1/tribbs.sys: warning: NODE1/TRIBBS.SYS is there "
                "too, differing only in letter case: the run takes NODE1/tribbs.sys, spelt as "
                "named\n  caller name (item 2): \"Old Caller\"\n"),
            std::string::npos)
      << check.standardOutput;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg"}));
  EXPECT_NE(run.standardOutput.find("Old Caller has NOT been found"), std::string::npos);
}

std::string SourceFile(const char* relative) {
  std::ifstream in(fs::path(NODEBELL_EXAMPLES_DIR).parent_path() / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README and the manual page show the report above, which this binary
// prints: each line in turn, indented in the README, with roff's \e for a
// backslash in the manual page.
TEST(CheckRun, TheReadmeAndTheManualPageShowTheRealReport) {
  std::string readme;
  std::string manual;
  std::istringstream lines(kTwoMistakesReport);
  for (std::string line; std::getline(lines, line);) {
    readme += "    " + line + "\n";
    // Built byte by byte: GCC 12 at -O3 takes an insert into the line for
    // an overlapping memcpy (-Wrestrict), a false warning.
    for (const char c : line) {
      manual.push_back(c);
      if (c == '\\') manual.push_back('e');
    }
    manual.push_back('\n');
  }
  EXPECT_NE(SourceFile("README.md").find("    $ nodebell --check node1.cfg\n" + readme),
            std::string::npos);
  EXPECT_NE(SourceFile("man/nodebell.1").find("$ nodebell \\-\\-check node1.cfg\n" + manual),
            std::string::npos);
}

// On a terminal too the forms of the front door paint no screen: what
// reaches the terminal is their plain text alone.
TEST(FrontDoorRun, PaintsNoScreenOnATerminal) {
  TempDir dir;
  MakeFolderWithTwoMistakes(dir);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* firstLine;
  };
  for (const Case& c : std::vector<Case>{
           {{"--check", "node1.cfg"}, 1, "command line: NODE1.CFG (list mode)"},
           {{"--version"}, 0, "nodebell " NODEBELL_VERSION},
           {{"-V"}, 0, "nodebell " NODEBELL_VERSION},
           {{"--help"}, 0, "Usage: nodebell CFG On|Off"},
           {{"-h"}, 0, "Usage: nodebell CFG On|Off"},
       }) {
    const TerminalRun run = RunInTerminal(OptionsIn(dir, c.arguments));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments[0];
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << c.arguments[0];
    EXPECT_EQ(run.output.rfind(c.firstLine, 0), 0u) << run.output;
    EXPECT_EQ(run.standardError, "");
  }
}

TEST(FrontDoorRun, AnUnknownOptionIsOneLineOnStandardErrorAndStatus2) {
  TempDir dir;
  const TerminalRun run = RunInTerminal(OptionsIn(dir, {"--chekc", "node1.cfg"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError,
            "nodebell: unknown option \"--chekc\" (nodebell --help shows the usage)\n");
  EXPECT_EQ(run.output, "");
}

// `nodebell node1.cfg --check`, as users of other tools type it, is the dry
// run on the example node, not a run with the switch word --CHECK that turns
// the bell off; a misspelt option there is a usage error. Neither touches a
// file.
TEST(FrontDoorRun, AnOptionAfterTheConfigurationFileMeansTheSameOnTheExample) {
  TempDir dir;
  fs::copy(NODEBELL_EXAMPLES_DIR, dir.Path(), fs::copy_options::recursive);
  const auto before = Snapshot(dir);
  const PlainRun first = RunWithoutTerminal(OptionsIn(dir, {"--check", "node1.cfg"}));
  ASSERT_NE(first.standardOutput.find("\nresult: bell on\n"), std::string::npos)
      << first.standardOutput;
  const PlainRun after = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg", "--check"}));
  EXPECT_EQ(after.exitStatus, first.exitStatus);
  EXPECT_EQ(after.standardOutput, first.standardOutput);
  EXPECT_EQ(after.standardError, "");
  const PlainRun misspelt = RunWithoutTerminal(OptionsIn(dir, {"node1.cfg", "--chek"}));
  EXPECT_EQ(misspelt.exitStatus, 2);
  EXPECT_EQ(misspelt.standardError,
            "nodebell: unknown option \"--chek\" (nodebell --help shows the usage)\n");
  EXPECT_EQ(misspelt.standardOutput, "");
  EXPECT_EQ(Snapshot(dir), before);
}

TEST(FrontDoorRun, AFirstWordThatIsNoOptionIsTheRunAsBefore) {
  TempDir dir;
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir, {"-x"}));
  EXPECT_EQ(run.exitStatus, 53);  // the configuration file -X
  EXPECT_EQ(run.standardOutput.rfind("\r\nFile not found in module NODEBELL", 0), 0u);
  EXPECT_NE(run.standardOutput.find("Reading configuration from -x"), std::string::npos)
      << "then the final screen";
}

}  // namespace
}  // namespace nodebell::e2e
