/*
 * Runs ReadConfiguration against an in-memory file system and a fixed clock, and checks the
 * result, the error number and what the observer was told. The fixture turns a raised RunError
 * into a plain number, with 0 for success, so that tables can list failures and successes side by
 * side. Three tables follow the single tests: one proves which bytes are read at all, one pairs
 * file contents with the paths and quiet-hours values they yield, and one lists file names that
 * the open refuses.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/fake_host.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

using testing::MemoryFileSystem;

// A clock that notes how far the file system log had got at each reading,
// so a test can tell whether the clock was read before the file was opened.
class OrderClock : public Clock {
 public:
  explicit OrderClock(const MemoryFileSystem& files) : files_(files) {}
  ClockReading Read() override {
    // A size of 0 means that no file operation had been logged when the clock was read.
    logSizeAtRead.push_back(files_.log.size());
    return reading;
  }
  ClockReading reading{1994, 3, 7, 14, 5, 9, 0};
  std::vector<std::size_t> logSizeAtRead;

 private:
  const MemoryFileSystem& files_;
};

// Records what the reading tells as it reads.
struct SeenLines final : ConfigurationObserver {
  void TimeTaken(double value) override { now = value; }
  void HeaderLine(int lineNumber, std::string_view line) override {
    lines.emplace_back(lineNumber, line);
  }
  // Window lines go into the same list as the header lines, so one comparison covers the order of
  // both; the decision is left out.
  void Window(int lineNumber, std::string_view line, int) override {
    lines.emplace_back(lineNumber, line);
  }
  // No time of day gives -1, so this value staying put shows that TimeTaken was not called.
  double now = -1;
  std::vector<std::pair<int, std::string>> lines;
};

class ConfigurationTest : public ::testing::Test {
 protected:
  // Reads NODE1.CFG holding `contents`; returns the error raised, or 0.
  int Read(const std::string& contents, std::int16_t listMode) {
    files_.AddFile("NODE1.CFG", contents);
    return ReadNamed("NODE1.CFG", listMode);
  }
  int ReadNamed(const std::string& configPath, std::int16_t listMode) {
    // Only RunError is turned into a number; another exception escapes and fails the test. When an
    // error is raised the assignment does not happen, so result_ keeps its earlier value.
    try {
      result_ = ReadConfiguration(clock_, channels_, configPath, listMode, seen_);
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  }

  // The clock and the channels are built on a reference to files_, and members are built in the
  // order of declaration, so files_ must stay first.
  MemoryFileSystem files_;
  OrderClock clock_{files_};
  FileChannels channels_{files_};
  SeenLines seen_;
  Configuration result_;
};

TEST_F(ConfigurationTest, ClockIsReadOnceBeforeTheOpen) {
  ASSERT_EQ(Read("a\r\nb\r\nC:\\BBS\\\r\nYES\r\n2200-0700\r\n", 1), 0);
  // One element shows a single reading, and its value 0 shows that it came before the open was
  // logged.
  ASSERT_EQ(clock_.logSizeAtRead, std::vector<std::size_t>{0});
  EXPECT_EQ(files_.log.front(), "open NODE1.CFG r");
  // The clock's 14:05 becomes 14 x 100 + 5 = 1405; the seconds do not count.
  EXPECT_EQ(seen_.now, 1405);
}

TEST_F(ConfigurationTest, OpensOnChannelOne) {
  files_.AddFile("other.txt", "x\r\n");
  // Occupies channel 1 first, so the error can only come from ReadConfiguration asking for that
  // same channel.
  OpenTextFile(channels_, "other.txt", 1);
  EXPECT_EQ(Read("a\r\nb\r\nc\r\nNO\r\n", 1), kFileAlreadyOpen);
}

TEST_F(ConfigurationTest, AllFilesAreClosedAfterwards) {
  files_.AddFile("list.txt", "x\r\n");
  // Channel 4 is one ReadConfiguration does not use itself; finding it closed shows that all
  // channels are closed, not just channel 1.
  channels_.AttachText(4, files_.Open("list.txt", FileAccess::kRead).file);
  ASSERT_EQ(Read("a\r\nb\r\nc\\\r\nYES\r\n0800-1700\r\nrest\r\n", 1), 0);
  EXPECT_FALSE(channels_.IsOpen(1));
  EXPECT_FALSE(channels_.IsOpen(4));
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(ConfigurationTest, TellsEachLineAsItIsReadUpToAFailure) {
  ASSERT_EQ(Read("a\r\nb\r\nc\\\r\nYES\r\n0800-1700\r\n1.5%\r\n", 1), kTypeMismatch);
  const std::vector<std::pair<int, std::string>> told = {
      {1, "a"}, {2, "b"}, {3, "c\\"}, {4, "YES"}, {5, "0800-1700"}};
  EXPECT_EQ(seen_.lines, told);
}

// With one byte to a block, a read of anything after line 4 would meet the
// failing read placed there: the windows are read only in list mode with the
// switch on.
struct ByteReadCase {
  // Used as the name of the gtest case, so it must be unique within its table and free of blanks
  // and punctuation.
  const char* name;
  std::string switchLine;
  std::int16_t listMode;
  int error;
};

class ConfigurationByteReadsTest : public ::testing::TestWithParam<ByteReadCase> {};

TEST_P(ConfigurationByteReadsTest, LinesAfterLineFourAreReadOnlyForTheWindows) {
  const ByteReadCase& c = GetParam();
  const std::string head = "a\r\nb\r\nC:\\BBS\\\r\n" + c.switchLine + "\r\n";
  MemoryFileSystem files;
  files.AddFile("NODE1.CFG", head + "1300-1700\r\n");
  files.faults.push_back(testing::FileFault{testing::FileOperation::kRead, "NODE1.CFG",
                                            std::nullopt, FileError::kOther, 0,
                                            static_cast<int>(head.size())});
  testing::FakeClock clock;
  FileChannels channels(files, 1);
  SeenLines seen;
  int error = 0;
  Configuration result;
  try {
    result = ReadConfiguration(clock, channels, "NODE1.CFG", c.listMode, seen);
  } catch (const RunError& raised) {
    error = raised.number();
  }
  EXPECT_EQ(error, c.error);
  // After an error result still holds its defaults, and there is nothing to compare.
  if (c.error != 0) return;
  EXPECT_EQ(result.quietBlock, 0);
  EXPECT_EQ(result.nodePath, "C:\\BBS\\node.dat");
}

// ByteSource turns FileError::kOther into kPathFileAccessError, so that number in the last row
// proves that a window byte was asked for. The other rows lack list mode or a switch that folds to
// exactly "YES".
INSTANTIATE_TEST_SUITE_P(Table, ConfigurationByteReadsTest,
                         ::testing::Values(ByteReadCase{"SwitchMode", "YES", 0, 0},
                                           ByteReadCase{"QuietHoursOff", "NO", 1, 0},
                                           ByteReadCase{"QuietHoursOffByABlank", "YES ", 1, 0},
                                           ByteReadCase{"WindowsInListMode", "YES", 1,
                                                        kPathFileAccessError}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The table of files ----------------------------------------------------

struct ConfigCase {
  const char* name;
  std::string contents;
  std::int16_t listMode;
  int hour, minute;
  int error;  // 0: read succeeds with the values below
  std::string nodePath;
  std::string dropPath;
  bool quietHoursOn;
  std::int16_t quietBlock;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from ConfigurationTest.
class ConfigurationTableTest : public ConfigurationTest,
                               public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationTableTest, ReadsTheFile) {
  const ConfigCase& c = GetParam();
  clock_.reading.hour = c.hour;
  clock_.reading.minute = c.minute;
  ASSERT_EQ(Read(c.contents, c.listMode), c.error);
  // Rows with an error stop here, so their paths and quiet-hours values are fillers that are not
  // compared.
  if (c.error != 0) return;
  EXPECT_EQ(result_.nodePath, c.nodePath);
  EXPECT_EQ(result_.dropPath, c.dropPath);
  EXPECT_EQ(result_.quietHoursOn, c.quietHoursOn);
  EXPECT_EQ(result_.quietBlock, c.quietBlock);
  EXPECT_EQ(files_.OpenFiles(), 0);
}

const std::string kHead = "any text\r\nany text\r\nC:\\TRIBBS\\NODE1\\\r\n";
const std::string kNode = "C:\\TRIBBS\\NODE1\\node.dat";
const std::string kDrop = "C:\\TRIBBS\\NODE1\\tribbs.sys";

const ConfigCase kConfigCases[] = {
    {"Example", kHead + "YES\r\n2200-0700\r\n", 1, 14, 0, 0, kNode, kDrop, true, 0},
    {"ExampleAtNight", kHead + "YES\r\n2200-0700\r\n", 1, 23, 30, 0, kNode, kDrop, true, 1},
    {"WindowCoveringNow", kHead + "YES\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, true, 1},
    {"SwitchModeLeavesTheWindowsUnread", kHead + "YES\r\n1300-1700\r\n", 0, 14, 5, 0, kNode,
     kDrop, true, 0},
    {"LowerCaseYes", kHead + "yes\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, true, 1},
    {"MixedCaseYes", kHead + "Yes\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, true, 1},
    {"YesWithTrailingBlank", kHead + "YES \r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false,
     0},
    {"YesWithLeadingBlank", kHead + " YES\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false,
     0},
    {"YAlone", kHead + "Y\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false, 0},
    {"YesWithComment", kHead + "YES quiet\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false,
     0},
    {"YesWithTab", kHead + "YES\t\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false, 0},
    {"NulInsideTheSwitchIsDropped", kHead + std::string("YE\0S\r\n", 6) + "1300-1700\r\n", 1,
     14, 5, 0, kNode, kDrop, true, 1},
    {"EmptySwitchLine", kHead + "\r\n1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, false, 0},
    {"NoWithRubbishAfter", kHead + "NO\r\n1.5%\r\n&&&%%%\r\n", 1, 14, 5, 0, kNode, kDrop, false,
     0},
    {"SwitchModeWithRubbishWindow", kHead + "YES\r\n1.5%\r\n", 0, 14, 5, 0, kNode, kDrop, true,
     0},
    {"RubbishWindowInListMode", kHead + "YES\r\n1.5%\r\n", 1, 14, 5, kTypeMismatch, "", "", false,
     0},
    {"FourLinesWithoutFinalCrLf", kHead + "YES", 1, 14, 5, 0, kNode, kDrop, true, 0},
    {"ExactlyFourLinesWithYes", kHead + "YES\r\n", 1, 14, 5, 0, kNode, kDrop, true, 0},
    {"CtrlZAfterLineFour", kHead + "YES\r\n\x1A" "1300-1700\r\n", 1, 14, 5, 0, kNode, kDrop, true,
     0},
    {"LastDecidingWindowWins", kHead + "YES\r\n0800-1200\r\n1300-1700\r\n", 1, 10, 0, 0, kNode,
     kDrop, true, 0},
    {"NoSeparatorAfterTheDirectory", "a\r\nb\r\nC:\\TRIBBS\\NODE1\r\nNO\r\n", 1, 14, 5, 0,
     "C:\\TRIBBS\\NODE1node.dat", "C:\\TRIBBS\\NODE1tribbs.sys", false, 0},
    {"BlanksAtTheEndOfTheDirectoryStay", "a\r\nb\r\nC:\\BBS\\  \r\nNO\r\n", 1, 14, 5, 0,
     "C:\\BBS\\  node.dat", "C:\\BBS\\  tribbs.sys", false, 0},
    {"LeadingBlanksOfTheDirectoryStay", "a\r\nb\r\n  /srv/bbs/\r\nNO\r\n", 1, 14, 5, 0,
     "  /srv/bbs/node.dat", "  /srv/bbs/tribbs.sys", false, 0},
    {"DirectoryCaseIsKept", "a\r\nb\r\nc:\\Bbs\\Node1\\\r\nNO\r\n", 1, 14, 5, 0,
     "c:\\Bbs\\Node1\\node.dat", "c:\\Bbs\\Node1\\tribbs.sys", false, 0},
    {"EmptyDirectoryNamesTheCurrentOne", "a\r\nb\r\n\r\nNO\r\n", 0, 14, 5, 0, "node.dat",
     "tribbs.sys", false, 0},
    {"EmptyHeaderLines", "\r\n\r\n/bbs/\r\n\r\n", 1, 14, 5, 0, "/bbs/node.dat",
     "/bbs/tribbs.sys", false, 0},
    {"ThreeLines", "a\r\nb\r\nc\r\n", 1, 14, 5, kInputPastEndOfFile, "", "", false, 0},
    {"TwoLines", "a\r\nb\r\n", 0, 14, 5, kInputPastEndOfFile, "", "", false, 0},
    {"EmptyFile", "", 1, 14, 5, kInputPastEndOfFile, "", "", false, 0},
    {"LfLineEnds", "a\nb\nC:\\BBS\\\nYES\n2200-0700\n", 1, 14, 5, kInputPastEndOfFile, "", "",
     false, 0},
    {"CtrlZAfterLineTwo", "a\r\nb\r\n\x1A" "C:\\BBS\\\r\nYES\r\n", 1, 14, 5,
     kInputPastEndOfFile, "", "", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigurationTableTest, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Names that the open refuses -------------------------------------------

struct NameCase {
  const char* name;
  std::string configPath;
  int error;
};

class ConfigurationNameTest : public ConfigurationTest,
                              public ::testing::WithParamInterface<NameCase> {};

// The time is taken before the open, so one clock reading is expected even though no file is ever
// read.
TEST_P(ConfigurationNameTest, RefusedAfterTheClockIsRead) {
  const NameCase& c = GetParam();
  // NODE1.CFG exists, so NODE*.CFG would find a file if the wildcard were expanded; the error
  // shows that the name itself is refused.
  files_.AddFile("NODE1.CFG", "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(ReadNamed(c.configPath, 1), c.error);
  EXPECT_EQ(clock_.logSizeAtRead.size(), 1u);
}

// An empty name and a name of one tab give different errors, as do a missing file and a missing
// directory; the rows keep these pairs apart.
const NameCase kNameCases[] = {
    {"Missing", "NODE2.CFG", kFileNotFound},
    {"Wildcard", "NODE*.CFG", kBadFileName},
    {"Empty", "", kBadFileNameOrNumber},
    {"Tab", "\t", kBadFileName},
    {"MissingDirectory", "NOWHERE\\NODE1.CFG", kPathNotFound},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigurationNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
