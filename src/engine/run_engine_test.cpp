/*
 * Runs the engine against an in-memory host and checks the run from several sides: the events told
 * to its observer, the rows on the screen, the log of file operations and the bytes of the node
 * file. The fixture lays out the files of one node; a test adds or replaces some before it starts
 * the engine, through Run, RunListMode or an engine built in the test itself. The error number and
 * the count of open files are copied out of Run, because the engine and its channels end with that
 * call. Tables of cases feed the parameterised tests, with the expected result beside the input.
 */
#include "engine/run_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "fakes/drop_file_text.h"
#include "fakes/fake_host.h"
#include "node/node_record.h"
#include "node/page_bell.h"
#include "run/command_line.h"
#include "run/screen_observer.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

using testing::FakeHost;

// The characters of one row inside the frame (columns 2 to 79), trailing
// blanks removed.
std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 2; column < kScreenColumns; ++column) {
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase leaves
  // an empty string. Leading blanks are kept, which the cases with a padded caller name depend on.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Notes each event as one word (with the file it concerns), and how far the
// file system's log had got at the reading line; runs `atConcern` when a
// step begins to concern a file.
class Recorder final : public RunObserver {
 public:
  explicit Recorder(const testing::MemoryFileSystem& files) : files_(files) {}

  void Started() override { events.push_back("started"); }
  void UsageScreen() override { events.push_back("usage"); }
  void CommandLineSplit(const RunState&) override { events.push_back("split"); }
  void ReadingConfiguration(std::string_view) override {
    events.push_back("reading");
    // The log's size is taken inside the event, so 0 means that the run had not yet asked the file
    // system for anything it logs.
    logAtReadingLine = files_.log.size();
  }
  void Configured(const Configuration&, std::int16_t) override { events.push_back("configured"); }
  void QuietHoursStop() override { events.push_back("quiet"); }
  void Concerns(RunFile file, std::string_view name) override {
    events.push_back("concerns " + std::string(name));
    // The event is noted before the hook runs, so it stands in the list whatever the hook does. An
    // unset std::function throws when called, hence the test.
    if (atConcern) atConcern(file);
  }
  void CallerRead(const CallerNames&) override { events.push_back("caller"); }
  void CallerMatched(const CallerNames&, std::int16_t found) override {
    events.push_back(found == 1 ? "found" : "not found");
  }
  void Switching(std::string_view, std::string_view, std::int16_t) override {
    events.push_back("switching");
  }
  void Failed(const RunError& error, RunFile, std::string_view name) override {
    events.push_back("failed " + std::to_string(error.number()) + " " + std::string(name));
  }

  std::vector<std::string> events;
  std::size_t logAtReadingLine = 0;
  // Called from inside the engine's step, after the concern is set and before the open or read
  // that follows, which lets a test disturb just that operation.
  std::function<void(RunFile)> atConcern;

 private:
  const testing::MemoryFileSystem& files_;
};

// A node of a typical installation: NODE1.CFG naming node1/, the drop file
// and a whole node record there, the caller list in the current directory.
class RunEngineTest : public ::testing::Test {
 protected:
  static constexpr const char* kDropPath = "node1/tribbs.sys";
  static constexpr const char* kNodePath = "node1/node.dat";

  void SetUp() override {
    host_.files.AddDirectory("node1");
    // The third line names the node's directory, from which the drop file and node file paths are
    // built; NO on the fourth leaves the quiet hours out of play, so list mode goes through.
    host_.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\nNO\r\n");
    // The filler 0x11 differs from both flag values, 0x00 and 0x01, so a flag byte that reads as
    // either of them was written by the run.
    host_.files.AddFile(kNodePath, std::string(256, '\x11'));
  }

  void AddDropFile(const std::string& callerName, const std::string& secondName) {
    host_.files.AddFile(kDropPath, testing::DropFileText(callerName, secondName));
  }

  // Runs `nodebell ARGUMENTS` through the engine, told to `observer`.
  RunOutcome Run(const std::string& arguments, RunObserver& observer) {
    // Fresh channels for each call, so nothing a former run or the fixture's own channels_ had
    // open can take a channel number here.
    FileChannels channels(host_.files);
    UpdatingNodeFile nodeFile;
    RunEngine engine(host_.clock, channels, nodeFile, observer);
    RunState state;
    const bool hasCommandLine = PrepareCommandLine(arguments, state);
    const RunOutcome outcome = engine.Run(state, hasCommandLine);
    error_ = engine.error() ? engine.error()->number() : 0;
    // Counted while `channels` is still alive: a zero shows that the run closed its files, not
    // that leaving the scope did.
    openAfterwards_ = host_.files.OpenFiles();
    return outcome;
  }

  // List mode on the status screen; returns the error number, or 0.
  int RunListMode() {
    ScreenObserver screen(console_, host_.clock, channels_, host_.process);
    Run("node1.cfg", screen);
    return error_;
  }

  const Screen& screen() const { return console_.screen(); }

  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    for (const std::string& entry : host_.files.log) {
      // rfind with position 0 tests for a prefix. An open that fails is logged too, so the list
      // shows attempts as well as successes.
      if (entry.rfind("open ", 0) == 0) opens.push_back(entry);
    }
    return opens;
  }

  // The log from the close of the configuration file on: list mode's part.
  std::vector<std::string> ListModeLog() const {
    const auto& log = host_.files.log;
    auto closed = std::find(log.begin(), log.end(), "close NODE1.CFG");
    // Without a close of the configuration file in the log the whole log is returned, so a run
    // that stopped early shows up as a mismatch and not as an empty list.
    return {closed == log.end() ? log.begin() : closed + 1, log.end()};
  }

  std::uint8_t FlagByte() const {
    // The cast to unsigned lets the byte be compared with the expected flag whether or not char is
    // signed.
    return static_cast<std::uint8_t>(host_.files.Contents(kNodePath)[kPageBellOffset]);
  }

  // Must stay ahead of console_ and channels_: members are initialised in the order of
  // declaration, and both are built from parts of host_.
  FakeHost host_;
  Console console_{host_.terminal, host_.process};
  FileChannels channels_{host_.files};  // the report's, which closes every file
  int error_ = 0;
  // Starts at -1, which no count can be, so a check for 0 fails if no run was made.
  int openAfterwards_ = -1;
};

// ---- The steps in order -----------------------------------------------------

struct StepsCase {
  // Becomes the suffix of the generated test name, so it must be unique within the table and hold
  // letters and digits only.
  const char* name;
  std::string arguments;
  std::string configuration;  // NODE1.CFG; empty: as set up
  std::vector<std::string> events;
  RunOutcome outcome;
};

class RunEngineStepsTest : public RunEngineTest, public ::testing::WithParamInterface<StepsCase> {};

TEST_P(RunEngineStepsTest, TellsEachStepAsItHappens) {
  const StepsCase& c = GetParam();
  if (!c.configuration.empty()) host_.files.AddFile("NODE1.CFG", c.configuration);
  // The list and the drop file are there in all cases, also those that end before reading them;
  // the expected events then show that the run stopped by its own choice.
  host_.files.AddFile("ringlist.txt", "Anna\r\n");
  AddDropFile("Anna", "");
  Recorder recorder(host_.files);
  EXPECT_EQ(Run(c.arguments, recorder), c.outcome);
  EXPECT_EQ(recorder.events, c.events);
  EXPECT_EQ(openAfterwards_, 0);
}

// List mode concerns ringlist.txt twice: once to open it before the drop file, and again to scan
// it once the names are known. The window 0000-2400 spans the whole day, so the quiet-hours case
// needs no particular clock time. A configuration of two lines ends before the node directory is
// read and gives error 62 put down to NODE1.CFG; the directory nowhere/ was never added, so the
// failure comes only at the node file, after the switching event.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunEngineStepsTest,
    ::testing::Values(
        StepsCase{"Usage", "  ", "", {"started", "usage"}, RunOutcome::kUsageScreen},
        StepsCase{"ListMode",
                  "node1.cfg",
                  "",
                  {"started", "split", "concerns NODE1.CFG", "reading", "configured",
                   "concerns ringlist.txt", "concerns node1/tribbs.sys", "caller",
                   "concerns ringlist.txt", "found", "concerns node1/node.dat"},
                  RunOutcome::kBellOn},
        StepsCase{"SwitchMode",
                  "node1.cfg off",
                  "",
                  {"started", "split", "concerns NODE1.CFG", "reading", "configured", "switching",
                   "concerns node1/node.dat"},
                  RunOutcome::kBellOff},
        StepsCase{"QuietHoursStop",
                  "node1.cfg",
                  "x\r\nx\r\nnode1/\r\nYES\r\n0000-2400\r\n",
                  {"started", "split", "concerns NODE1.CFG", "reading", "configured", "quiet"},
                  RunOutcome::kQuietHoursStop},
        StepsCase{"FailureInTheConfiguration",
                  "node1.cfg",
                  "x\r\nx\r\n",
                  {"started", "split", "concerns NODE1.CFG", "reading", "failed 62 NODE1.CFG"},
                  RunOutcome::kFailed},
        StepsCase{"FailureOfTheNodeFile",
                  "node1.cfg on",
                  "x\r\nx\r\nnowhere/\r\nNO\r\n",
                  {"started", "split", "concerns NODE1.CFG", "reading", "configured", "switching",
                   "concerns nowhere/node.dat", "failed 76 nowhere/node.dat"},
                  RunOutcome::kFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading line comes before the configuration file is looked at, also
// when the open or the read then fails.
TEST_F(RunEngineTest, TheReadingLineComesBeforeTheConfigurationIsOpened) {
  for (const std::string arguments : {"node1.cfg", "node2.cfg", "node*.cfg", "\t"}) {
    SCOPED_TRACE(arguments);
    // The log keeps growing over the runs of this loop; without the clearing, the second argument
    // would start from the first one's entries.
    host_.files.log.clear();
    Recorder recorder(host_.files);
    Run(arguments, recorder);
    EXPECT_EQ(recorder.logAtReadingLine, 0u);
    // A zero above would also come from a log that records nothing. This check rules that out for
    // node1.cfg, whose configuration file exists and must have been opened by the end of the run.
    EXPECT_FALSE(host_.files.log.empty() && arguments == "node1.cfg");
  }
}

// ---- List mode --------------------------------------------------------------

TEST_F(RunEngineTest, ListModeOpensTheCallerListBeforeTheDropFile) {
  host_.files.AddFile("ringlist.txt", "Anna\r\n");
  AddDropFile("John Smith", "Cool Caller");
  ASSERT_EQ(RunListMode(), 0);
  const std::vector<std::string> expected = {"open NODE1.CFG r", "open ringlist.txt r",
                                             "open node1/tribbs.sys r", "open node1/node.dat rw"};
  // The names do not match the list, yet the node file is still opened for update: a caller not
  // found turns the bell off, which is a write as well.
  EXPECT_EQ(Opens(), expected);
  EXPECT_EQ(openAfterwards_, 0);
}

// The result lines name the caller as read, also when the second name
// matched, and are on the screen by the time the node file is written.
struct ListResultCase {
  const char* name;
  std::string list;
  std::string callerName;
  std::vector<std::string> rows;  // rows 18 and 19
  std::uint8_t flag;
};

class ListModeResultTest : public RunEngineTest,
                           public ::testing::WithParamInterface<ListResultCase> {};

TEST_P(ListModeResultTest, ShowsTheResultLinesThenSetsTheFlag) {
  const ListResultCase& c = GetParam();
  host_.files.AddFile("ringlist.txt", c.list);
  AddDropFile(c.callerName, "Cool Caller");
  std::vector<std::string> rowsAtWrite;
  // Looks at the screen at the moment the node file is about to be written. Were the result
  // painted after the write, the rows caught here would lack it; were there no write, rowsAtWrite
  // would stay empty and the comparison fail.
  host_.files.beforeWrite = [&](const std::string&) {
    rowsAtWrite = {RowText(screen(), 18), RowText(screen(), 19)};
  };
  ASSERT_EQ(RunListMode(), 0);
  EXPECT_EQ(rowsAtWrite, c.rows);
  EXPECT_EQ(FlagByte(), c.flag);
  EXPECT_EQ(openAfterwards_, 0);
}

// Matching ignores letter case and surrounding blanks: "  JOHN smith " in the list meets "John
// Smith". The display does not trim: a caller name of three blanks, followed by the blank before
// "has", gives a row that begins with four. That same name matches the list's single empty line
// once its blanks are gone.
INSTANTIATE_TEST_SUITE_P(
    Table, ListModeResultTest,
    ::testing::Values(ListResultCase{"FoundByCallerName",
                                     "Anna\r\n  JOHN smith \r\nBert\r\n",
                                     "John Smith",
                                     {"John Smith has been found in the ringlist.txt",
                                      "and the bell has been turned ON"},
                                     0x01},
                      ListResultCase{"FoundBySecondNameShowsTheCallerNameAsRead",
                                     "Anna\r\ncool caller\r\n",
                                     "  jOhn Smith ",
                                     {"  jOhn Smith  has been found in the ringlist.txt",
                                      "and the bell has been turned ON"},
                                     0x01},
                      ListResultCase{"NotFound",
                                     "Anna\r\nBert\r\n",
                                     "John Smith",
                                     {"John Smith has NOT been found in the ringlist.txt",
                                      "and the bell has been turned OFF"},
                                     0x00},
                      ListResultCase{"OneEmptyLineMatchesAnEmptyCallerName",
                                     "\r\n",
                                     "   ",
                                     {"    has been found in the ringlist.txt",
                                      "and the bell has been turned ON"},
                                     0x01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunEngineTest, MissingCallerListFailsBeforeTheDropFileIsLookedAt) {
  AddDropFile("John Smith", "Cool Caller");
  const std::string nodeBefore = host_.files.Contents(kNodePath);
  EXPECT_EQ(RunListMode(), kFileNotFound);
  const std::vector<std::string> expected = {"open ringlist.txt r"};
  // One entry is the whole of list mode's log: the failed open of the list. The drop file exists
  // here, so its absence from the log is due to the order of the steps.
  EXPECT_EQ(ListModeLog(), expected);
  EXPECT_EQ(RowText(screen(), 18).find("found"), std::string::npos);
  EXPECT_EQ(host_.files.Contents(kNodePath), nodeBefore);
}

// A failure before the scan ends shows no result line and leaves the node
// file alone.
struct ListModeFailureCase {
  const char* name;
  std::string list;
  // False leaves the drop file out, so that its open fails after the list has been opened.
  bool dropFile;
  int error;
};

class ListModeFailureTest : public RunEngineTest,
                            public ::testing::WithParamInterface<ListModeFailureCase> {};

TEST_P(ListModeFailureTest, ShowsNothingAndLeavesTheNodeFile) {
  const ListModeFailureCase& c = GetParam();
  host_.files.AddFile("ringlist.txt", c.list);
  // Both names are empty on purpose. They would match an empty line, so a list without content
  // that was taken for one empty line would give a match and no error.
  if (c.dropFile) AddDropFile("", "");
  const std::string nodeBefore = host_.files.Contents(kNodePath);
  EXPECT_EQ(RunListMode(), c.error);
  EXPECT_EQ(RowText(screen(), 18).find("found"), std::string::npos);
  EXPECT_EQ(RowText(screen(), 19).find("bell"), std::string::npos);
  EXPECT_EQ(host_.files.Contents(kNodePath), nodeBefore);
  for (const std::string& entry : host_.files.log) {
    // Stricter than comparing the contents: an open of the node file without a write would leave
    // the bytes alone but still be logged.
    EXPECT_EQ(entry.find("node.dat"), std::string::npos);
  }
}

// A list that begins with Ctrl-Z ends there and counts as empty, giving the same error as a file
// of no bytes. In the last case an empty line follows the entry of 40000 characters; the empty
// names would match it, so the expected error shows that the scan stops at the long entry and does
// not skip it.
INSTANTIATE_TEST_SUITE_P(
    Failures, ListModeFailureTest,
    ::testing::Values(ListModeFailureCase{"EmptyList", "", true, kInputPastEndOfFile},
                      ListModeFailureCase{"ListBeginsWithCtrlZ", "\x1a\r\n", true,
                                          kInputPastEndOfFile},
                      ListModeFailureCase{"MissingDropFile", "Anna\r\n", false, kFileNotFound},
                      ListModeFailureCase{"EntryBeyondTheLongestLine",
                                          "Anna\r\n" + std::string(40000, 'x') + "\r\n\r\n", true,
                                          kOutOfStringSpace}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is read across many blocks; the only match is its last entry.
TEST_F(RunEngineTest, LongListScannedToItsEnd) {
  std::string list;
  // The 20000 entries come to 268890 bytes. None equals either name in the drop file, so a flag of
  // 0x01 can come only from the line added after them.
  for (int n = 0; n < 20000; ++n) list += "Caller " + std::to_string(n) + "\r\n";
  list += "Cool Caller\r\n";
  host_.files.AddFile("ringlist.txt", list);
  AddDropFile("John Smith", "Cool Caller");
  ASSERT_EQ(RunListMode(), 0);
  EXPECT_EQ(FlagByte(), 0x01);
}

// The list is opened on channel 4 and the drop file on channel 1: a file
// already open on either makes the open that needs it fail.
struct ChannelCase {
  const char* name;
  // The concern at whose first event other.txt is opened, just ahead of the engine's own open.
  RunFile before;
  ChannelNumber taken;
  std::vector<std::string> opens;  // after the configuration file's
};

class ListModeChannelTest : public RunEngineTest,
                            public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ListModeChannelTest, ChannelInUseFailsThatOpen) {
  const ChannelCase& c = GetParam();
  host_.files.AddFile("ringlist.txt", "Anna\r\n");
  host_.files.AddFile("other.txt", "x\r\n");
  AddDropFile("John Smith", "Cool Caller");
  // Built here and not through Run, because the hook has to open its file on the very channels the
  // engine uses.
  FileChannels channels(host_.files);
  UpdatingNodeFile nodeFile;
  Recorder recorder(host_.files);
  RunEngine engine(host_.clock, channels, nodeFile, recorder);
  bool taken = false;
  recorder.atConcern = [&](RunFile file) {
    // The caller list can be concerned twice in a run; `taken` keeps the hook to one open, so that
    // it cannot itself fail on the channel it holds.
    if (file != c.before || taken) return;
    taken = true;
    OpenTextFile(channels, "other.txt", c.taken);
  };
  RunState state;
  PrepareCommandLine("node1.cfg", state);
  EXPECT_EQ(engine.Run(state, true), RunOutcome::kFailed);
  EXPECT_EQ(engine.error()->number(), kFileAlreadyOpen);
  std::vector<std::string> opens = Opens();
  // Drops the configuration file's open, which comes first in both cases.
  opens.erase(opens.begin());
  EXPECT_EQ(opens, c.opens);
}

INSTANTIATE_TEST_SUITE_P(Channels, ListModeChannelTest,
                         ::testing::Values(ChannelCase{"CallerListOnFour",
                                                       RunFile::kCallerList,
                                                       kCallerListChannel,
                                                       {"open other.txt r"}},
                                           ChannelCase{
                                               "DropFileOnOne",
                                               RunFile::kDropFile,
                                               kMainChannel,
                                               {"open ringlist.txt r", "open other.txt r"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
