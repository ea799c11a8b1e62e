/*
 * Runs the whole program on in-memory fakes and judges it by what it leaves behind: the exit
 * status, the screen rebuilt from terminal writes, the two output streams and the bytes of the
 * node file. A test arranges files, arguments, console flags and a screen route, calls RunNodebell
 * and reads the fakes back. DriverTest supplies an installed node and the helpers that replay
 * frames, while tests that compare several set-ups build a new FakeHost for each. The fakes keep
 * what earlier runs wrote, so a test that reuses a host must clear what it looks at again.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/drop_file_text.h"
#include "fakes/fake_host.h"
#include "fakes/frame_reader.h"
#include "node/node_record.h"
#include "run_error.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FrameReader;

// Matches the form of an address, such as 0A1B:00FF, and leaves its value open, so that the tests
// do not depend on where code is placed.
const std::string kAddress = "[0-9A-F]{4}:[0-9A-F]{4}";

// A host with the node of a typical installation: the configuration file
// NODE1.CFG (the command line arrives in upper case), the node directory
// node1/ with its drop file and node file, and the caller list. The clock
// stands at 14:05:09.
class DriverTest : public ::testing::Test {
 protected:
  // The list spells the caller in lower case, so list mode finds John Smith only if case is
  // ignored. The node file is all zero bytes, so the bell starts off and a flag of 1 afterwards
  // proves a write.
  void SetUp() override {
    host_.files.AddDirectory("node1");
    WriteConfiguration("NO", {});
    host_.files.AddFile("node1/tribbs.sys", testing::DropFileText("John Smith", "Johnny"));
    host_.files.AddFile("node1/node.dat", std::string(256, '\0'));
    host_.files.AddFile("ringlist.txt", "Anna\r\njohn smith\r\n");
  }

  // Lays the file out as two filler lines, the node directory, the quiet-hours switch and then one
  // line for each window. A test calls this again to replace the file from SetUp.
  void WriteConfiguration(const std::string& quietSwitch, const std::vector<std::string>& windows,
                          const std::string& nodeDir = "node1/") {
    std::string text = "x\r\nx\r\n" + nodeDir + "\r\n" + quietSwitch + "\r\n";
    for (const std::string& window : windows) text += window + "\r\n";
    host_.files.AddFile("NODE1.CFG", text);
  }


  // Runs on the terminal of standard output, standard input a terminal too.
  int RunOnConsole(const std::string& arguments) {
    // The settings belong together: the route brings the frames to the terminal, and with both
    // console flags on a fatal error also waits for a key.
    host_.process.arguments = arguments;
    host_.terminal.route = ScreenRoute::kStandardOutput;
    host_.process.stdinConsole = true;
    host_.process.stdoutConsole = true;
    return RunNodebell(host_.host);
  }

  // The screen as the last frame left it on the terminal.
  FrameReader FinalFrame() const {
    FrameReader reader;
    EXPECT_FALSE(host_.terminal.writes.empty());
    // The writes go to one reader in the order they were made, so the result is what a terminal
    // would show after the last of them.
    for (const std::string& write : host_.terminal.writes) reader.Feed(write);
    // The streamed front() is evaluated only when the expectation fails, which is just when the
    // list has an element.
    EXPECT_TRUE(reader.problems.empty()) << reader.problems.front();
    return reader;
  }

  // Rows and columns count from 1 and `last` is included. A glyph can take several bytes, as the
  // border characters do, so the result may be longer in bytes than in columns.
  static std::string RowText(const FrameReader& reader, int row, int first = 1, int last = 80) {
    std::string text;
    for (int column = first; column <= last; ++column) text += reader.At(row, column).glyph;
    return text;
  }

  // The text shown from row, column on, one glyph per byte of an ASCII text.
  static void ExpectShows(const FrameReader& reader, int row, int column, const std::string& text) {
    // The last column is included, hence the minus 1: the 6 bytes of "Usage:" from column 2 are
    // compared with columns 2 to 7.
    EXPECT_EQ(RowText(reader, row, column, column + static_cast<int>(text.size()) - 1), text)
        << "row " << row << " column " << column;
  }

  int PageBellFlag() const {
    const std::string node = host_.files.Contents("node1/node.dat");
    // The low byte comes first: bytes 01 00 give 1 and bytes 00 01 give 256, so a stray high byte
    // fails a test that expects 0 or 1. The casts keep a byte of 80 hex or more from turning
    // negative.
    return static_cast<unsigned char>(node[kPageBellOffset]) |
           (static_cast<unsigned char>(node[kPageBellOffset + 1]) << 8);
  }

  bool Opened(const std::string& path) const {
    for (const std::string& entry : host_.files.log) {
      // The space after the path ends the name, so a longer path that merely begins with it does
      // not match. Position 0 restricts rfind to a prefix test.
      if (entry.rfind("open " + path + " ", 0) == 0) return true;
    }
    return false;
  }

  FakeHost host_;
};

// ---- The four outcomes ------------------------------------------------------

TEST_F(DriverTest, EmptyCommandLineShowsTheUsageBlockAndOpensNothing) {
  // Spaces alone must act like no arguments, because the command text loses its leading spaces and
  // nothing is left. The clearing keeps the second pass from succeeding on the frames of the
  // first.
  for (const std::string arguments : {"", "   "}) {
    host_.terminal.writes.clear();
    host_.files.log.clear();
    EXPECT_EQ(RunOnConsole(arguments), 0);
    const FrameReader screen = FinalFrame();
    ExpectShows(screen, 17, 2, "Usage:");
    ExpectShows(screen, 22, 2,
                "  Use this if you want to check it against a list as to toggle your bell");
    EXPECT_EQ(screen.row, 23);
    EXPECT_EQ(screen.column, 1);
    EXPECT_TRUE(host_.files.log.empty());
  }
}

// Switch mode and list mode: the flag written, the result lines, and where
// the cursor stands at the end.
class DriverModeTest;

// One run and what it must leave behind. A null `setUp` keeps the node as SetUp made it, and an
// empty `rows` leaves the screen text unchecked.
struct ModeCase {
  const char* name;
  std::string arguments;
  std::function<void(DriverModeTest&)> setUp;
  int flag;
  std::vector<std::pair<int, std::string>> rows;  // text from column 2 of a row
  int cursorRow;                                  // 0: not looked at
  bool listOpened;
};

// Found by the test framework through argument-dependent lookup; without it a failing case would
// be printed as raw bytes instead of its name.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// These helpers are public because the lambdas in the case table call them from outside the class,
// where the inherited protected members are out of reach.
class DriverModeTest : public DriverTest, public ::testing::WithParamInterface<ModeCase> {
 public:
  void BellWasOn() {
    // 115 + 1 + 140 makes 256 bytes, with the 1 at offset 115. Cases that expect a flag of 0 start
    // from here, since on the zeroed file a run that wrote nothing would pass too.
    host_.files.AddFile("node1/node.dat",
                        std::string(115, '\0') + "\x01" + std::string(140, '\0'));
  }
  void Configure(const std::string& quietSwitch, const std::vector<std::string>& windows) {
    WriteConfiguration(quietSwitch, windows);
  }
  void List(const std::string& text) { host_.files.AddFile("ringlist.txt", text); }
};

TEST_P(DriverModeTest, SetsTheFlagAndShowsTheResult) {
  const ModeCase& c = GetParam();
  // Calling an empty std::function throws std::bad_function_call, so cases with a null `setUp`
  // must be skipped here.
  if (c.setUp) c.setUp(*this);
  EXPECT_EQ(RunOnConsole(c.arguments), 0);
  EXPECT_EQ(PageBellFlag(), c.flag);
  const FrameReader screen = FinalFrame();
  for (const auto& [row, text] : c.rows) ExpectShows(screen, row, 2, text);
  if (c.cursorRow != 0) {
    EXPECT_EQ(screen.row, c.cursorRow);
    EXPECT_EQ(screen.column, 1);
  }
  EXPECT_EQ(host_.files.OpenFiles(), 0);
  // The log is checked in both directions: list mode must have opened the caller list, and switch
  // mode must set the bell without touching it.
  EXPECT_EQ(Opened("ringlist.txt"), c.listOpened);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The case with twelve words goes beyond the 10 that the splitter stores: it stops at
// word 11, and words 1 and 2 are unharmed. The window 1400-1500 covers the clock's 14:05, so that
// case would stop if switch mode obeyed quiet hours.
INSTANTIATE_TEST_SUITE_P(
    Modes, DriverModeTest,
    ::testing::Values(
        ModeCase{"SwitchModeSetsTheFlagFromTheSecondWord",
                 "node1.cfg On",
                 nullptr,
                 1,
                 {{17, "Reading configuration from node1.cfg"},
                  {18, "Toggling Page Bell ON in the file node1/node.dat"}},
                 19,
                 false},
        ModeCase{"SwitchModeIgnoresTheThirdAndLaterWords",
                 "node1.cfg Off extra words here",
                 [](DriverModeTest& t) { t.BellWasOn(); },
                 0,
                 {{18, "Toggling Page Bell OFF in the file node1/node.dat"}},
                 0,
                 false},
        ModeCase{"TwelveWordsActLikeTheFirstTwo", "node1.cfg on 3 4 5 6 7 8 9 10 11 12", nullptr,
                 1, {}, 0, false},
        ModeCase{"SwitchModeNeverReadsTheQuietHoursWindows",
                 "node1.cfg on",
                 [](DriverModeTest& t) { t.Configure("YES", {"1400-1500"}); },
                 1,
                 {{18, "Toggling Page Bell"}},
                 0,
                 false},
        ModeCase{"ListModeFindsTheCallerAndTurnsTheBellOn",
                 "node1.cfg",
                 nullptr,
                 1,
                 {{18, "John Smith has been found in the ringlist.txt "},
                  {19, "and the bell has been turned ON"}},
                 20,
                 true},
        ModeCase{"ListModeWithoutTheCallerTurnsTheBellOff",
                 "node1.cfg",
                 [](DriverModeTest& t) {
                   t.List("Anna\r\n");
                   t.BellWasOn();
                 },
                 0,
                 {{18, "John Smith has NOT been found in the ringlist.txt"},
                  {19, "and the bell has been turned OFF"}},
                 0,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, QuietHoursStopListModeBeforeAnyNodeFileIsOpened) {
  // The mixed case of the switch must not matter. The first window misses 14:05 and the second
  // covers it, so the run stops only if it looks past the first.
  WriteConfiguration("yEs", {"0800-1200", "1400-1500"});
  EXPECT_EQ(RunOnConsole("node1.cfg"), 0);
  const FrameReader screen = FinalFrame();
  ExpectShows(screen, 18, 2, "Not turning on or off the Bell because of hours specified");
  EXPECT_EQ(screen.row, 20);
  EXPECT_EQ(screen.column, 2);
  EXPECT_EQ(RowText(screen, 20, 2, 79), std::string(78, ' '));  // nothing written there
  EXPECT_FALSE(Opened("ringlist.txt"));
  EXPECT_FALSE(Opened("node1/tribbs.sys"));
  EXPECT_FALSE(Opened("node1/node.dat"));
  EXPECT_EQ(host_.files.OpenFiles(), 0);
}

TEST_F(DriverTest, QuietHoursThatDoNotCoverNowLetListModeRun) {
  // The window runs over midnight and 14:05 lies outside it. Code that put the two ends in rising
  // order would get 0700-2200, which covers 14:05, and would wrongly stop the run.
  WriteConfiguration("YES", {"2200-0700"});
  EXPECT_EQ(RunOnConsole("node1.cfg"), 0);
  EXPECT_EQ(PageBellFlag(), 1);
}

// ---- Fatal errors -----------------------------------------------------------

struct FailureCase {
  const char* name;
  std::string arguments;
  std::function<void(testing::MemoryFileSystem&)> setUp;
  // Both the error number and the exit status.
  int number;
  // Becomes part of a regular expression, so characters with a special meaning there would have to
  // be escaped.
  std::string message;
  // The line on standard error: the file, as the host resolves it.
  std::string notice;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Needs no public helpers, because `setUp` is handed the file system itself instead of the
// fixture.
class DriverFailureTest : public DriverTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DriverFailureTest, ReportsTheErrorAndExitsWithItsNumber) {
  const FailureCase& c = GetParam();
  // Called without a test for null, so a case that changes nothing passes an empty lambda instead
  // of nullptr.
  c.setUp(host_.files);
  host_.process.arguments = c.arguments;
  host_.terminal.route = ScreenRoute::kControllingTerminal;  // standard output redirected
  host_.process.stdinConsole = true;
  EXPECT_EQ(RunNodebell(host_.host), c.number);
  // regex_match must cover the whole text, so anything more on standard output, such as a
  // plain-text screen, fails the case.
  EXPECT_TRUE(std::regex_match(
      host_.process.standardOutput,
      std::regex("\r\n" + c.message + " in module NODEBELL at address " + kAddress + "\r\n")))
      << host_.process.standardOutput;
  // Standard input alone being a console is not enough for the prompt, so a redirected run must
  // not stop for a key.
  EXPECT_EQ(host_.process.keyWaits, 0);
  EXPECT_EQ(host_.files.OpenFiles(), 0);
  EXPECT_EQ(host_.process.standardError, c.notice);
}

// The notice names the configuration file in the upper case that the command text is folded to,
// while the suggested command repeats the arguments as they were typed. In the case with tabs the
// text is not empty, since only spaces are skipped, yet it holds no word; the run therefore starts
// with an empty name, and the notice has no file to show.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverFailureTest,
    ::testing::Values(
        FailureCase{"MissingConfigurationFile", "node1.cfg",
                    [](auto& fs) { fs.files.erase("NODE1.CFG"); }, 53, "File not found",
                    "nodebell: NODE1.CFG: File not found (error 53); run 'nodebell --check "
                    "node1.cfg' for more\n"},
        FailureCase{"ConfigurationOfThreeLines", "node1.cfg",
                    [](auto& fs) { fs.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\n"); }, 62,
                    "Input past end of file",
                    "nodebell: NODE1.CFG: Input past end of file (error 62); run 'nodebell "
                    "--check node1.cfg' for more\n"},
        FailureCase{"TabsOnlyGiveAnEmptyName", "\t \t", [](auto&) {}, 52, "Bad file name or number",
                    "nodebell: Bad file name or number (error 52); run 'nodebell --check "
                    "$'\\t' $'\\t'' for more\n"},
        FailureCase{"MissingDropFile", "node1.cfg",
                    [](auto& fs) { fs.files.erase("node1/tribbs.sys"); }, 53, "File not found",
                    "nodebell: node1/tribbs.sys: File not found (error 53); run 'nodebell "
                    "--check node1.cfg' for more\n"},
        FailureCase{"MissingNodeDirectory", "node1.cfg on",
                    [](auto& fs) { fs.AddFile("NODE1.CFG", "x\r\nx\r\nnowhere/\r\nNO\r\n"); }, 76,
                    "Path not found",
                    "nodebell: nowhere/node.dat: Path not found (error 76); run 'nodebell "
                    "--check node1.cfg on' for more\n"},
        FailureCase{"DiskFullOnTheNodeFile", "node1.cfg on",
                    [](auto& fs) {
                      fs.faults.push_back(testing::FileFault{testing::FileOperation::kWrite, "",
                                                             std::nullopt, FileError::kDiskFull});
                    },
                    61, "Disk full",
                    "nodebell: node1/node.dat: Disk full (error 61); run 'nodebell --check "
                    "node1.cfg on' for more\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where standard error shows the screen, the screen tells what failed and
// nothing is written there; a run that succeeds writes nothing there either.
TEST_F(DriverTest, NothingOnStandardErrorWhereItShowsTheScreenOrTheRunSucceeds) {
  host_.files.files.erase("node1/tribbs.sys");
  host_.terminal.showsStandardError = true;
  EXPECT_EQ(RunOnConsole("node1.cfg"), 53);
  EXPECT_EQ(host_.process.standardError, "");
  host_.terminal.showsStandardError = false;
  host_.terminal.route = ScreenRoute::kNone;
  // The arguments and the missing drop file are still those of the first run, so the failure is
  // the same and only the way it is shown differs.
  EXPECT_EQ(RunNodebell(host_.host), 53);
  EXPECT_NE(host_.process.standardError, "");
  host_.process.standardError.clear();
  // Switch mode does not need the drop file, so this run succeeds on the same host where list mode
  // has just failed twice.
  host_.process.arguments = "node1.cfg on";
  EXPECT_EQ(RunNodebell(host_.host), 0);
  EXPECT_EQ(host_.process.standardError, "");
}

// The address names the place in the program that asked for the failing
// operation: the configuration file, the caller list and the drop file
// failing the same way are told apart by it, and the same failure always
// gives the same address.
TEST(DriverErrorAddress, NamesThePlaceThatAskedForTheFailingOperation) {
  using Spoil = std::function<void(testing::MemoryFileSystem&)>;
  // Static storage lets the lambdas below use this without capturing it; an automatic variable
  // would have to be captured before they could call it.
  static constexpr auto ReadFault = [](const char* path) {
    return testing::FileFault{testing::FileOperation::kRead, path, std::nullopt, FileError::kOther};
  };
  // Each call builds a host of its own, so neither the spoiled files nor the faults of one case
  // can reach another.
  const auto reportAddress = [](int number, const Spoil& spoil) {
    FakeHost host;
    host.files.AddDirectory("node1");
    host.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\nNO\r\n");
    host.files.AddFile("node1/tribbs.sys", testing::DropFileText("John Smith", "Johnny"));
    host.files.AddFile("node1/node.dat", std::string(256, '\0'));
    host.files.AddFile("ringlist.txt", "Anna\r\n");
    spoil(host.files);
    host.process.arguments = "node1.cfg";
    EXPECT_EQ(RunNodebell(host.host), number);
    std::smatch address;
    const std::string& out = host.process.standardOutput;
    EXPECT_TRUE(std::regex_search(out, address, std::regex(kAddress))) << out;
    // str() copies the digits while the host is still alive; the match itself only points into the
    // host's output, which goes away on return.
    return address.str();
  };
  const std::string dropFile = testing::DropFileText("John Smith", "Johnny");
  // Cuts the text just before its last "Johnny", so the file ends before the item that holds this
  // name and reading that item runs past the end.
  const std::string eighteenItems = dropFile.substr(0, dropFile.rfind("Johnny"));
  // Each group spoils the configuration file, the caller list and the drop file in the same way.
  // Addresses are compared within a group, where the number is equal and only the address can tell
  // the three apart.
  const std::vector<std::pair<int, std::vector<Spoil>>> groups = {
      {kFileNotFound,
       {[](auto& fs) { fs.files.erase("NODE1.CFG"); },
        [](auto& fs) { fs.files.erase("ringlist.txt"); },
        [](auto& fs) { fs.files.erase("node1/tribbs.sys"); }}},
      {kInputPastEndOfFile,
       {[](auto& fs) { fs.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\n"); },
        [](auto& fs) { fs.AddFile("ringlist.txt", ""); },
        [&](auto& fs) { fs.AddFile("node1/tribbs.sys", eighteenItems); }}},
      {kPathFileAccessError,
       {[](auto& fs) { fs.faults = {ReadFault("NODE1.CFG")}; },
        [](auto& fs) { fs.faults = {ReadFault("ringlist.txt")}; },
        [](auto& fs) { fs.faults = {ReadFault("node1/tribbs.sys")}; }}},
  };
  for (const auto& [number, spoils] : groups) {
    SCOPED_TRACE(number);
    std::vector<std::string> addresses;
    for (const Spoil& spoil : spoils) {
      addresses.push_back(reportAddress(number, spoil));
      EXPECT_EQ(reportAddress(number, spoil), addresses.back());
    }
    std::vector<std::string> distinct = addresses;
    // std::unique drops only neighbouring duplicates, so the sort must come first. Two equal
    // addresses among three would leave two entries and fail the size check.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), addresses.size()) << ::testing::PrintToString(addresses);
  }
}

TEST_F(DriverTest, ReportOnTheConsoleStandsBelowTheCursorWithThePromptTwoRowsFurther) {
  host_.files.files.erase("NODE1.CFG");
  // The frame must be on the terminal when the key is awaited, and the keys
  // taken raw before the prompt shows.
  class WatchedProcess : public testing::FakeProcess {
   public:
    explicit WatchedProcess(const testing::FakeTerminal& terminal) : terminal_(terminal) {}
    void BeginKeyWait() override {
      FakeProcess::BeginKeyWait();
      framesBeforeRawMode = terminal_.writes.size();
    }
    void WaitForKey() override {
      FakeProcess::WaitForKey();
      // A copy, because the run goes on writing to the terminal after the key.
      framesBeforeKey = terminal_.writes;
      rawModeBeforeKey = keyWaitsBegun;
      breakDuringKey = extendedBreak;
    }
    std::size_t framesBeforeRawMode = 0;
    std::vector<std::string> framesBeforeKey;
    int rawModeBeforeKey = 0;
    // Starts as true, so that finding false later proves that WaitForKey ran and saw the break
    // setting off.
    bool breakDuringKey = true;

   private:
    const testing::FakeTerminal& terminal_;
  };
  WatchedProcess process(host_.terminal);
  process.arguments = "node1.cfg";
  process.stdinConsole = true;
  process.stdoutConsole = true;
  host_.terminal.route = ScreenRoute::kStandardOutput;
  // The Host is put together by hand to pass in the watched process. It shares the fixture's
  // terminal, so FinalFrame still sees the frames.
  Host host{host_.clock, process, host_.terminal, host_.files};

  EXPECT_EQ(RunNodebell(host), 53);
  EXPECT_EQ(process.standardOutput, "");
  EXPECT_EQ(process.keyWaits, 1);
  EXPECT_EQ(process.rawModeBeforeKey, 1);
  // Together with the single frame seen at the key, this fixes the order: the key wait begins, the
  // frame with the prompt is written, and only then is the key awaited.
  EXPECT_EQ(process.framesBeforeRawMode, 0u);
  EXPECT_FALSE(process.breakDuringKey);  // restored only after the key
  EXPECT_EQ(process.breakHistory, (std::vector<bool>{false, true}));

  ASSERT_EQ(process.framesBeforeKey.size(), 1u);
  FrameReader beforeKey;
  beforeKey.Feed(process.framesBeforeKey[0]);
  ExpectShows(beforeKey, 21, 1, "Hit any key to return to system");
  EXPECT_EQ(beforeKey.row, 21);
  // The prompt is 31 characters long, so the cursor waits in column 32.
  EXPECT_EQ(beforeKey.column, 32);

  const FrameReader screen = FinalFrame();
  // The reading line left the cursor at row 18, column 1.
  ExpectShows(screen, 17, 2, "Reading configuration from node1.cfg");
  // The message takes 14 columns, the fixed words and their spaces 31 and the address 9, which
  // makes 54.
  const std::string line = RowText(screen, 19, 1, 54);
  EXPECT_TRUE(std::regex_match(
      line, std::regex("File not found in module NODEBELL at address " + kAddress)))
      << line;
  // The rest of row 19 and the whole of row 20 keep what they showed.
  EXPECT_EQ(RowText(screen, 19, 55, 80), std::string(25, ' ') + "\u2551");
  // The row between the report and the prompt must keep its two borders and the 78 blanks between
  // them.
  EXPECT_EQ(RowText(screen, 20), "\u2551" + std::string(78, ' ') + "\u2551");
  ExpectShows(screen, 21, 1, "Hit any key to return to system ");
  EXPECT_EQ(RowText(screen, 21, 80, 80), "\u2551");
  // The report's characters take the colours of the cells they replace.
  EXPECT_EQ(screen.At(19, 1).foreground, 1);
  EXPECT_EQ(screen.At(19, 2).foreground, 1);
  EXPECT_EQ(screen.At(21, 5).foreground, 1);
  EXPECT_EQ(screen.row, 22);
  EXPECT_EQ(screen.column, 1);
}

struct PromptCase {
  bool stdinConsole, stdoutConsole;
  ScreenRoute route;
  bool prompt;
};

TEST_F(DriverTest, PromptsForAKeyOnlyWhenStandardInputAndOutputAreBothConsoles) {
  const std::vector<PromptCase> cases = {
      {true, true, ScreenRoute::kStandardOutput, true},
      {false, true, ScreenRoute::kStandardOutput, false},
      {true, false, ScreenRoute::kControllingTerminal, false},
      {false, false, ScreenRoute::kControllingTerminal, false},
      {true, false, ScreenRoute::kNone, false},
      {false, false, ScreenRoute::kNone, false},
  };
  for (const PromptCase& c : cases) {
    // This host has no configuration file, so each case fails with 53 and reaches the point where
    // a prompt could appear.
    FakeHost host;
    host.process.arguments = "node1.cfg";
    host.process.stdinConsole = c.stdinConsole;
    host.process.stdoutConsole = c.stdoutConsole;
    host.terminal.route = c.route;
    EXPECT_EQ(RunNodebell(host.host), 53);
    EXPECT_EQ(host.process.keyWaits, c.prompt ? 1 : 0) << c.stdinConsole << c.stdoutConsole;
    EXPECT_EQ(host.process.keyWaitsBegun, c.prompt ? 1 : 0);
    std::string shown;
    if (c.route != ScreenRoute::kNone) {
      FrameReader reader;
      for (const std::string& write : host.terminal.writes) reader.Feed(write);
      for (int row = 1; row <= 25; ++row) shown += RowText(reader, row) + "\n";
    }
    // Without a route the screen goes to standard output as plain text, so both places are
    // searched for the prompt.
    const std::string everything = shown + host.process.standardOutput;
    EXPECT_EQ(everything.find("Hit any key") != std::string::npos, c.prompt)
        << c.stdinConsole << c.stdoutConsole;
  }
}

TEST_F(DriverTest, RedirectedReportGoesToStandardOutputAndLeavesTheScreen) {
  host_.files.files.erase("NODE1.CFG");
  host_.process.arguments = "node1.cfg";
  host_.terminal.route = ScreenRoute::kControllingTerminal;
  host_.process.stdinConsole = true;
  EXPECT_EQ(RunNodebell(host_.host), 53);
  EXPECT_TRUE(std::regex_match(
      host_.process.standardOutput,
      std::regex("\r\nFile not found in module NODEBELL at address " + kAddress + "\r\n")));
  const FrameReader screen = FinalFrame();
  // On the console the report would overwrite this row; redirected, it must leave the row blank
  // between its borders.
  EXPECT_EQ(RowText(screen, 19), "\u2551" + std::string(78, ' ') + "\u2551");
  EXPECT_EQ(screen.row, 18);
  EXPECT_EQ(screen.column, 1);
}

TEST_F(DriverTest, WithoutATerminalTheReportComesBeforeThePlainTextScreen) {
  host_.files.files.erase("NODE1.CFG");
  host_.process.arguments = "node1.cfg";
  host_.terminal.route = ScreenRoute::kNone;
  EXPECT_EQ(RunNodebell(host_.host), 53);
  EXPECT_TRUE(host_.terminal.writes.empty());
  const std::string& out = host_.process.standardOutput;
  const std::smatch match = [&] {
    std::smatch m;
    std::regex_search(
        out, m,
        std::regex("^\r\nFile not found in module NODEBELL at address " + kAddress + "\r\n"));
    return m;
  }();
  ASSERT_FALSE(match.empty()) << out;
  // The pattern is anchored at the start, so the length of the match is where the report ends and
  // the screen begins.
  const std::string screen = out.substr(match.length(0));
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  EXPECT_EQ(screen.rfind("\u2554", 0), 0u);
  // The text has 36 characters, and 42 spaces fill the rest of the 78 columns between the borders.
  EXPECT_NE(
      screen.find("\u2551Reading configuration from node1.cfg" + std::string(42, ' ') + "\u2551\n"),
      std::string::npos);
}

TEST_F(DriverTest, WithoutATerminalEveryOutcomeEndsWithThePlainTextScreen) {
  host_.terminal.route = ScreenRoute::kNone;
  host_.process.arguments = "";
  EXPECT_EQ(RunNodebell(host_.host), 0);
  const std::string& out = host_.process.standardOutput;
  // A usage run has no error to report, so the 25 line ends are those of the screen alone.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 25);
  EXPECT_NE(out.find("\u2551Usage:"), std::string::npos) << out;
  EXPECT_NE(out.find("\u2551Current time is 14:05:09"), std::string::npos);
}

// A file system whose every open fails inside the standard library.
template <typename Exception>
class ThrowingFileSystem : public testing::MemoryFileSystem {
 public:
  // Throws instead of returning an error in the result, so the failure reaches the run as a C++
  // exception on its first open.
  OpenResult Open(std::string_view, FileAccess) override { throw Exception("no room"); }
};

// ThrowingFileSystem builds its exception from a text, which std::bad_alloc does not accept. This
// type takes the text and drops it, and a handler for std::bad_alloc still catches it.
class NoMemory : public std::bad_alloc {
 public:
  explicit NoMemory(const char*) {}
};

TEST_F(DriverTest, ExhaustionInsideTheLibraryIsAFatalErrorLikeAnyOther) {
  struct Case {
    // A factory rather than an object, because the braces that fill the vector copy their elements
    // and a std::unique_ptr cannot be copied.
    std::function<std::unique_ptr<FileSystem>()> files;
    int number;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { return std::make_unique<ThrowingFileSystem<NoMemory>>(); }, 7, "Out of memory"},
      {[] { return std::make_unique<ThrowingFileSystem<std::length_error>>(); }, 14,
       "Out of string space"},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    const std::unique_ptr<FileSystem> files = c.files();
    fake.process.arguments = "node1.cfg";
    fake.terminal.route = ScreenRoute::kControllingTerminal;
    Host host{fake.clock, fake.process, fake.terminal, *files};
    EXPECT_EQ(RunNodebell(host), c.number);
    EXPECT_TRUE(std::regex_match(
        fake.process.standardOutput,
        std::regex("\r\n" + c.message + " in module NODEBELL at address " + kAddress + "\r\n")))
        << fake.process.standardOutput;
    // The address names the place of the report, not a made-up zero.
    EXPECT_EQ(fake.process.standardOutput.find("0000:0000"), std::string::npos);
    // An exception must not skip the end of the run: the break setting is restored here as after
    // any other error.
    EXPECT_EQ(fake.process.breakHistory, (std::vector<bool>{false, true}));
    EXPECT_EQ(fake.terminal.writes.size(), 1u);  // the final screen is still shown
  }
}

// ---- Start-up ---------------------------------------------------------------

struct VersionCase {
  int major, minor;
  int status;
  std::string output;  // on standard output
  bool runs;
};

TEST(DriverStartUp, OldSystemsEndTheRunBeforeAnythingIsPainted) {
  const std::string tooOld = "\r\nRequires DOS 2.10 or later\r\n";
  // The minor version counts as a whole number, so 2.9 is older than 2.10. Below major version 2
  // the run ends without a message, even for 1.99; from 3.0 on the minor version no longer
  // matters.
  const std::vector<VersionCase> cases = {
      {0, 0, 1, "", false},     {1, 0, 1, "", false},     {1, 99, 1, "", false},
      {2, 0, 1, tooOld, false}, {2, 9, 1, tooOld, false}, {2, 10, 0, "", true},
      {2, 11, 0, "", true},     {3, 0, 0, "", true},      {5, 0, 0, "", true},
  };
  for (const VersionCase& c : cases) {
    for (const ScreenRoute route : {ScreenRoute::kStandardOutput, ScreenRoute::kNone}) {
      FakeHost host;
      host.process.version = OsVersion{c.major, c.minor};
      host.process.stdinConsole = host.process.stdoutConsole =
          route == ScreenRoute::kStandardOutput;
      host.terminal.route = route;
      EXPECT_EQ(RunNodebell(host.host), c.status) << c.major << "." << c.minor;
      if (c.runs) {
        EXPECT_EQ(host.process.breakHistory, (std::vector<bool>{false, true}));
        continue;
      }
      EXPECT_EQ(host.process.standardOutput, c.output) << c.major << "." << c.minor;
      EXPECT_TRUE(host.terminal.writes.empty()) << "nothing painted";
      // An empty history shows that the version is tested before the break setting is touched, so
      // there is nothing to restore.
      EXPECT_TRUE(host.process.breakHistory.empty());
      EXPECT_EQ(host.clock.reads, 0);
      EXPECT_EQ(host.process.keyWaits, 0);
    }
  }
}

// ---- The break setting --------------------------------------------------------

TEST_F(DriverTest, BreakSettingIsSwitchedOffAndRestoredOnEveryPath) {
  struct PathCase {
    const char* name;
    std::string arguments;
    std::function<void(FakeHost&)> setUp;
    int status;
  };
  const std::vector<PathCase> paths = {
      {"usage", "", [](FakeHost&) {}, 0},
      {"switch", "node1.cfg on", [](FakeHost&) {}, 0},
      {"list", "node1.cfg", [](FakeHost&) {}, 0},
      {"quiet", "node1.cfg",
       [](FakeHost& h) {
         h.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\nYES\r\n1400-1500\r\n");
       },
       0},
      {"fatal", "node1.cfg", [](FakeHost& h) { h.files.files.erase("NODE1.CFG"); }, 53},
      {"fatal with key", "node1.cfg",
       [](FakeHost& h) {
         h.files.files.erase("NODE1.CFG");
         h.terminal.route = ScreenRoute::kStandardOutput;
         h.process.stdinConsole = h.process.stdoutConsole = true;
       },
       53},
  };
  for (const PathCase& path : paths) {
    // Both values are needed: starting from false alone, a run that never restored the setting
    // would pass the last check, and starting from true alone, one that simply switched it on
    // would pass.
    for (const bool saved : {true, false}) {
      FakeHost host;
      // A copy of the installed files, which `setUp` may damage without spoiling the next case.
      host.files = host_.files;
      host.process.arguments = path.arguments;
      host.process.extendedBreak = saved;
      path.setUp(host);
      EXPECT_EQ(RunNodebell(host.host), path.status) << path.name;
      // The history holds the calls made by the run, not the direct assignment above, so it must
      // show exactly one switch-off and one restore.
      EXPECT_EQ(host.process.breakHistory, (std::vector<bool>{false, saved})) << path.name;
      EXPECT_EQ(host.process.extendedBreak, saved) << path.name;
    }
  }
}

}  // namespace
}  // namespace nodebell
