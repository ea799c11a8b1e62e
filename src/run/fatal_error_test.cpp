/*
 * Checks the text and the side effects of ending a run on an error. The plain tests compare error
 * messages, the report line, the failure notice and the retyped check command with literal
 * strings, and check how a source location becomes a code address. The ReportTest fixture then
 * runs ReportFatalError against a fake terminal, process and file system: Prepare fills the screen
 * with a known picture, the test places the cursor, and the rows, the captured output and the
 * key-wait counters show what the report did. Prepare has to come before Locate, because filling
 * the screen moves the cursor.
 */
#include "run/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "fakes/fake_host.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

using testing::FakeProcess;
using testing::FakeTerminal;
using testing::MemoryFileSystem;

TEST(ErrorMessage, EveryNumberOfTheTableHasItsMessage) {
  const std::vector<std::pair<int, std::string>> table = {
      {6, "Overflow"},
      {7, "Out of memory"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {55, "File already open"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {70, "Permission denied"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (const auto& [number, message] : table) EXPECT_EQ(ErrorMessage(number), message) << number;
}

// The list takes neighbours of table entries, such as 51 and 54 around 52 and 53, as well as a
// negative number and 32767, so a lookup that is off by one or lacks a lower or upper bound shows
// up.
TEST(ErrorMessage, AnyOtherNumberIsUnprintable) {
  for (const int number :
       {-1, 0, 1, 5, 8, 12, 15, 51, 54, 56, 60, 63, 65, 66, 68, 69, 71, 74, 77, 100, 255, 32767}) {
    EXPECT_EQ(ErrorMessage(number), "Unprintable error") << number;
  }
}

TEST(FatalErrorLine, JoinsMessageModuleAndAddressInUpperCaseHex) {
  struct Case {
    int number;
    CodeAddress address;
    const char* line;
  };
  // Each half of the address is padded to four digits: 0x00AB is taken a nibble at a time from the
  // top, giving 0, 0, A, B. Number 99 shows that an unlisted error still gets a complete line.
  const std::vector<Case> cases = {
      {53, {0x0000, 0x0000}, "File not found in module NODEBELL at address 0000:0000"},
      {53, {0x00AB, 0x001F}, "File not found in module NODEBELL at address 00AB:001F"},
      {62, {0xBEEF, 0xCAFE}, "Input past end of file in module NODEBELL at address BEEF:CAFE"},
      {7, {0xFFFF, 0xFFFF}, "Out of memory in module NODEBELL at address FFFF:FFFF"},
      {99, {0x1234, 0x0005}, "Unprintable error in module NODEBELL at address 1234:0005"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalErrorLine(RunError(c.number, c.address)), c.line);
}

TEST(FailureNotice, NamesTheFileTheErrorAndTheCheckToRun) {
  struct Case {
    int number;
    std::string path;
    const char* line;
  };
  // The empty path drops the path together with its colon and space. In the last case the escape,
  // carriage return and E9h bytes must come out as visible text, so the expected literal doubles
  // its backslashes.
  for (const Case& c : std::vector<Case>{
           {53, "NODE1/tribbs.sys",
            "nodebell: NODE1/tribbs.sys: File not found (error 53); run 'nodebell --check "
            "NODE1.CFG' for more\n"},
           {76, "C:/BBS/NODE1/node.dat",
            "nodebell: C:/BBS/NODE1/node.dat: Path not found (error 76); run 'nodebell --check "
            "NODE1.CFG' for more\n"},
           {7, "",
            "nodebell: Out of memory (error 7); run 'nodebell --check NODE1.CFG' for more\n"},
           {53, "node1/\x1b[2J\r\xe9.sys",
            "nodebell: node1/\\x1b[2J\\r\\xe9.sys: File not found (error 53); run 'nodebell "
            "--check NODE1.CFG' for more\n"},
       }) {
    EXPECT_EQ(FailureNotice(c.number, c.path, "nodebell --check NODE1.CFG"), c.line);
  }
}

TEST(CheckCommandFor, TypesTheArgumentsAgainAsAShellTakesThem) {
  struct Case {
    std::vector<std::string> arguments;
    const char* command;
  };
  for (const Case& c : std::vector<Case>{
           {{"NODE1.CFG"}, "nodebell --check NODE1.CFG"},
           {{"node1.cfg", "On"}, "nodebell --check node1.cfg On"},
           {{"/srv/bbs/node1.cfg", "-x"}, "nodebell --check /srv/bbs/node1.cfg -x"},
           {{}, "nodebell --check"},
           {{"my node.cfg"}, "nodebell --check \"my node.cfg\""},
           {{"C:\\BBS\\NODE1.CFG"}, "nodebell --check \"C:\\BBS\\NODE1.CFG\""},
           {{"NODE1\\"}, "nodebell --check \"NODE1\\\\\""},
           {{"it's", "$HOME", "a\"b"}, "nodebell --check \"it's\" \"\\$HOME\" \"a\\\"b\""},
           {{""}, "nodebell --check \"\""},
           // Control bytes as escapes a shell reads back: in double quotes
           // "\t" is a backslash and a t.
           {{"\x1b[2J"}, "nodebell --check $'\\x1b[2J'"},
           {{"\t"}, "nodebell --check $'\\t'"},
           {{"a\\b\r\n'!\xe9"}, "nodebell --check $'a\\\\b\\r\\n\\'\\x21\\xe9'"},
           // A ! in single quotes, where history expansion leaves it.
           {{"hi!", "it's!"}, "nodebell --check 'hi!' 'it'\\''s!'"},
           {{"a\\tb"}, "nodebell --check \"a\\tb\""},
       }) {
    EXPECT_EQ(CheckCommandFor(c.arguments), c.command);
  }
}

TEST(CodeAddress, NamesTheSourceFileByItsBaseNameAndTheLine) {
  // The check below subtracts 1 from its own line number, so it must stay directly under this
  // declaration; a line put between the two makes the test fail.
  const CodeAddress here = CodeAddress::Of(SourceLocation::current());
  EXPECT_EQ(here.offset, __LINE__ - 1);
  // The same file reached by another path gives the same segment.
  struct Where {
    static CodeAddress Raise() {
      try {
        RaiseError(kFileNotFound);
      } catch (const RunError& error) {
        return error.address();
      }
      // Reached only if RaiseError returns instead of throwing; the empty address then stands in
      // for the raised one.
      return {};
    }
  };
  const CodeAddress raised = Where::Raise();
  EXPECT_EQ(raised.segment, here.segment);
  EXPECT_NE(raised.offset, here.offset);
}

// ---- The report ------------------------------------------------------------

// A console whose screen shows a known picture, the cursor where a test puts
// it, and the process flags of a test.
class ReportTest : public ::testing::Test {
 protected:
  // Each row is filled with its own letter, row 1 with A and row 10 with J, so a row that was
  // overwritten or scrolled can be told from one left alone. Locate is called for each row because
  // 80 characters leave the cursor waiting at the right edge.
  void Prepare(ScreenRoute route, bool stdinConsole, bool stdoutConsole) {
    terminal_.route = route;
    process_.stdinConsole = stdinConsole;
    process_.stdoutConsole = stdoutConsole;
    Screen& screen = console_.screen();
    screen.SetColour(2, 0);
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.Locate(row, 1);
      screen.Print(std::string(80, static_cast<char>('A' + row - 1)));
    }
  }

  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      text.push_back(static_cast<char>(console_.screen().At(row, column).character));
    }
    return text;
  }

  // Has to use the same letter formula as Prepare, since tests compare rows against it.
  static std::string Filled(int row) { return std::string(80, static_cast<char>('A' + row - 1)); }

  // The address matches the one spelt out in kLine, and so does the default number; a test passing
  // another number can't compare with kLine.
  void Report(int number = kFileNotFound) {
    FileChannels channels(files_);
    ReportFatalError(RunError(number, CodeAddress{0x0A1B, 0x002C}), console_, channels, process_);
  }

  FakeTerminal terminal_;
  FakeProcess process_;
  MemoryFileSystem files_;
  // Declared after terminal_ and process_, which it is constructed from: members are initialised
  // in declaration order.
  Console console_{terminal_, process_};
};

const std::string kLine = "File not found in module NODEBELL at address 0A1B:002C";

TEST_F(ReportTest, OnTheConsoleTheReportStartsInColumn1OfTheRowBelowTheCursor) {
  Prepare(ScreenRoute::kStandardOutput, true, true);
  console_.screen().Locate(10, 40);
  Report();
  EXPECT_EQ(RowText(10), Filled(10));
  // The report overwrites only as many columns as it has characters; the rest of the row keeps its
  // letter, as line feeds don't clear.
  EXPECT_EQ(RowText(11), kLine + Filled(11).substr(kLine.size()));
  EXPECT_EQ(RowText(12), Filled(12));  // the row between keeps what it showed
  const std::string prompt = "Hit any key to return to system";
  EXPECT_EQ(RowText(13), prompt + Filled(13).substr(prompt.size()));
  EXPECT_EQ(RowText(14), Filled(14));
  EXPECT_EQ(console_.screen().CursorRow(), 14);
  EXPECT_EQ(console_.screen().CursorColumn(), 1);
  EXPECT_EQ(console_.screen().At(11, 1).attribute, 0x02);  // colours kept
  // On this route the text goes to the screen picture, so nothing arrives as raw standard output.
  EXPECT_EQ(process_.standardOutput, "");
  EXPECT_EQ(process_.keyWaitsBegun, 1);
  EXPECT_EQ(process_.keyWaits, 1);
  // The terminal was shown the prompt before the wait.
  ASSERT_EQ(terminal_.writes.size(), 1u);
  EXPECT_NE(terminal_.writes[0].find("Hit any key to return to system"), std::string::npos);
}

TEST_F(ReportTest, FromThePendingWrapTheReportStartsOnTheNextRow) {
  Prepare(ScreenRoute::kStandardOutput, false, true);
  console_.screen().Locate(10, 80);
  // Prints the letter already in that cell, so the picture is unchanged and only the cursor enters
  // the pending state. The report's CR LF must then lead to row 11; a wrap carried out first would
  // push it to row 12.
  console_.screen().Print("J");
  ASSERT_EQ(console_.screen().CursorColumn(), kPendingWrapColumn);
  Report();
  EXPECT_EQ(RowText(11).substr(0, kLine.size()), kLine);
  EXPECT_EQ(console_.screen().CursorRow(), 12);
  EXPECT_EQ(console_.screen().CursorColumn(), 1);
}

TEST_F(ReportTest, WithoutAConsoleOnStandardInputThereIsNoPrompt) {
  Prepare(ScreenRoute::kStandardOutput, false, true);
  console_.screen().Locate(10, 40);
  Report();
  EXPECT_EQ(RowText(11).substr(0, kLine.size()), kLine);
  EXPECT_EQ(RowText(13), Filled(13));
  EXPECT_EQ(process_.keyWaits, 0);
  EXPECT_EQ(process_.keyWaitsBegun, 0);
  // Show is called only in the prompt branch, so without a prompt the terminal receives no write.
  EXPECT_TRUE(terminal_.writes.empty());
}

TEST_F(ReportTest, RedirectedStandardOutputGetsTheReportAndTheScreenStays) {
  for (const ScreenRoute route : {ScreenRoute::kControllingTerminal, ScreenRoute::kNone}) {
    // The fake process lives through both passes, so the first report must be dropped before the
    // second is compared.
    process_.standardOutput.clear();
    Prepare(route, true, false);
    console_.screen().Locate(10, 40);
    Report();
    EXPECT_EQ(process_.standardOutput, "\r\n" + kLine + "\r\n");
    for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(RowText(row), Filled(row));
    EXPECT_EQ(process_.keyWaits, 0);
  }
}

TEST_F(ReportTest, ClosesEveryOpenFile) {
  Prepare(ScreenRoute::kNone, false, false);
  files_.AddFile("a.txt", "x\r\n");
  // A local object instead of Report(), so that it is still alive at the last check: the count
  // falls to 0 through CloseAllFiles, not through a destructor.
  FileChannels channels(files_);
  OpenResult opened = files_.Open("a.txt", FileAccess::kRead);
  channels.AttachText(1, std::move(opened.file));
  ASSERT_EQ(files_.OpenFiles(), 1);
  ReportFatalError(RunError(kFileNotFound, CodeAddress{}), console_, channels, process_);
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(ReportTest, NearTheBottomTheReportScrollsTheWholeScreen) {
  Prepare(ScreenRoute::kStandardOutput, true, true);
  console_.screen().Locate(24, 1);
  Report();
  // Row 25 takes the report; each further line feed moves the screen up.
  const std::string prompt = "Hit any key to return to system";
  // From row 24 the first line feed reaches row 25 without scrolling. The three that follow, after
  // the report, before the prompt and after the key, each scroll once: the report moves from 25 to
  // 22 and the prompt from 25 to 24.
  EXPECT_EQ(RowText(22).substr(0, kLine.size()), kLine);
  EXPECT_EQ(RowText(23), std::string(80, ' '));
  EXPECT_EQ(RowText(24).substr(0, prompt.size()), prompt);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(console_.screen().CursorRow(), 25);
}

}  // namespace
}  // namespace nodebell
