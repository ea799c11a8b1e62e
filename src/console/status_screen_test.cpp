/*
 * Drives the status-screen operations against a real Screen and compares all 80 x 25 cells, the
 * cursor and the colour in force with values worked out by hand. Most tests follow one path: a
 * fake clock feeds Painted, a message writes over the result, and an expected Grid starts as the
 * painted screen and receives the same text through Put. Put works on absolute positions and knows
 * nothing of fit tests, wrapping or scrolling, so an error in the output rules cannot cancel
 * itself out in the expectation. The message cases are a table that one parameterized test body
 * runs.
 */
#include "console/status_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "console/screen.h"
#include "fakes/code_page_437_chart.h"
#include "fakes/fake_host.h"
#include "fakes/status_frame.h"

namespace nodebell {
namespace {

using testing::FakeClock;

using Grid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

// Rows and columns count from 1, as in Screen. The text must end by column 80: the array index is
// not checked and nothing wraps, so a case that expects a row change gives one entry for each row.
// A later call overwrites an earlier one, colour included.
void Put(Grid& grid, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    grid[row - 1][column - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
  }
}

// Compares every cell and names the first few that differ.
void ExpectGrid(const Screen& screen, const Grid& expected) {
  // Counts all differing cells, while the text output stops after ten, so a screen shifted by one
  // column does not flood the log.
  int differences = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& got = screen.At(row, column);
      const Cell& want = expected[row - 1][column - 1];
      // The order of the two conditions matters: the counter goes up only for a cell that differs,
      // and it still goes up after the tenth, which lets the check at the end give the full
      // number.
      if (got != want && ++differences <= 10) {
        ADD_FAILURE() << "row " << row << " column " << column << ": got byte "
                      << int(got.character) << " attribute " << int(got.attribute) << ", want byte "
                      << int(want.character) << " attribute " << int(want.attribute);
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// Column 81 is a possible value here: it is the pending wrap, which Screen reports as it stands
// and does not fold to 80.
void ExpectCursor(const Screen& screen, int row, int column) {
  EXPECT_EQ(screen.CursorRow(), row);
  EXPECT_EQ(screen.CursorColumn(), column);
}

// A row of the frame picture as the code-page-437 bytes the model holds.
std::string ExpectedFrameRow(int row) {
  // The picture is split into code points first, because a frame glyph can take several bytes in
  // the source but fills one cell. One byte for each glyph keeps string index and screen column in
  // step.
  std::string bytes;
  for (const char32_t glyph : testing::CodePoints(testing::kStatusFrame[row - 1])) {
    bytes.push_back(static_cast<char>(testing::Cp437ByteOf(glyph)));
  }
  return bytes;
}

// The painted screen for 7 March 1994 at the given time text.
Grid ExpectedPaintedScreen(std::string_view timeText) {
  // Layers go on from bottom to top: blanks, frame, then texts. The texts must come after the
  // frame, which would otherwise overwrite them with its own cells.
  Grid grid;
  // Light grey blanks are what clearing a new Screen leaves, as its starting attribute is 0x07.
  // Rows below the frame picture keep them.
  for (auto& row : grid) row.fill(Cell{0x20, 0x07});
  for (int row = 1; row <= testing::kFrameRows; ++row) {
    Put(grid, row, 1, ExpectedFrameRow(row), 0x01);
  }
  // The version macro is joined to the text as a neighbouring string literal, so the build has to
  // define it with its quotes. Attribute 0x0E is foreground 14 on background 0; the others read
  // the same way.
  Put(grid, 2, 60, "Nodebell ver " NODEBELL_VERSION, 0x0E);
  Put(grid, 15, 30, "Today is March 7,1994", 0x0F);
  Put(grid, 4, 33, "Tarnwick Software Co. brings you Nodebell", 0x0F);
  Put(grid, 5, 33, "A utility that will toggle your node's page", 0x0F);
  Put(grid, 6, 33, "bell from the command line of the program", 0x0F);
  Put(grid, 7, 33, "or based on who is logged on against a list", 0x0F);
  Put(grid, 8, 33, "you configure of who you want paging you.", 0x0F);
  Put(grid, 7, 2, "Current time is ", 0x09);
  // The label before it is 16 bytes long and covers columns 2-17, so the time takes columns 18-25.
  Put(grid, 7, 18, timeText, 0x0F);
  return grid;
}

// Gives each test its own freshly painted screen. The clock must hold the wanted reading before
// the call, since the date and the time are taken during painting.
Screen Painted(FakeClock& clock) {
  Screen screen;
  PaintStatusScreen(screen, clock);
  return screen;
}

// The cursor at row 8, column 1 is where a line advance after the time on row 7 leaves it.
// Attribute 0x0B is the colour 11 on 0 that painting promises to leave in force, and the bell
// count shows that no byte 0x07 was printed.
TEST(PaintStatusScreen, PaintsEveryCellOfTheStatusScreen) {
  FakeClock clock;  // 7 March 1994, 14:05:09.00
  const Screen screen = Painted(clock);
  ExpectGrid(screen, ExpectedPaintedScreen("14:05:09"));
  ExpectCursor(screen, 8, 1);
  EXPECT_EQ(screen.CurrentAttribute(), 0x0B);
  EXPECT_EQ(screen.PendingBells(), 0);
}

TEST(PaintStatusScreen, ReadsTheClockOnceForTheDateAndOnceForTheTime) {
  // A clock that passes midnight between the two readings: the date line keeps
  // the date of the first reading, the time line shows the second.
  class MidnightClock : public Clock {
   public:
    // The first call gives the old day and any later call the new one, so the order of the
    // readings shows in the texts and their number in the counter.
    ClockReading Read() override {
      ++reads;
      return reads == 1 ? ClockReading{1999, 12, 31, 23, 59, 59, 70}
                        : ClockReading{2000, 1, 1, 0, 0, 0, 10};
    }
    int reads = 0;
  } clock;
  Screen screen;
  PaintStatusScreen(screen, clock);
  EXPECT_EQ(clock.reads, 2);
  std::string dateLine;
  // The date text is 25 bytes long and ends in column 54. Column 55 is read too, to show that a
  // blank follows the year.
  for (int column = 30; column <= 55; ++column)
    dateLine.push_back(static_cast<char>(screen.At(15, column).character));
  EXPECT_EQ(dateLine, "Today is December 31,1999 ");
  std::string time;
  // The first reading, 23:59:59.70, would round to 24:00:00, so 00:00:00 can come only from the
  // second one.
  for (int column = 18; column <= 25; ++column)
    time.push_back(static_cast<char>(screen.At(7, column).character));
  EXPECT_EQ(time, "00:00:00");
}

// Rounding up at the end of the day changes the time text alone: the whole-grid comparison also
// holds the date line at March 7.
TEST(PaintStatusScreen, ShowsTheRoundedTimeOnRow7) {
  FakeClock clock;
  clock.reading = ClockReading{1994, 3, 7, 23, 59, 59, 60};
  const Screen screen = Painted(clock);
  ExpectGrid(screen, ExpectedPaintedScreen("24:00:00"));
}

struct TimeCase {
  int hour, minute, second, hundredths;
  const char* text;
};

TEST(TimeText, RoundsTheSecondsByTheHundredthsWithoutWrappingTheHour) {
  const std::vector<TimeCase> cases = {
      {14, 5, 9, 0, "14:05:09"},    {14, 5, 9, 49, "14:05:09"},   {14, 5, 9, 50, "14:05:10"},
      {14, 5, 9, 99, "14:05:10"},   {0, 0, 0, 0, "00:00:00"},     {0, 0, 0, 49, "00:00:00"},
      {9, 8, 59, 50, "09:09:00"},   {10, 59, 59, 50, "11:00:00"}, {10, 59, 59, 49, "10:59:59"},
      {23, 59, 59, 49, "23:59:59"}, {23, 59, 59, 50, "24:00:00"}, {23, 59, 59, 60, "24:00:00"},
      {23, 59, 58, 99, "23:59:59"}, {12, 30, 0, 0, "12:30:00"},
  };
  for (const TimeCase& c : cases) {
    ClockReading reading;
    reading.hour = c.hour;
    reading.minute = c.minute;
    reading.second = c.second;
    reading.hundredths = c.hundredths;
    EXPECT_EQ(TimeText(reading), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

// ---- Messages ---------------------------------------------------------------

const std::vector<std::string> kUsageLines = {
    "Usage:" + std::string(45, ' '),
    " Nodebell nodebell.cfg On  or Nodebell nodebell.cfg Off           ",
    " Where nodebell.cfg is your config file and 'On' is wether you want it on or",
    " 'Off'if you want it off",
    "             Or Nodebell nodebell.cfg",
    "  Use this if you want to check it against a list as to toggle your bell",
};

// Each line starts in column 2, where 79 cells are left. The longest has 76 bytes, so the fit test
// moves none of them, and the sixth ends on row 22 with the cursor going to row 23.
TEST(ShowUsageBlock, WritesTheSixUsageLinesOnRows17To22) {
  const std::vector<std::size_t> lengths = {51, 66, 76, 24, 37, 72};
  FakeClock clock;
  Screen screen = Painted(clock);
  ShowUsageBlock(screen);
  Grid expected = ExpectedPaintedScreen("14:05:09");
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
    // Checks the table itself before using it: trailing blanks are easy to lose in an edit, and
    // they count because they overwrite frame cells in colour 11. The first line, for example, is
    // 6 bytes of text and 45 blanks.
    ASSERT_EQ(kUsageLines[i].size(), lengths[i]);
    Put(expected, 17 + static_cast<int>(i), 2, kUsageLines[i], 0x0B);
  }
  ExpectGrid(screen, expected);
  ExpectCursor(screen, 23, 1);
}

// One message on the painted screen: the texts it must leave, where the
// cursor must stand and which colour is in force afterwards.
struct MessageCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<void(Screen&)> show;
  // Applied in order over the painted screen, so a later entry may cover part of an earlier one.
  // An empty list states that the operation writes no cell.
  std::vector<std::tuple<int, int, std::string>> texts;  // row, column, text in colour 11
  int cursorRow, cursorColumn;
  std::uint8_t attribute = 0x0B;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of MessageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, WritesItsTextExactlyAndNothingElse) {
  const MessageCase& c = GetParam();
  FakeClock clock;
  Screen screen = Painted(clock);
  screen.SetColour(3, 0);  // whatever a message finds in force, it sets its own
  // The cursor is put in the middle of the screen for the same reason as the colour: a message
  // that relied on the position left by painting would write here and fail the grid comparison.
  screen.Locate(12, 40);
  c.show(screen);
  Grid expected = ExpectedPaintedScreen("14:05:09");
  for (const auto& [row, column, text] : c.texts) Put(expected, row, column, text, 0x0B);
  ExpectGrid(screen, expected);
  ExpectCursor(screen, c.cursorRow, c.cursorColumn);
  EXPECT_EQ(screen.CurrentAttribute(), c.attribute);
}

const std::string k18Blanks(18, ' ');

// Runs through the alphabet and starts again after 26 letters, so a text cut or shifted by one
// cell shows up, which a row of equal letters would hide. Name(28) ends in "ZAB". Pass 'A' or 'a'
// as `first` to stay within the letters.
std::string Name(std::size_t length, char first = 'A') {
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>(first + i % 26));
  return name;
}

// Folds A to Z by hand, with no locale involved, so code-page-437 letters such as 0x8E and 0x99
// keep their bytes. They fail the range test whether char is signed or not.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// Name lengths sit on both sides of each fit limit, where the cells left are 81 minus the cursor
// column. A found name of 43 bytes from column 2 leaves the cursor in column 45, and the 36 bytes
// that follow just fit; with 44 bytes only 35 cells are left and they start the next row. The
// not-found text has 39 bytes, so its limit is 40. The tab in column 12 writes blanks up to column
// 16, because column 17 is the next tab stop.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTest,
    ::testing::Values(
        MessageCase{"ReadingLine",
                    [](Screen& s) { ShowReadingLine(s, "NODE1.CFG"); },
                    {{17, 2, "Reading configuration from node1.cfg" + k18Blanks}},
                    18, 1},
        MessageCase{"ReadingLineFoldsOnlyAToZ",
                    [](Screen& s) { ShowReadingLine(s, "C:\\BBS\\\x8E\x99X[Z]@.CFG"); },
                    {{17, 2, "Reading configuration from c:\\bbs\\\x8E\x99x[z]@.cfg" + k18Blanks}},
                    18, 1},
        MessageCase{"ReadingLineWithAnEmptyName",
                    [](Screen& s) { ShowReadingLine(s, ""); },
                    {{17, 2, "Reading configuration from " + k18Blanks}},
                    18, 1},
        // 34 bytes: the last blank falls into column 80, over the border.
        MessageCase{"ReadingLineName34",
                    [](Screen& s) { ShowReadingLine(s, Name(34)); },
                    {{17, 2, "Reading configuration from " + Lower(Name(34)) + k18Blanks}},
                    18, 1},
        // 35 to 52 bytes: the blanks go to row 18, columns 1-18.
        MessageCase{"ReadingLineName35",
                    [](Screen& s) { ShowReadingLine(s, Name(35)); },
                    {{17, 2, "Reading configuration from " + Lower(Name(35))}, {18, 1, k18Blanks}},
                    19, 1},
        MessageCase{"ReadingLineName52",
                    [](Screen& s) { ShowReadingLine(s, Name(52)); },
                    {{17, 2, "Reading configuration from " + Lower(Name(52))}, {18, 1, k18Blanks}},
                    19, 1},
        // 53 bytes and more: the name itself starts on row 18, column 1.
        MessageCase{"ReadingLineName53",
                    [](Screen& s) { ShowReadingLine(s, Name(53)); },
                    {{17, 2, "Reading configuration from "}, {18, 1, Lower(Name(53)) + k18Blanks}},
                    19, 1},
        MessageCase{"QuietHoursLine", [](Screen& s) { ShowQuietHoursLine(s); },
                    {{18, 2, "Not turning on or off the Bell because of hours specified"}},
                    19, 1},
        MessageCase{"FoundLine", [](Screen& s) { ShowFoundLine(s, "John Doe"); },
                    {{18, 2, "John Doe has been found in the ringlist.txt "}},
                    19, 1},
        MessageCase{"FoundLineEmptyName", [](Screen& s) { ShowFoundLine(s, ""); },
                    {{18, 2, " has been found in the ringlist.txt "}},
                    19, 1},
        MessageCase{"FoundLineName43", [](Screen& s) { ShowFoundLine(s, Name(43)); },
                    {{18, 2, Name(43) + " has been found in the ringlist.txt "}},
                    19, 1},
        MessageCase{"FoundLineName44", [](Screen& s) { ShowFoundLine(s, Name(44)); },
                    {{18, 2, Name(44)}, {19, 1, " has been found in the ringlist.txt "}},
                    20, 1},
        MessageCase{"FoundLineName79", [](Screen& s) { ShowFoundLine(s, Name(79)); },
                    {{18, 2, Name(79)}, {19, 1, " has been found in the ringlist.txt "}},
                    20, 1},
        MessageCase{"FoundLineName80", [](Screen& s) { ShowFoundLine(s, Name(80)); },
                    {{19, 1, Name(80)}, {20, 1, " has been found in the ringlist.txt "}},
                    21, 1},
        MessageCase{"NotFoundLine", [](Screen& s) { ShowNotFoundLine(s, "John Doe"); },
                    {{18, 2, "John Doe has NOT been found in the ringlist.txt"}},
                    19, 1},
        MessageCase{"NotFoundLineName40", [](Screen& s) { ShowNotFoundLine(s, Name(40)); },
                    {{18, 2, Name(40) + " has NOT been found in the ringlist.txt"}},
                    19, 1},
        MessageCase{"NotFoundLineName41", [](Screen& s) { ShowNotFoundLine(s, Name(41)); },
                    {{18, 2, Name(41)}, {19, 1, " has NOT been found in the ringlist.txt"}},
                    20, 1},
        MessageCase{"NotFoundLineName80", [](Screen& s) { ShowNotFoundLine(s, Name(80)); },
                    {{19, 1, Name(80)}, {20, 1, " has NOT been found in the ringlist.txt"}},
                    21, 1},
        MessageCase{"TabInCallerNameAtColumn12",
                    [](Screen& s) { ShowFoundLine(s, "ABCDEFGHIJ\tXYZ"); },
                    {{18, 2, "ABCDEFGHIJ     XYZ has been found in the ringlist.txt "}},
                    19, 1},
        MessageCase{"BellOnLine", [](Screen& s) { ShowBellOnLine(s); },
                    {{19, 2, "and the bell has been turned ON"}},
                    20, 1},
        MessageCase{"BellOffLine", [](Screen& s) { ShowBellOffLine(s); },
                    {{19, 2, "and the bell has been turned OFF"}},
                    20, 1},
        MessageCase{"FoundThenBellOnOverLongName",
                    [](Screen& s) {
                      // The 44-byte name pushes the rest of the sentence to row 19, the row on
                      // which the bell line then writes columns 2-32. Columns 33-36 keep the "txt
                      // " of the first text.
                      ShowFoundLine(s, Name(44));
                      ShowBellOnLine(s);
                    },
                    // Column 1 keeps the blank that began the text, and what the
                    // bell line does not cover stays.
                    {{18, 2, Name(44)},
                     {19, 1, " has been found in the ringlist.txt "},
                     {19, 2, "and the bell has been turned ON"}},
                    20, 1},
        MessageCase{"SwitchLine",
                    [](Screen& s) { ShowSwitchLine(s, "ON", "C:\\BBS\\NODE1\\node.dat"); },
                    {{18, 2, "Toggling Page Bell ON in the file C:\\BBS\\NODE1\\node.dat"}},
                    19, 1},
        MessageCase{"SwitchLineKeepsLetterCase",
                    [](Screen& s) { ShowSwitchLine(s, "oFf", "nodes/Node1/node.dat"); },
                    {{18, 2, "Toggling Page Bell oFf in the file nodes/Node1/node.dat"}},
                    19, 1},
        // Each piece meets the fit test on its own: the path of 30 bytes no
        // longer fits behind column 51 and starts row 19.
        MessageCase{"SwitchLinePathOnNextRow",
                    [](Screen& s) { ShowSwitchLine(s, Name(18), Name(30, 'a')); },
                    {{18, 2, "Toggling Page Bell " + Name(18) + " in the file "},
                     {19, 1, Name(30, 'a')}},
                    20, 1},
        // A word longer than 80 bytes starts on the next row and wraps after
        // column 80.
        MessageCase{"SwitchLineLongWordWraps",
                    [](Screen& s) { ShowSwitchLine(s, Name(100), "x"); },
                    {{18, 2, "Toggling Page Bell "},
                     {19, 1, Name(80)},
                     {20, 1, Name(100).substr(80) + " in the file x"}},
                    21, 1},
        MessageCase{"StopPosition", [](Screen& s) { SetStopPosition(s); }, {}, 20, 2, 0x84}),
    [](const auto& info) { return std::string(info.param.name); });

// Plays the messages of a quiet-hours stop in sequence on one screen, to show that they do not
// disturb each other's rows and that the last step only moves the cursor and sets the colour.
TEST(Messages, ReadingLineThenQuietHoursThenStopLeaveTheCursorAtRow20Column2) {
  FakeClock clock;
  Screen screen = Painted(clock);
  ShowReadingLine(screen, "NODE1.CFG");
  screen.Locate(18, 2);
  ShowQuietHoursLine(screen);
  SetStopPosition(screen);
  Grid expected = ExpectedPaintedScreen("14:05:09");
  Put(expected, 17, 2, "Reading configuration from node1.cfg" + k18Blanks, 0x0B);
  Put(expected, 18, 2, "Not turning on or off the Bell because of hours specified", 0x0B);
  ExpectGrid(screen, expected);
  ExpectCursor(screen, 20, 2);
  // 0x84 is the blink bit 0x80 plus foreground 4, which ColourAttribute makes from colour 20: 20
  // is at least 16, and 20 & 0x0F is 4.
  EXPECT_EQ(screen.CurrentAttribute(), 0x84);
}

// After a 35-byte name the cursor is in column 64 with 17 cells left, so the 18 closing blanks go
// to row 18 and cover its border in column 1. The next message starts in column 2 and does not
// restore it.
TEST(Messages, ReadingLineOfA35ByteNameIsOverwrittenFromColumn2ByTheNextMessage) {
  FakeClock clock;
  Screen screen = Painted(clock);
  ShowReadingLine(screen, Name(35));
  ShowFoundLine(screen, "X");
  EXPECT_EQ(screen.At(18, 1), (Cell{0x20, 0x0B}));  // the border stays replaced
  EXPECT_EQ(screen.At(18, 2), (Cell{'X', 0x0B}));
}

}  // namespace
}  // namespace nodebell
