/*
 * Checks the quiet-hours code from the inside out: first the number made from the clock, then the
 * verdict on a single line, then a whole run through a file. Tables of cases drive parameterized
 * tests, with a fake clock and an in-memory file system as the host. The last group joins the
 * pieces: it opens the case's bytes on a channel, evaluates them with 5 as the first line number,
 * and folds a raised error into the same integer as the block.
 */
#include "config/quiet_hours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

using testing::FakeClock;
using testing::MemoryFileSystem;

// ---- The time value --------------------------------------------------------

struct TimeCase {
  const char* name;
  int hour, minute, second, hundredths;
  double value;
};

class CurrentTimeValueTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CurrentTimeValueTest, JoinsHoursAndMinutesOfTheTimeText) {
  const TimeCase& c = GetParam();
  FakeClock clock;
  clock.reading.hour = c.hour;
  clock.reading.minute = c.minute;
  clock.reading.second = c.second;
  clock.reading.hundredths = c.hundredths;
  EXPECT_EQ(CurrentTimeValue(clock), c.value);
  // One reading keeps hour and minute from the same instant; two could straddle a minute and join
  // parts of different times.
  EXPECT_EQ(clock.reads, 1);
}

const TimeCase kTimeCases[] = {
    {"Morning", 8, 5, 10, 0, 805},
    {"Afternoon", 14, 0, 0, 0, 1400},
    {"Midnight", 0, 0, 0, 0, 0},
    {"SevenPastMidnight", 0, 7, 0, 0, 7},
    {"SecondsRoundUpIntoTheNextHour", 8, 59, 59, 60, 900},
    {"SecondsRoundUpIntoTheNextMinute", 8, 4, 59, 50, 805},
    {"JustBeforeRoundingUp", 8, 59, 59, 49, 859},
    {"LastMinuteOfTheDay", 23, 59, 0, 0, 2359},
    {"LastHalfSecondOfTheDay", 23, 59, 59, 50, 2400},
    {"JustBeforeTheLastHalfSecond", 23, 59, 59, 49, 2359},
};

// GoogleTest takes the suffix of the test's name from this function, so the names within a table
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, CurrentTimeValueTest, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- One window line -------------------------------------------------------

constexpr int kNoEffect = -1;

struct WindowCase {
  const char* name;
  std::string line;
  double now;
  int decision;  // 1 block, 0 no block, kNoEffect
};

class WindowDecisionTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowDecisionTest, DecidesByStartAndEndText) {
  const WindowCase& c = GetParam();
  EXPECT_EQ(WindowDecision(c.line, c.now), c.decision) << "\"" << c.line << "\" at " << c.now;
}

// The colon cases cut "08:00-17:00" into "08:0" and "7:00", which count as 8 and 7: a window
// across midnight that leaves out the value 7. With two trailing blanks the end text is two zeros
// and two blanks, which counts as 0, so "0800-1700  " blocks from 800 to the end of the day. "no
// quiet hours" gives "no q" and "ours", which read as equal numbers and so decide nothing.
const WindowCase kWindowCases[] = {
    // Across midnight.
    {"NightAtItsStart", "2200-0700", 2200, 1},
    {"NightBeforeMidnight", "2200-0700", 2330, 1},
    {"NightJustBeforeItsEnd", "2200-0700", 659, 1},
    {"NightAtMidnight", "2200-0700", 0, 1},
    {"NightAtItsEnd", "2200-0700", 700, 0},
    {"NightJustBeforeItsStart", "2200-0700", 2159, 0},
    {"NightAtNoon", "2200-0700", 1200, 0},
    // Within one day.
    {"DayAtItsStart", "0800-1700", 800, 1},
    {"DayJustBeforeItsEnd", "0800-1700", 1659, 1},
    {"DayJustBeforeItsStart", "0800-1700", 759, 0},
    {"DayAtItsEnd", "0800-1700", 1700, 0},
    {"DayAtMidnight", "0800-1700", 0, 0},
    // Lines without effect.
    {"StartEqualsEnd", "0000-0000", 0, kNoEffect},
    {"StartEqualsEndAtNoon", "1200-1200", 1200, kNoEffect},
    {"EmptyLine", "", 1200, kNoEffect},
    {"ShortLine", "12", 12, kNoEffect},
    {"FourCharacters", "0800", 800, kNoEffect},
    {"ShortDashedLine", "8-17", 8, kNoEffect},
    {"Rubbish", "no quiet hours", 1200, kNoEffect},
    // What stands between the two texts does not matter.
    {"BlankBetween", "0800 1700", 800, 1},
    {"WordBetween", "0800 to 1700", 1659, 1},
    {"NothingBetween", "08001700", 1700, 0},
    {"NothingBetweenAtStart", "08001700", 800, 1},
    // Five to seven characters: the texts overlap.
    {"FiveCharactersBeforeStart", "12345", 1233, 0},
    {"FiveCharactersAtStart", "12345", 1234, 1},
    {"FiveCharactersBeforeEnd", "12345", 2344, 1},
    {"SevenCharactersAtStart", "0800170", 800, 1},  // start 800, end 170
    {"SevenCharactersBeforeEnd", "0800170", 169, 1},
    {"SevenCharactersAtEnd", "0800170", 170, 0},
    // Forms that read otherwise than they look.
    {"ColonsAtSevenPastMidnight", "08:00-17:00", 7, 0},
    {"ColonsAtMidnight", "08:00-17:00", 0, 1},
    {"ColonsAtSixPastMidnight", "08:00-17:00", 6, 1},
    {"ColonsAtEightPastMidnight", "08:00-17:00", 8, 1},
    {"ColonsAtNoon", "08:00-17:00", 1200, 1},
    {"TrailingBlanksEndAtMidnight", "0800-1700  ", 2359, 1},
    {"TrailingBlanksBeforeStart", "0800-1700  ", 759, 0},
    {"TrailingBlanksAtMidnight", "0800-1700  ", 0, 0},
    {"TrailingBlanksAtStart", "0800-1700  ", 800, 1},
    {"TrailingWordEndsAtMidnight", "0800-1700 weekdays", 2000, 1},
    {"TrailingWordBeforeStart", "0800-1700 weekdays", 700, 0},
    {"ThreeDigitStart", "800-1700", 800, 1},
    {"ThreeDigitStartBefore", "800-1700", 759, 0},
    {"ThreeDigitStartAtEnd", "800-1700", 1700, 0},
    // The last half second of the day.
    {"EndAt2400DoesNotCover2400", "2200-2400", 2400, 0},
    {"EndAt2400Covers2359", "2200-2400", 2359, 1},
    {"EndAtMidnightCovers2400", "2200-0000", 2400, 1},
    // Start and end are compared as real numbers, without rounding.
    {"FractionalStartNotYetReached", "0.5-0800", 0, 0},
    {"FractionalStartReached", "0.5-0800", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, WindowDecisionTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadWindowCase {
  const char* name;
  std::string line;
};

class BadWindowTest : public ::testing::TestWithParam<BadWindowCase> {};

TEST_P(BadWindowTest, TypeMarkThatDoesNotFitIsTypeMismatch) {
  try {
    WindowDecision(GetParam().line, 1200);
    FAIL() << "must raise";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kTypeMismatch);
  }
}

// The bad text has to fall inside the four characters that are read: "1.5%-1700" starts with
// "1.5%", and "0800-1E2%" ends with "1E2%".
const BadWindowCase kBadWindows[] = {
    {"InTheStart", "1.5%-1700"},
    {"InTheEnd", "0800-1.5%"},
    {"WholeShortLine", "1.5%"},
    {"ExponentWithPercent", "0800-1E2%"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadWindowTest, ::testing::ValuesIn(kBadWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The rest of the file --------------------------------------------------

struct FileCase {
  const char* name;
  std::string windows;  // the bytes after line 4
  double now;
  int block;  // or the error number raised, as a negative
};

class EvaluateQuietHoursTest : public ::testing::TestWithParam<FileCase> {};

// The line numbers told, from the first window line's on.
struct WindowNumbers final : WindowObserver {
  void Window(int lineNumber, std::string_view, int) override { numbers.push_back(lineNumber); }
  std::vector<int> numbers;
};

TEST_P(EvaluateQuietHoursTest, LastDecidingLineWins) {
  const FileCase& c = GetParam();
  MemoryFileSystem files;
  files.AddFile("q.cfg", c.windows);
  FileChannels channels(files, 3);
  OpenTextFile(channels, "q.cfg", 1);
  int got = 0;
  WindowNumbers told;
  try {
    got = EvaluateQuietHours(channels, 1, c.now, 5, told);
  } catch (const RunError& error) {
    // The minus sign keeps an error apart from the blocks 0 and 1, so one comparison covers both
    // outcomes.
    got = -error.number();
  }
  EXPECT_EQ(got, c.block);
  // A case that expects an error skips these checks, since reading broke off at the bad line.
  if (c.block >= 0) {
    EXPECT_TRUE(channels.IsOpen(1)) << "the channel stays open";
    EXPECT_TRUE(AtEndOfFile(channels, 1)) << "every remaining line is read";
    // Lines without effect are told and counted too, so in the empty-line case the numbers run 5,
    // 6, 7.
    for (std::size_t i = 0; i < told.numbers.size(); ++i) {
      EXPECT_EQ(told.numbers[i], 5 + static_cast<int>(i));
    }
  }
}

// At 1000, 0800-1200 blocks and 1300-1700 clears, so the order of the two shows which line
// decided. After Ctrl-Z the second window is not read, and the 1 from the first stands. With LF
// alone both windows form one line whose first four characters are 0800 and whose last four are
// 700 and the LF; that makes a window across midnight, which covers 1000.
const FileCase kFileCases[] = {
    {"NoWindowLines", "", 1400, 0},
    {"OneWindowCovering", "1300-1700\r\n", 1400, 1},
    {"OneWindowWithoutCrLf", "1300-1700", 1400, 1},
    {"LaterLineWithoutEffectKeepsTheBlock", "1300-1700\r\n0000-0000\r\n", 1400, 1},
    {"EmptyLineKeepsTheBlock", "1300-1700\r\n\r\n\r\n", 1400, 1},
    {"LastDecidingLineClearsTheBlock", "0800-1200\r\n1300-1700\r\n", 1000, 0},
    {"LastDecidingLineSetsTheBlock", "1300-1700\r\n0800-1200\r\n", 1000, 1},
    {"RubbishLineHasNoEffect", "0800-1200\r\nsee above\r\n", 1000, 1},
    {"CtrlZEndsTheWindows", "0800-1200\r\n\x1A" "1300-1700\r\n", 1000, 1},
    {"LfOnlyWindowsReadAsOneLine", "0800-1200\n1300-1700\n", 1000, 1},
    {"BadLineAfterGoodOnes", "0800-1200\r\n1.5%\r\n", 1000, -kTypeMismatch},
};

INSTANTIATE_TEST_SUITE_P(Table, EvaluateQuietHoursTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
