/*
 * Checks the output rules of the Screen model by writing to it and reading cells, cursor and bell
 * count back, with no terminal involved. Many tests start from LetteredScreen, where each row has
 * its own letter and old cells differ in colour from new ones, so a scrolled row, a stray write or
 * a wrong blank colour shows up. The first part covers the start state, clearing and colours, then
 * come the fit test with the pending wrap and scrolling, the control bytes met by Print, and last
 * WriteTeletype, which follows different rules for line feeds, wrapping, scrolling and colour.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodebell {
namespace {

// The 80 characters of a row.
std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    // These are the raw code-page-437 bytes of the cells, not their glyphs, and the colours are
    // left out. Tests that care about colour compare whole cells through At.
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  return text;
}

// A screen whose rows 1-25 are filled with a letter of their own ('A' for row
// 1 ... 'Y' for row 25) in colour 2 on 0, then colour 3 on 1 in force and the
// cursor at row 1, column 1.
Screen LetteredScreen() {
  Screen screen;
  screen.SetColour(2, 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.Locate(row, 1);
    // The 80 bytes leave the cursor at the pending wrap. The Locate of the next turn drops that
    // wrap before anything is printed, so no row scrolls away, not even at row 25.
    screen.Print(std::string(80, static_cast<char>('A' + row - 1)));
  }
  // From here on new cells and blanks get attribute 0x13, while the letters keep 0x02.
  screen.SetColour(3, 1);
  screen.Locate(1, 1);
  return screen;
}

// What RowText gives for an untouched row of LetteredScreen. After a scroll by one, a row is
// expected to equal Filled(row + 1).
std::string Filled(int row) { return std::string(80, static_cast<char>('A' + row - 1)); }

// The column may be 81, the pending wrap, as the model reports it and not as a terminal would show
// it.
void ExpectCursor(const Screen& screen, int row, int column) {
  EXPECT_EQ(screen.CursorRow(), row);
  EXPECT_EQ(screen.CursorColumn(), column);
}

TEST(Screen, StartsBlankInLightGreyWithTheCursorHome) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The outer parentheses keep the macro from taking the comma inside the braces as a
      // separator of its arguments.
      EXPECT_EQ(screen.At(row, column), (Cell{0x20, 0x07}));
    }
  }
  EXPECT_EQ(screen.CurrentAttribute(), 0x07);
  ExpectCursor(screen, 1, 1);
}

TEST(Screen, ClearBlanksEveryCellInTheCurrentColourAndGoesHome) {
  Screen screen = LetteredScreen();
  screen.Locate(12, 40);
  screen.ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // 0x13 is colour 3 on 1, in force since LetteredScreen. Row 25 is blanked too, unlike with a
      // form feed, which stops at row 24.
      ASSERT_EQ(screen.At(row, column), (Cell{0x20, 0x13})) << row << "," << column;
    }
  }
  ExpectCursor(screen, 1, 1);
}

TEST(Screen, SetColourRecoloursNothingAlreadyShown) {
  Screen screen = LetteredScreen();
  screen.SetColour(14, 0);
  // The colour is stored with each cell when it is written, so row 5 keeps 0x02 and only the x
  // printed afterwards gets 0x0E.
  EXPECT_EQ(screen.At(5, 5), (Cell{'E', 0x02}));
  screen.Print("x");
  EXPECT_EQ(screen.At(1, 1), (Cell{'x', 0x0E}));
}

TEST(ColourAttribute, LaysOutBlinkBackgroundAndForeground) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // For 20 on 0, 20 is at least 16 and sets 0x80, and its low four bits are 4, which gives 0x84.
  // For 9 on 3 the background moves up four bits to 0x30, and with 9 that is 0x39.
  const std::vector<Case> cases = {
      {7, 0, 0x07},  {1, 0, 0x01},  {11, 0, 0x0B}, {15, 0, 0x0F}, {0, 7, 0x70},
      {15, 7, 0x7F}, {16, 0, 0x80}, {20, 0, 0x84}, {31, 7, 0xFF}, {9, 3, 0x39},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourAttribute(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
  }
}

// ---- Fit test, pending wrap, line advance --------------------------------

struct FitCase {
  // Becomes part of the test's name through the lambda at the instantiation, so it must be unique
  // and consist of letters and digits.
  const char* name;
  int column;                 // where the cursor stands on row 10
  std::size_t length;         // bytes printed
  int firstRow, firstColumn;  // where the first byte lands
  // Where the cursor stands after the text; column 81 means that the last byte went into column
  // 80.
  int cursorRow, cursorColumn;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter, instead
// of dumping the bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, TextThatDoesNotFitTheRestOfItsRowStartsOnTheNext) {
  const FitCase& c = GetParam();
  Screen screen;
  // Locate clamps the column to 80, so the pending wrap can only be reached by writing a byte into
  // column 80.
  if (c.column == kPendingWrapColumn) {
    screen.Locate(10, 80);
    screen.Print("z");
  } else {
    screen.Locate(10, c.column);
  }
  std::string text;
  // The text starts with an a and runs through the alphabet, so the check below finds where its
  // first byte landed.
  for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  screen.Print(text);
  EXPECT_EQ(screen.At(c.firstRow, c.firstColumn).character, 'a');
  // A text moved to the next row has to move whole. For a start at the pending wrap the loop has
  // no turn, since column 80 rightly holds the z.
  if (c.firstRow == 11) {
    // Nothing of the text is left behind on row 10.
    for (int column = c.column; column <= kScreenColumns; ++column) {
      EXPECT_EQ(screen.At(10, column).character, 0x20) << column;
    }
  }
  ExpectCursor(screen, c.cursorRow, c.cursorColumn);
}

// The cells left are 81 minus the column. From column 29 that is 52: a text of 52 bytes ends at
// the pending wrap, while one of 53 starts on row 11 and leaves the cursor in column 54. From
// column 1, 200 bytes fill rows 10 and 11 and put 40 on row 12, so the cursor is in column 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(
        // From column 1 nothing is tested: an 81-byte text wraps after column 80.
        FitCase{"Column1Length80", 1, 80, 10, 1, 10, 81},
        FitCase{"Column1Length81", 1, 81, 10, 1, 11, 2},
        FitCase{"Column1Length200", 1, 200, 10, 1, 12, 41},
        // From column 2 there are 79 cells left.
        FitCase{"Column2Length79", 2, 79, 10, 2, 10, 81},
        FitCase{"Column2Length80", 2, 80, 11, 1, 11, 81},
        FitCase{"Column80Length1", 80, 1, 10, 80, 10, 81},
        FitCase{"Column80Length2", 80, 2, 11, 1, 11, 3},
        FitCase{"Column29Length52", 29, 52, 10, 29, 10, 81},
        FitCase{"Column29Length53", 29, 53, 11, 1, 11, 54},
        // At the pending wrap no cell is left.
        FitCase{"PendingWrapLength1", kPendingWrapColumn, 1, 11, 1, 11, 2},
        FitCase{"PendingWrapLength80", kPendingWrapColumn, 80, 11, 1, 11, 81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, EmptyTextWritesNothingAndLeavesTheCursorEvenAtThePendingWrap) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 80);
  screen.Print("z");
  // An empty text does not carry out the wrap that is due, although no cell is left on the row.
  // PrintLine("") does advance from the same place.
  screen.Print("");
  ExpectCursor(screen, 10, 81);
  EXPECT_EQ(RowText(screen, 11), Filled(11));
}

TEST(Screen, ByteIntoColumn80LeavesAPendingWrapUntilTheNextByte) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 1);
  screen.Print(std::string(80, 'x'));
  ExpectCursor(screen, 10, 81);
  EXPECT_EQ(RowText(screen, 11), Filled(11));  // the wrap has not happened yet
  // No cell is left in column 81, so even one byte fails the fit test and the line advance happens
  // now.
  screen.Print(std::string(1, 'y'));
  EXPECT_EQ(screen.At(11, 1), (Cell{'y', 0x13}));
  ExpectCursor(screen, 11, 2);
}

TEST(Screen, PrintLineOfEightyBytesMovesExactlyOneRowDown) {
  Screen screen = LetteredScreen();
  screen.Locate(3, 1);
  screen.PrintLine(std::string(80, 'x'));
  // The line advance goes straight from column 81 to the start of the next row. Carrying out the
  // pending wrap first would end on row 5 and leave an empty row after each full line.
  ExpectCursor(screen, 4, 1);
  EXPECT_EQ(RowText(screen, 4), Filled(4));
}

TEST(Screen, PrintLineFromThePendingWrapAdvancesOnce) {
  Screen screen = LetteredScreen();
  screen.Locate(3, 80);
  screen.Print("x");
  // The empty text writes nothing, so the one advance comes from PrintLine itself.
  screen.PrintLine("");
  ExpectCursor(screen, 4, 1);
}

TEST(Screen, SuccessivePrintsJoinWithNothingBetween) {
  Screen screen;
  screen.Locate(5, 10);
  screen.Print("ab");
  screen.Print("cd");
  // String positions count from 0, so column 10 is position 9.
  EXPECT_EQ(RowText(screen, 5).substr(9, 4), "abcd");
  ExpectCursor(screen, 5, 14);
}

TEST(Screen, LineAdvanceFromRow24ScrollsRows1To24AndKeepsRow25) {
  Screen screen = LetteredScreen();
  screen.Locate(24, 7);
  // Row 24 is the last row of the scroll window. The advance drops row 1, moves rows 2-24 up by
  // one and keeps the cursor on row 24.
  screen.PrintLine("");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(screen, row), Filled(row + 1)) << row;
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(screen.At(24, column), (Cell{0x20, 0x13}));  // blank in the current colour
    EXPECT_EQ(screen.At(25, column), (Cell{'Y', 0x02}));
  }
  ExpectCursor(screen, 24, 1);
}

TEST(Screen, LineAdvanceFromRow25ScrollsRows1To24AndNeverMovesOrBlanksRow25) {
  Screen screen = LetteredScreen();
  screen.Locate(25, 5);
  // The text itself still goes to row 25, columns 5 and 6. The advance after it scrolls the window
  // above and sets the cursor to row 24, so row 25 keeps what was written.
  screen.PrintLine("ab");
  EXPECT_EQ(RowText(screen, 25), Filled(25).replace(4, 2, "ab"));
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(screen, row), Filled(row + 1)) << row;
  EXPECT_EQ(RowText(screen, 24), std::string(80, ' '));
  ExpectCursor(screen, 24, 1);
}

TEST(Screen, WrapOnRow25ScrollsAndContinuesOnRow24) {
  Screen screen = LetteredScreen();
  screen.Locate(25, 79);
  screen.Print("ab");
  screen.Print("cd");  // no cell left: the fit test advances from row 25
  // The last four columns, 77-80: two letters of the old row and then the text, which the scroll
  // has not moved.
  EXPECT_EQ(RowText(screen, 25).substr(76), "YYab");
  EXPECT_EQ(RowText(screen, 24).substr(0, 2), "cd");
  EXPECT_EQ(RowText(screen, 23), Filled(24));
  ExpectCursor(screen, 24, 3);
}

TEST(Screen, LongTextScrollsAsOftenAsItNeeds) {
  Screen screen = LetteredScreen();
  screen.Locate(23, 1);
  // The third part wraps from row 24, which scrolls once and lifts the first two parts to rows 22
  // and 23. The last byte leaves a pending wrap, so no second scroll happens yet.
  screen.Print(std::string(80 * 3, 'x'));  // rows 23, 24, then 24 again after one scroll
  EXPECT_EQ(RowText(screen, 21), Filled(22));
  EXPECT_EQ(RowText(screen, 22), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 23), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 24), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 25), Filled(25));
  ExpectCursor(screen, 24, 81);
}

// ---- Control bytes ---------------------------------------------------------

TEST(ScreenControlBytes, BellSoundsAndWritesNothing) {
  Screen screen = LetteredScreen();
  screen.Locate(6, 10);
  // The literal is split because a hex escape takes as many hex digits as follow: \x07b would be
  // the single byte 0x7B.
  screen.Print(
      "a\x07"
      "b\x07\x07");
  // Columns 9-12 of row 6. The two letters stand side by side between the old F cells, so the bell
  // between them took no cell.
  EXPECT_EQ(RowText(screen, 6).substr(8, 4), "FabF");
  ExpectCursor(screen, 6, 12);
  EXPECT_EQ(screen.PendingBells(), 3);
  EXPECT_EQ(screen.TakeBells(), 3);
  EXPECT_EQ(screen.PendingBells(), 0);
}

struct TabCase {
  int column;  // where the tab is met on row 6; 81 is the pending wrap
  // The row and the first and last column, both included, that the tab blanks. This is row 6
  // except for the pending wrap, where the blanks start on row 7.
  int blankRow, firstBlank, lastBlank;
  int cursorRow, cursorColumn;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << "tab at column " << c.column; }

class TabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTest, WritesBlanksUpToTheNextStopAndAtLeastOne) {
  const TabCase& c = GetParam();
  Screen screen = LetteredScreen();
  // As in FitTest, a byte into column 80 is the way to reach the pending wrap.
  if (c.column == kPendingWrapColumn) {
    screen.Locate(6, 80);
    screen.Print("z");
  } else {
    screen.Locate(6, c.column);
  }
  screen.Print("\t");
  const std::string row = RowText(screen, c.blankRow);
  for (int column = 1; column <= kScreenColumns; ++column) {
    const bool blank = column >= c.firstBlank && column <= c.lastBlank;
    if (blank) {
      // A tab writes real blanks in the current colour and does not just move the cursor, so the
      // letters it passes are gone.
      EXPECT_EQ(screen.At(c.blankRow, column), (Cell{0x20, 0x13})) << column;
    } else if (!(c.column == kPendingWrapColumn && c.blankRow == 6 && column == 80)) {
      // Cells outside the range must still hold their letter.
      EXPECT_NE(screen.At(c.blankRow, column).character, 0x20) << column;
    }
  }
  ExpectCursor(screen, c.cursorRow, c.cursorColumn);
}

// The stops are columns 9, 17 and so on in steps of 8 up to 73, and 81 counts as one too. A tab at
// column 12 blanks 12-16 and ends at 17. At column 9, itself a stop, it writes first and tests
// afterwards, so it goes on to 17. At 73 it fills the row and ends at the pending wrap without
// going to the next row.
INSTANTIATE_TEST_SUITE_P(Cases, TabTest,
                         ::testing::Values(TabCase{1, 6, 1, 8, 6, 9}, TabCase{8, 6, 8, 8, 6, 9},
                                           TabCase{9, 6, 9, 16, 6, 17},
                                           TabCase{12, 6, 12, 16, 6, 17},
                                           TabCase{72, 6, 72, 72, 6, 73},
                                           TabCase{73, 6, 73, 80, 6, 81},
                                           TabCase{80, 6, 80, 80, 6, 81},
                                           // From the pending wrap the first blank wraps.
                                           TabCase{81, 7, 1, 8, 7, 9}));

TEST(ScreenControlBytes, TabInTheMiddleOfATextContinuesAtTheStop) {
  Screen screen;
  screen.Locate(18, 2);
  // The letters take columns 2-11, the tab blanks 12-16, and XYZ starts at the stop in column 17.
  screen.Print("ABCDEFGHIJ\tXYZ");
  EXPECT_EQ(RowText(screen, 18).substr(0, 20), " ABCDEFGHIJ     XYZ ");
  ExpectCursor(screen, 18, 20);
}

TEST(ScreenControlBytes, LineFeedAndCarriageReturnEachAdvanceOneLine) {
  // In Print both bytes do the same full line advance, so a CR followed by an LF would move two
  // rows. WriteTeletype treats them differently.
  for (const char byte : {'\n', '\r'}) {
    Screen screen = LetteredScreen();
    screen.Locate(6, 10);
    screen.Print(std::string("a") + byte + "b");
    EXPECT_EQ(screen.At(6, 10).character, 'a');
    EXPECT_EQ(screen.At(7, 1).character, 'b');
    ExpectCursor(screen, 7, 2);
    EXPECT_EQ(RowText(screen, 6).substr(10), Filled(6).substr(10));  // nothing else written

    // The same byte on row 24 scrolls the window instead of moving down to row 25.
    screen.Locate(24, 3);
    screen.Print(std::string(1, byte));
    EXPECT_EQ(RowText(screen, 24), std::string(80, ' '));
    EXPECT_EQ(RowText(screen, 25), Filled(25));
    ExpectCursor(screen, 24, 1);
  }
}

TEST(ScreenControlBytes, VerticalTabGoesHomeWithoutWriting) {
  Screen screen = LetteredScreen();
  screen.Locate(6, 10);
  // Split for the hex escape again: \x0Ba would be read as the single byte 0xBA.
  screen.Print(
      "\x0B"
      "a");
  EXPECT_EQ(screen.At(1, 1), (Cell{'a', 0x13}));
  EXPECT_EQ(RowText(screen, 6), Filled(6));
  ExpectCursor(screen, 1, 2);
}

TEST(ScreenControlBytes, FormFeedBlanksRows1To24OnlyAndGoesHome) {
  Screen screen = LetteredScreen();
  // Starts outside the scroll window to show that the cursor goes home from row 25 too, although
  // that row is not blanked.
  screen.Locate(25, 10);
  screen.Print("\x0C");
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(screen.At(row, column), (Cell{0x20, 0x13})) << row << "," << column;
    }
  }
  EXPECT_EQ(RowText(screen, 25), Filled(25));
  EXPECT_EQ(screen.At(25, 1).attribute, 0x02);
  ExpectCursor(screen, 1, 1);
}

struct MoveCase {
  const char* name;
  char byte;
  int row, column;  // start; column 81 is the pending wrap
  // Where the cursor must end up. It equals the start where the move is refused.
  int toRow, toColumn;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class CursorMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CursorMoveTest, MovesWithoutWritingOrScrolling) {
  const MoveCase& c = GetParam();
  Screen screen = LetteredScreen();
  if (c.column == kPendingWrapColumn) {
    // Within one text from column 1, so that no fit test comes between the
    // byte into column 80 and the move.
    screen.Locate(c.row, 1);
    // Writing the row's own letter leaves its text as it was, so the check of all rows below holds
    // for this start as well.
    screen.Print(Filled(c.row) + c.byte);
  } else {
    screen.Locate(c.row, c.column);
    screen.Print(std::string(1, c.byte));
  }
  ExpectCursor(screen, c.toRow, c.toColumn);
  // Compares the whole screen, because a move that wrote a blank or scrolled would change at least
  // one row.
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(RowText(screen, row), Filled(row)) << row;
}

// A move is worked out in full and refused as a whole if it would leave rows 1-24. Right from row
// 24, column 80 would reach row 25, so the cursor stays in column 80. On row 25 only targets on
// that row count, so up does nothing there. The pending wrap is taken as column 80 first: left
// gives 79, and up gives column 80 of the row above.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorMoveTest,
    ::testing::Values(MoveCase{"RightInsideARow", 0x1C, 5, 10, 5, 11},
                      MoveCase{"RightFromColumn80GoesToTheNextRow", 0x1C, 5, 80, 6, 1},
                      MoveCase{"RightFromThePendingWrapCountsAsColumn80", 0x1C, 5, 81, 6, 1},
                      MoveCase{"RightFromRow24Column80DoesNothing", 0x1C, 24, 80, 24, 80},
                      MoveCase{"RightOnRow25", 0x1C, 25, 10, 25, 11},
                      MoveCase{"RightFromRow25Column80DoesNothing", 0x1C, 25, 80, 25, 80},
                      MoveCase{"LeftInsideARow", 0x1D, 5, 10, 5, 9},
                      MoveCase{"LeftFromColumn1GoesToTheRowAbove", 0x1D, 5, 1, 4, 80},
                      MoveCase{"LeftFromRow1Column1DoesNothing", 0x1D, 1, 1, 1, 1},
                      MoveCase{"LeftOnRow25", 0x1D, 25, 10, 25, 9},
                      MoveCase{"LeftFromRow25Column1DoesNothing", 0x1D, 25, 1, 25, 1},
                      MoveCase{"LeftFromThePendingWrap", 0x1D, 5, 81, 5, 79},
                      MoveCase{"UpInsideTheWindow", 0x1E, 5, 10, 4, 10},
                      MoveCase{"UpFromRow24", 0x1E, 24, 10, 23, 10},
                      MoveCase{"UpFromRow1DoesNothing", 0x1E, 1, 10, 1, 10},
                      MoveCase{"UpFromRow25DoesNothing", 0x1E, 25, 10, 25, 10},
                      MoveCase{"UpFromThePendingWrap", 0x1E, 5, 81, 4, 80},
                      MoveCase{"DownInsideTheWindow", 0x1F, 5, 10, 6, 10},
                      MoveCase{"DownFromRow23", 0x1F, 23, 10, 24, 10},
                      MoveCase{"DownFromRow24DoesNothing", 0x1F, 24, 10, 24, 10},
                      MoveCase{"DownFromRow25DoesNothing", 0x1F, 25, 10, 25, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenControlBytes, UnmovedCursorAtThePendingWrapStaysThere) {
  Screen screen = LetteredScreen();
  screen.Locate(24, 1);
  screen.Print(Filled(24) + "\x1C\x1F");  // right and down from row 24 both do nothing
  // A refused move leaves the stored column alone, so the cursor is still in column 81 and not
  // pulled back to 80.
  ExpectCursor(screen, 24, 81);
  EXPECT_EQ(RowText(screen, 25), Filled(25));

  // A text that begins with a move meets the fit test first like any other.
  screen.Print("\x1D");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(screen, row), Filled(row + 1)) << row;
  // The one byte finds no cell left, so the window scrolls and the cursor goes to row 24, column
  // 1. Only then does the move left take it to column 80 of row 23.
  ExpectCursor(screen, 23, 80);
}

TEST(ScreenControlBytes, EveryOtherControlByteIsWrittenAsItsGlyph) {
  // Collects the control bytes that Print has no action for, NUL and ESC among them. The ten bytes
  // in the switch are skipped by the continue, which belongs to the loop.
  std::vector<std::uint8_t> glyphBytes;
  for (int byte = 0; byte < 0x20; ++byte) {
    switch (byte) {
      case 0x07:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x1C:
      case 0x1D:
      case 0x1E:
      case 0x1F: continue;
      default: glyphBytes.push_back(static_cast<std::uint8_t>(byte));
    }
  }
  glyphBytes.push_back(0x7F);
  glyphBytes.push_back(0xFF);
  Screen screen;
  screen.SetColour(12, 0);
  screen.Locate(9, 3);
  // Built from iterators because the first byte is NUL, at which a C string would end.
  screen.Print(std::string(glyphBytes.begin(), glyphBytes.end()));
  for (std::size_t i = 0; i < glyphBytes.size(); ++i) {
    // The cell keeps the byte itself; choosing a glyph for it is left to the presenter.
    EXPECT_EQ(screen.At(9, 3 + static_cast<int>(i)), (Cell{glyphBytes[i], 0x0C})) << i;
  }
  ExpectCursor(screen, 9, 3 + static_cast<int>(glyphBytes.size()));
  EXPECT_EQ(screen.PendingBells(), 0);
}

TEST(ScreenControlBytes, FitTestCountsControlBytesAsBytes) {
  // Two bytes at column 80: the bell and the letter need two cells by the
  // count, so the text starts on the next row.
  Screen screen;
  screen.Locate(4, 80);
  screen.Print(
      "\x07"
      "a");
  EXPECT_EQ(screen.At(5, 1).character, 'a');
  // The letter alone would have fitted here, but the advance comes before the first byte is
  // handled.
  EXPECT_EQ(screen.At(4, 80).character, 0x20);
}

// ---- The report written to standard output while it is the console ---------

TEST(ScreenTeletype, CarriageReturnGoesToColumn1AndLineFeedOneRowDown) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 30);
  // CR goes to column 1 of row 10 and LF to row 11, where ab is written. The second LF has no CR
  // before it and keeps column 3, so c lands there on row 12. In Print an LF would have gone to
  // column 1.
  screen.WriteTeletype("\r\nab\nc");
  EXPECT_EQ(RowText(screen, 11).substr(0, 3), "abK");
  EXPECT_EQ(screen.At(12, 3).character, 'c');
  ExpectCursor(screen, 12, 4);
}

TEST(ScreenTeletype, CharactersKeepTheColourOfTheCellsTheyReplace) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 1);
  screen.SetColour(12, 0);
  screen.Print("q");  // one cell in colour 12
  // Colour 5 is in force during the report but must not appear in any cell.
  screen.SetColour(5, 0);
  screen.Locate(10, 1);
  screen.WriteTeletype("xy");
  // The bytes replace the characters alone: x keeps the colour of the q before it, and y that of
  // the old letter.
  EXPECT_EQ(screen.At(10, 1), (Cell{'x', 0x0C}));
  EXPECT_EQ(screen.At(10, 2), (Cell{'y', 0x02}));
}

TEST(ScreenTeletype, ByteAfterColumn80GoesOnInColumn1OfTheNextRow) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 79);
  // There is no fit test here: two bytes fill the row and the third goes on below. Print would
  // have moved all three to row 11.
  screen.WriteTeletype("abc");
  EXPECT_EQ(RowText(screen, 10).substr(78), "ab");
  EXPECT_EQ(screen.At(11, 1).character, 'c');
  ExpectCursor(screen, 11, 2);
}

TEST(ScreenTeletype, CarriageReturnAtThePendingWrapStaysOnTheRow) {
  Screen screen = LetteredScreen();
  screen.Locate(10, 80);
  // The a leaves a pending wrap. CR ends it by going to column 1 of the same row, so the LF moves
  // down once and b lands on row 11, not 12.
  screen.WriteTeletype("a\r\nb");
  EXPECT_EQ(screen.At(11, 1).character, 'b');
  EXPECT_EQ(RowText(screen, 12), Filled(12));
}

TEST(ScreenTeletype, LineFeedOnRow24ReachesRow25WithoutScrolling) {
  Screen screen = LetteredScreen();
  screen.Locate(24, 5);
  // The scroll window of Print does not apply here. Row 25 is an ordinary next row, and the screen
  // scrolls only from there.
  screen.WriteTeletype("\r\nab");
  EXPECT_EQ(RowText(screen, 25).substr(0, 3), "abY");
  EXPECT_EQ(RowText(screen, 1), Filled(1));
  ExpectCursor(screen, 25, 3);
}

TEST(ScreenTeletype, LineFeedOnRow25ScrollsTheWholeScreen) {
  Screen screen = LetteredScreen();
  screen.Locate(25, 5);
  screen.WriteTeletype("\r\nab");
  // All 25 rows take part, so the letters of row 25 move to row 24, which no scroll by Print can
  // do.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowText(screen, row), Filled(row + 1)) << row;
  // The new bottom row is blank behind the text. ScrollUp gets the start attribute 0x07 for it,
  // not the current colour.
  EXPECT_EQ(RowText(screen, 25).substr(0, 3), "ab ");
  ExpectCursor(screen, 25, 3);
}

}  // namespace
}  // namespace nodebell
