#include "config/configuration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "console/screen.h"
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
    logSizeAtRead.push_back(files_.log.size());
    return reading;
  }
  ClockReading reading{1994, 3, 7, 14, 5, 9, 0};
  std::vector<std::size_t> logSizeAtRead;

 private:
  const MemoryFileSystem& files_;
};

std::string RowText(const Screen& screen, int row, int column, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(screen.At(row, column + static_cast<int>(i)).character));
  }
  return text;
}

class ConfigurationTest : public ::testing::Test {
 protected:
  // Reads NODE1.CFG holding `contents`; returns the error raised, or 0.
  int Read(const std::string& contents, std::int16_t listMode) {
    files_.AddFile("NODE1.CFG", contents);
    try {
      result_ = ReadConfiguration(screen_, clock_, channels_, "NODE1.CFG", listMode);
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  }

  MemoryFileSystem files_;
  OrderClock clock_{files_};
  Screen screen_;
  FileChannels channels_{files_};
  Configuration result_;
};

const std::string kReadingLine = "Reading configuration from node1.cfg";

TEST_F(ConfigurationTest, ReadingLineIsShownBeforeTheOpenFails) {
  try {
    ReadConfiguration(screen_, clock_, channels_, "NODE1.CFG", 1);
    FAIL() << "a missing file must raise";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kFileNotFound);
  }
  EXPECT_EQ(RowText(screen_, 17, 2, kReadingLine.size()), kReadingLine);
}

TEST_F(ConfigurationTest, ClockIsReadOnceBeforeTheOpen) {
  ASSERT_EQ(Read("a\r\nb\r\nC:\\BBS\\\r\nYES\r\n2200-0700\r\n", 1), 0);
  ASSERT_EQ(clock_.logSizeAtRead, std::vector<std::size_t>{0});
  EXPECT_EQ(files_.log.front(), "open NODE1.CFG r");
}

TEST_F(ConfigurationTest, OpensOnChannelOne) {
  files_.AddFile("other.txt", "x\r\n");
  OpenTextFile(channels_, "other.txt", 1);
  EXPECT_EQ(Read("a\r\nb\r\nc\r\nNO\r\n", 1), kFileAlreadyOpen);
}

TEST_F(ConfigurationTest, AllFilesAreClosedAfterwards) {
  files_.AddFile("list.txt", "x\r\n");
  channels_.AttachText(4, files_.Open("list.txt", FileAccess::kRead).file);
  ASSERT_EQ(Read("a\r\nb\r\nc\\\r\nYES\r\n0800-1700\r\nrest\r\n", 1), 0);
  EXPECT_FALSE(channels_.IsOpen(1));
  EXPECT_FALSE(channels_.IsOpen(4));
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(ConfigurationTest, ReadingLineShowsTheNameInLowerCase) {
  ASSERT_EQ(Read("a\r\nb\r\nc\r\nd\r\n", 0), 0);
  EXPECT_EQ(RowText(screen_, 17, 2, kReadingLine.size()), kReadingLine);
}

// With one byte to a block, a read of anything after line 4 would meet the
// failing read placed there.
class ConfigurationByteReadsTest : public ::testing::TestWithParam<std::tuple<std::string, int>> {
};

TEST_P(ConfigurationByteReadsTest, NothingAfterLineFourIsLookedAt) {
  const auto& [switchLine, listMode] = GetParam();
  const std::string head = "a\r\nb\r\nC:\\BBS\\\r\n" + switchLine + "\r\n";
  MemoryFileSystem files;
  files.AddFile("NODE1.CFG", head + "1300-1700\r\n");
  files.faults.push_back(testing::FileFault{testing::FileOperation::kRead, "NODE1.CFG",
                                            std::nullopt, FileError::kOther, 0,
                                            static_cast<int>(head.size())});
  testing::FakeClock clock;
  Screen screen;
  FileChannels channels(files, 1);
  const Configuration result =
      ReadConfiguration(screen, clock, channels, "NODE1.CFG", static_cast<std::int16_t>(listMode));
  EXPECT_EQ(result.quietBlock, 0);
  EXPECT_EQ(result.nodePath, "C:\\BBS\\node.dat");
}

INSTANTIATE_TEST_SUITE_P(Modes, ConfigurationByteReadsTest,
                         ::testing::Values(std::make_tuple("YES", 0), std::make_tuple("NO", 1),
                                           std::make_tuple("YES ", 1)));

TEST(ConfigurationByteReads, WindowsInListModeAreRead) {
  const std::string head = "a\r\nb\r\nC:\\BBS\\\r\nYES\r\n";
  MemoryFileSystem files;
  files.AddFile("NODE1.CFG", head + "1300-1700\r\n");
  files.faults.push_back(testing::FileFault{testing::FileOperation::kRead, "NODE1.CFG",
                                            std::nullopt, FileError::kOther, 0,
                                            static_cast<int>(head.size())});
  testing::FakeClock clock;
  Screen screen;
  FileChannels channels(files, 1);
  try {
    ReadConfiguration(screen, clock, channels, "NODE1.CFG", 1);
    FAIL() << "the window line must be read";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
  }
}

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

class ConfigurationTableTest : public ConfigurationTest,
                               public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationTableTest, ReadsTheFile) {
  const ConfigCase& c = GetParam();
  clock_.reading.hour = c.hour;
  clock_.reading.minute = c.minute;
  ASSERT_EQ(Read(c.contents, c.listMode), c.error);
  EXPECT_EQ(RowText(screen_, 17, 2, kReadingLine.size()), kReadingLine);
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

TEST_P(ConfigurationNameTest, RefusedAfterTheReadingLine) {
  const NameCase& c = GetParam();
  files_.AddFile("NODE1.CFG", "a\r\nb\r\nc\r\nd\r\n");
  int error = 0;
  try {
    ReadConfiguration(screen_, clock_, channels_, c.configPath, 1);
  } catch (const RunError& raised) {
    error = raised.number();
  }
  EXPECT_EQ(error, c.error);
  const std::string shown = "Reading configuration from ";
  EXPECT_EQ(RowText(screen_, 17, 2, shown.size()), shown);
  EXPECT_EQ(clock_.logSizeAtRead.size(), 1u);
}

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
