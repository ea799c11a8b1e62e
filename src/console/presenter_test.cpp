/*
 * Checks the presenter, and the console that uses it, against a fake terminal, process and clock.
 * Frames of escape sequences are mostly fed to a FrameReader and compared cell by cell with the
 * model, so the tests judge what a terminal would show; exact bytes are compared where their order
 * counts. Expected glyphs come from a separate chart. The console tests look at which fake
 * received output, in which form and with how many bells.
 */
#include "console/presenter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/status_screen.h"
#include "fakes/code_page_437_chart.h"
#include "fakes/fake_host.h"
#include "fakes/frame_reader.h"

namespace nodebell {
namespace {

using testing::FakeClock;
using testing::FakeProcess;
using testing::FakeTerminal;
using testing::FrameReader;

using testing::Utf8;

// The expected values come from the test chart rather than the table under test, so a wrong entry
// in that table cannot confirm itself.
char32_t CodePoint(int byte) { return testing::Cp437CodePointOf(byte); }

TEST(Cp437Glyph, EveryByteHasItsCodePage437Glyph) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(byte)), Utf8(CodePoint(byte)))
        << "byte " << byte;
  }
}

TEST(Cp437CodePoint, EveryByteHasItsCodePage437CodePoint) {
  for (int byte = 0; byte < 256; ++byte) {
    // The char16_t result is widened so that both sides of the comparison have the chart's type.
    EXPECT_EQ(static_cast<char32_t>(Cp437CodePoint(static_cast<std::uint8_t>(byte))),
              CodePoint(byte))
        << "byte " << byte;
  }
}

TEST(Cp437Glyph, ControlRangeAndDeleteShowSymbolsNeverThemselves) {
  EXPECT_EQ(Cp437Glyph(0x00), " ");
  EXPECT_EQ(Cp437Glyph(0x20), " ");
  EXPECT_EQ(Cp437Glyph(0x01), "\u263A");
  EXPECT_EQ(Cp437Glyph(0x1B), "\u2190");
  EXPECT_EQ(Cp437Glyph(0x7F), "\u2302");
  EXPECT_EQ(Cp437Glyph(0xFF), "\u00A0");
  for (int byte = 0; byte < 256; ++byte) {
    for (const char c : Cp437Glyph(static_cast<std::uint8_t>(byte))) {
      // The cast is needed where char is signed: a UTF-8 lead byte such as 0xE2 would otherwise be
      // negative and fail the lower bound.
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "byte " << byte;
      EXPECT_NE(static_cast<unsigned char>(c), 0x7F) << "byte " << byte;
    }
  }
}

// ---- Colours -----------------------------------------------------------------

// The SGR parameters of a sequence ESC [ ... m.
std::vector<int> SgrParameters(const std::string& sgr) {
  EXPECT_EQ(sgr.substr(0, 2), "\x1B[");
  EXPECT_EQ(sgr.back(), 'm');
  std::vector<int> params;
  int value = 0;
  // The loop starts after ESC [ and stops before the final m, so ESC[0;5;93;45m gives 0, 5, 93 and
  // 45.
  for (std::size_t i = 2; i + 1 < sgr.size(); ++i) {
    if (sgr[i] == ';') {
      params.push_back(value);
      value = 0;
    } else {
      value = value * 10 + (sgr[i] - '0');
    }
  }
  // No semicolon follows the last parameter, so it is still held in value here.
  params.push_back(value);
  return params;
}

TEST(SgrFor, MapsIbmColoursToAnsiWithTheBackgroundAlwaysExplicit) {
  // Both tables are written out by IBM colour number instead of being computed, which keeps them
  // independent of the reordering in SgrFor: colour 1, blue, is 34 and colour 4, red, is 31.
  const int foregroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int backgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  // The 32 foregrounds and 8 backgrounds make 256 pairs; foregrounds 16 to 31 are colours 0 to 15
  // with blink.
  for (int foreground = 0; foreground < 32; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const std::vector<int> params =
          SgrParameters(SgrFor(ColourAttribute(foreground, background)));
      std::vector<int> expected = {0};
      // Blink has to come after the reset, which would cancel it, so the order of the parameters
      // is checked too.
      if (foreground >= 16) expected.push_back(5);
      expected.push_back(foregroundSgr[foreground % 16]);
      expected.push_back(backgroundSgr[background]);
      EXPECT_EQ(params, expected) << foreground << " on " << background;
      for (const int p : params) EXPECT_NE(p, 1) << "no bold for bright colours";
    }
  }
}

// ---- Frames ------------------------------------------------------------------

Screen PaintedScreen() {
  // The fake clock gives the painted screen a fixed time, so tests can compare its text literally.
  FakeClock clock;
  Screen screen;
  PaintStatusScreen(screen, clock);
  return screen;
}

// Reads a frame back and compares every cell, its glyph and colour, with the
// model.
void ExpectShowsModel(const FrameReader& reader, const Screen& screen) {
  // The streamed front() is evaluated only when the check fails, and then the list has an entry to
  // show.
  EXPECT_TRUE(reader.problems.empty()) << reader.problems.front();
  int differences = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const testing::ShownCell& shown = reader.At(row, column);
      // The attribute byte is taken apart here as SgrFor does it: bits 0 to 3 foreground, bits 4
      // to 6 background, bit 7 blink.
      const bool same = shown.glyph == Cp437Glyph(cell.character) &&
                        shown.foreground == (cell.attribute & 0x0F) &&
                        shown.background == ((cell.attribute >> 4) & 0x07) &&
                        shown.blink == ((cell.attribute & 0x80) != 0);
      // Five differing cells at most are described, but the count goes on, so the check after the
      // loops reports the full number.
      if (!same && ++differences <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << " shows '" << shown.glyph << "' "
                      << shown.foreground << " on " << shown.background;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(PresentScreen, ShowsEveryCellOfThePaintedScreenWithItsColour) {
  const Screen screen = PaintedScreen();
  FrameReader reader;
  reader.Feed(PresentScreen(screen, 0, false));
  ExpectShowsModel(reader, screen);
  // Painting leaves the model's cursor at row 8, column 1, and the frame must put it back there
  // after drawing through to row 25.
  EXPECT_EQ(reader.row, 8);
  EXPECT_EQ(reader.column, 1);
  EXPECT_TRUE(reader.cursorVisible);
  EXPECT_EQ(reader.bells, 0);
  // Spot checks against the glyphs a person sees.
  EXPECT_EQ(reader.At(1, 1).glyph, "\u2554");
  EXPECT_EQ(reader.At(3, 32).glyph, "\u2566");
  EXPECT_EQ(reader.At(23, 80).glyph, "\u255D");
  EXPECT_EQ(reader.At(1, 1).foreground, 1);
  EXPECT_EQ(reader.At(2, 60).foreground, 14);
  EXPECT_EQ(reader.At(25, 80).foreground, 7);
  EXPECT_EQ(reader.At(25, 80).background, 0);
}

TEST(PresentScreen, BlinkingColourAndBackgroundsComeThrough) {
  Screen screen;
  // Foreground 20 is 16 + 4: red with blink.
  screen.SetColour(20, 0);
  screen.Locate(20, 2);
  screen.Print("a");
  screen.SetColour(14, 1);
  screen.Print("b");
  FrameReader reader;
  reader.Feed(PresentScreen(screen, 0, false));
  ExpectShowsModel(reader, screen);
  EXPECT_TRUE(reader.At(20, 2).blink);
  EXPECT_EQ(reader.At(20, 2).foreground, 4);
  EXPECT_FALSE(reader.At(20, 3).blink);  // the blink is reset with the next colour
  EXPECT_EQ(reader.At(20, 3).background, 1);
}

TEST(PresentScreen, CursorAtThePendingWrapIsShownInColumn80) {
  Screen screen;
  screen.Locate(7, 75);
  // The six characters fill columns 75 to 80, and the cursor then waits in column 81, which no
  // terminal of 80 columns has.
  screen.Print("abcdef");
  ASSERT_EQ(screen.CursorColumn(), kPendingWrapColumn);
  FrameReader reader;
  reader.Feed(PresentScreen(screen, 0, true));
  EXPECT_EQ(reader.row, 7);
  EXPECT_EQ(reader.column, 80);
}

TEST(PresentScreen, FinalFrameEndsWithTheColourResetAndTheCursorShown) {
  const Screen screen = PaintedScreen();
  const std::string frame = PresentScreen(screen, 0, true);
  // The order is fixed: the colour reset follows the last cell, then the cursor is placed, and it
  // is shown only once it stands there.
  const std::string tail = "\x1B[0m\x1B[8;1H\x1B[?25h";
  ASSERT_GE(frame.size(), tail.size());
  EXPECT_EQ(frame.substr(frame.size() - tail.size()), tail);
  FrameReader reader;
  reader.Feed(frame);
  ExpectShowsModel(reader, screen);
  EXPECT_EQ(reader.foreground, -1);  // left reset for the shell
  EXPECT_FALSE(reader.blink);
  EXPECT_TRUE(reader.cursorVisible);
}

TEST(PresentScreen, AClearingFrameClearsBeforeItDrawsAnyCell) {
  const Screen screen = PaintedScreen();
  const std::string frame = PresentScreen(screen, 0, false, true);
  // Hiding the cursor takes six bytes and clearing four, so the two fill the first ten. With no
  // bells rung, nothing comes before them.
  EXPECT_EQ(frame.substr(0, 10), "\x1B[?25l\x1B[2J");
  // A second clear further on would wipe cells already drawn.
  EXPECT_EQ(frame.find("\x1B[2J", 10), std::string::npos);
  // Without the last argument, clear is false and the sequence must be absent.
  EXPECT_EQ(PresentScreen(screen, 0, false).find("\x1B[2J"), std::string::npos);
  FrameReader reader;
  reader.Feed(frame);
  ExpectShowsModel(reader, screen);
}

TEST(PresentScreen, SendsOneBelForEveryBellRung) {
  Screen screen;
  screen.Print("\x07\x07");
  const std::string frame = PresentScreen(screen, screen.TakeBells(), false);
  FrameReader reader;
  reader.Feed(frame);
  EXPECT_EQ(reader.bells, 2);
  // The bells lead the frame, ahead of the sequence that hides the cursor.
  EXPECT_EQ(frame.substr(0, 2), "\x07\x07");
  ExpectShowsModel(reader, screen);
}

TEST(PresentScreen, EveryByteOfACallerNameReachesTheTerminalOnlyAsAGlyphOrAnOperation) {
  // The name holds each byte value once, control bytes included, so it contains one BEL and one
  // raw ESC.
  std::string name;
  for (int byte = 0; byte < 256; ++byte) name.push_back(static_cast<char>(byte));
  Screen screen = PaintedScreen();
  ShowFoundLine(screen, name);
  // PendingBells leaves the count in place; TakeBells below still has to find it for the frame.
  const int bells = screen.PendingBells();
  EXPECT_EQ(bells, 1);
  const std::string frame = PresentScreen(screen, screen.TakeBells(), true);
  int bellsSent = 0;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const auto byte = static_cast<unsigned char>(frame[i]);
    if (byte == 0x07) {
      ++bellsSent;
    } else if (byte < 0x20 || byte == 0x7F) {
      // The bytes of multi-byte glyphs are 0x80 or above and do not come here. An ESC is accepted
      // only when a bracket follows, as in the presenter's own sequences; the ESC in the name must
      // have become an arrow glyph.
      ASSERT_EQ(byte, 0x1B) << "raw byte " << int(byte) << " at " << i;
      ASSERT_LT(i + 1, frame.size());
      EXPECT_EQ(frame[i + 1], '[') << "at " << i;
    }
  }
  // Equal counts show that no BEL slipped through as text beside the one that was rung.
  EXPECT_EQ(bellsSent, bells);
  FrameReader reader;
  reader.Feed(frame);
  ExpectShowsModel(reader, screen);
}

TEST(PresentScreen, UsesOnlyTheSequencesOfTheContract) {
  Screen screen = PaintedScreen();
  ShowUsageBlock(screen);
  SetStopPosition(screen);
  // The final form is used so that the closing SGR 0 is examined as well.
  const std::string frame = PresentScreen(screen, 0, true);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] != '\x1B') continue;
    // Scanning begins after ESC [ and passes over digits, semicolons and the question mark, so j
    // comes to rest on the letter that names the sequence.
    std::size_t j = i + 2;
    while (j < frame.size() && (std::isdigit(static_cast<unsigned char>(frame[j])) ||
                                frame[j] == ';' || frame[j] == '?')) {
      ++j;
    }
    ASSERT_LT(j, frame.size());
    const std::string sequence = frame.substr(i, j - i + 1);
    const char final = frame[j];
    if (final == 'm') {
      for (const int p : SgrParameters(sequence)) {
        // Parameter 1, bold, is not in the list: bright foregrounds must use 90 to 97.
        EXPECT_TRUE(p == 0 || p == 5 || (p >= 30 && p <= 37) || (p >= 90 && p <= 97) ||
                    (p >= 40 && p <= 47))
            << p;
      }
    } else {
      EXPECT_TRUE(final == 'H' || sequence == "\x1B[2J" || sequence == "\x1B[?25l" ||
                  sequence == "\x1B[?25h")
          << sequence.substr(1);
    }
    // The outer loop resumes after the final letter of this sequence.
    i = j;
  }
}

// ---- Frames of cells ---------------------------------------------------------

TEST(PresentCells, GivesEveryCellItsGlyphAndItsAttributeUnchanged) {
  Screen screen = PaintedScreen();
  // Foreground 30 is 16 + 14, so the attribute is 0x80 for blink, 0x50 for background 5 and 0x0E
  // for colour 14.
  screen.SetColour(30, 5);  // blinking bright yellow on magenta: attribute 0xDE
  screen.Locate(20, 1);
  // The length is given because the text ends in a NUL, which the constructor without a length
  // would take as the end.
  screen.Print(std::string("\x01\x1B\x7F\xFF\0", 5));
  const CellFrame frame = PresentCells(screen, 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      // This expectation follows the same rule as PresentCells; the literal values after the loops
      // pin the result down independently.
      ASSERT_EQ(frame.At(row, column),
                (TerminalCell{Cp437CodePoint(cell.character), cell.attribute,
                              cell.character == 0 ? std::uint8_t{0x20} : cell.character}))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(frame.At(20, 1), (TerminalCell{u'\u263A', 0xDE, 0x01}));
  EXPECT_EQ(frame.At(20, 4).character, 0xFF);
  EXPECT_EQ(frame.At(20, 5), (TerminalCell{u' ', 0xDE, 0x20}));  // 00h, a blank
  EXPECT_EQ(frame.At(20, 2).glyph, u'\u2190');
  EXPECT_EQ(frame.At(20, 3).glyph, u'\u2302');
  EXPECT_EQ(frame.At(20, 4).glyph, u'\u00A0');
  EXPECT_EQ(frame.At(20, 5).glyph, u' ');
}

TEST(PresentCells, CarriesTheCursorWithThePendingWrapOnColumn80AndTheBells) {
  Screen screen;
  screen.Locate(7, 75);
  screen.Print("abcdef");  // fills column 80: the cursor waits in column 81
  ASSERT_EQ(screen.CursorColumn(), kPendingWrapColumn);
  // No bell was rung on this model: the frame must carry the count it is given, not one read from
  // the screen.
  const CellFrame frame = PresentCells(screen, 2);
  EXPECT_EQ(frame.cursorRow, 7);
  EXPECT_EQ(frame.cursorColumn, 80);
  EXPECT_EQ(frame.bells, 2);
}

// ---- Plain text --------------------------------------------------------------

TEST(PlainTextScreen, Gives25LinesOfGlyphsWithoutTrailingBlanks) {
  Screen screen = PaintedScreen();
  ShowUsageBlock(screen);
  const std::string text = PlainTextScreen(screen);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each round cuts one line and moves start past its LF. Start can equal the text's size
  // afterwards only if the text ends with LF.
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line ends with LF";
  ASSERT_EQ(lines.size(), 25u);
  std::string frameTop = "\u2554";
  // With the two corners, the 78 bars make the full 80 columns.
  for (int i = 0; i < 78; ++i) frameTop += "\u2550";
  frameTop += "\u2557";
  EXPECT_EQ(lines[0], frameTop);
  // Index 6 is row 7. The border glyph takes three bytes in UTF-8 and the text after it 24.
  EXPECT_EQ(lines[6].substr(0, 3 + 24), "\u2551Current time is 14:05:09");
  EXPECT_EQ(lines[16].substr(0, 3 + 6), "\u2551Usage:");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "");
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
  }
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
}

TEST(PlainTextScreen, KeepsInnerBlanksAndDropsTrailingOnes) {
  Screen screen;
  screen.Locate(3, 5);
  screen.Print("a  b   ");
  const std::string text = PlainTextScreen(screen);
  // Rows 1 and 2 are empty, row 3 has four blanks before column 5, and the remaining 22 rows are
  // empty: 25 line ends in all.
  EXPECT_EQ(text, "\n\n    a  b\n" + std::string(22, '\n'));
}

TEST(PlainTextScreen, NulCellsAreBlanksTooAndInsideARowShowAsBlanks) {
  Screen screen;
  screen.Locate(1, 1);
  // The NUL between a and b is an inner blank; the two NULs, the space and the last NUL after b
  // are trailing and go.
  screen.Print(std::string("a\0b\0\0 \0", 7));
  screen.Locate(2, 1);
  screen.Print(std::string("\x01\xFF", 2));  // a smiley and a no-break space are not blanks
  const std::string text = PlainTextScreen(screen);
  EXPECT_EQ(text, "a b\n\u263A\u00A0\n" + std::string(23, '\n'));
}

// ---- The console: where frames go ----------------------------------------------

TEST(Console, ShowAndFinishDrawOnTheTerminalWhenThereIsOne) {
  for (const ScreenRoute route :
       {ScreenRoute::kStandardOutput, ScreenRoute::kControllingTerminal}) {
    FakeTerminal terminal;
    terminal.route = route;
    FakeProcess process;
    Console console(terminal, process);
    console.screen().Print("\x07x");
    console.Show();
    console.Finish();
    ASSERT_EQ(terminal.writes.size(), 2u);
    // The expected frames can be built after the run because neither Show nor Finish changes the
    // cells or the cursor. The first carries the one bell and clears.
    EXPECT_EQ(terminal.writes[0], PresentScreen(console.screen(), 1, false, true));
    // The bell was taken by the first frame, so the last one has none.
    EXPECT_EQ(terminal.writes[1], PresentScreen(console.screen(), 0, true, false));
    EXPECT_EQ(process.standardOutput, "");
  }
}

// Only the first frame of a run clears the terminal, whichever it is.
TEST(Console, TheFirstFrameClearsTheWholeTerminal) {
  const auto clears = [](const std::string& frame) {
    return frame.find("\x1B[2J") != std::string::npos;
  };
  FakeTerminal terminal;
  terminal.route = ScreenRoute::kStandardOutput;
  FakeProcess process;
  {
    Console console(terminal, process);
    console.Show();
    console.Show();
    console.Finish();
  }
  {
    // Whether a frame has been drawn is remembered by the console, not the terminal, so a new
    // console clears again on the same terminal, even when its first frame is its last.
    Console console(terminal, process);
    console.Finish();
  }
  ASSERT_EQ(terminal.writes.size(), 4u);
  EXPECT_TRUE(clears(terminal.writes[0]));
  EXPECT_FALSE(clears(terminal.writes[1]));
  EXPECT_FALSE(clears(terminal.writes[2]));
  EXPECT_TRUE(clears(terminal.writes[3]));
}

// TERM=dumb: no frame at all, standard output is not the screen, and the
// final screen goes as plain text to the terminal that would have shown it;
// standard output keeps only what is written to it.
TEST(Console, ATerminalThatTakesNoSequencesGetsThePlainScreenAtTheEnd) {
  for (const ScreenRoute route :
       {ScreenRoute::kStandardOutput, ScreenRoute::kControllingTerminal}) {
    FakeTerminal terminal;
    terminal.route = route;
    terminal.form = ScreenForm::kPlainText;
    FakeProcess process;
    Console console(terminal, process);
    EXPECT_FALSE(console.StandardOutputIsScreen());
    // This bell is not heard: the plain-text path takes no bells, and the text it writes holds
    // glyphs alone.
    console.screen().Print("x\x07");
    console.WriteStandardOutput("report");
    console.Show();
    EXPECT_TRUE(terminal.writes.empty());
    console.Finish();
    ASSERT_EQ(terminal.writes.size(), 1u);
    EXPECT_EQ(terminal.writes[0], PlainTextScreen(console.screen()));
    // The report went to the process and not into the model, and the plain screen did not follow
    // it there.
    EXPECT_EQ(process.standardOutput, "report");
  }
}

TEST(Console, AConsoleOfCellsGetsCellFramesAndNoBytes) {
  FakeTerminal terminal;
  terminal.route = ScreenRoute::kStandardOutput;
  terminal.form = ScreenForm::kCells;
  FakeProcess process;
  Console console(terminal, process);
  console.screen().Print("\x07x");
  console.Show();
  // The first frame has already taken one bell, so the next must carry these two and not three.
  console.screen().Print("\x07\x07");
  console.Finish();
  EXPECT_TRUE(terminal.writes.empty());
  ASSERT_EQ(terminal.cellFrames.size(), 2u);
  EXPECT_EQ(terminal.cellFrames[0].bells, 1);
  EXPECT_TRUE(terminal.cellFrames[0].clear) << "the first frame clears the console";
  EXPECT_EQ(terminal.cellFrames[1].bells, 2);
  EXPECT_FALSE(terminal.cellFrames[1].clear);
  // Just the cells are compared, as the frame built here is given no bells.
  EXPECT_EQ(terminal.cellFrames[1].cells, PresentCells(console.screen(), 0).cells);
  EXPECT_EQ(process.standardOutput, "");
}

TEST(Console, WithoutATerminalTheFinalScreenGoesToStandardOutputAsText) {
  FakeTerminal terminal;
  // Show and Finish test the route first, so without a terminal its form plays no part.
  terminal.route = ScreenRoute::kNone;
  FakeProcess process;
  Console console(terminal, process);
  console.screen().Print("x\x07");
  console.Show();
  // Show must not write the screen early; it would then appear twice on standard output.
  EXPECT_EQ(process.standardOutput, "");
  console.Finish();
  EXPECT_TRUE(terminal.writes.empty());
  EXPECT_EQ(process.standardOutput, PlainTextScreen(console.screen()));
}

TEST(Console, StandardOutputLandsOnTheScreenOnlyWhenItIsTheScreen) {
  {
    FakeTerminal terminal;
    terminal.route = ScreenRoute::kStandardOutput;
    FakeProcess process;
    Console console(terminal, process);
    console.WriteStandardOutput("ab");
    EXPECT_EQ(console.screen().At(1, 1).character, 'a');
    EXPECT_EQ(process.standardOutput, "");
  }
  // In both cases standard output leads somewhere other than the screen, so the bytes go to the
  // process and the first cell of the model stays blank.
  for (const ScreenRoute route : {ScreenRoute::kControllingTerminal, ScreenRoute::kNone}) {
    FakeTerminal terminal;
    terminal.route = route;
    FakeProcess process;
    Console console(terminal, process);
    console.WriteStandardOutput("ab");
    EXPECT_EQ(console.screen().At(1, 1).character, 0x20);
    EXPECT_EQ(process.standardOutput, "ab");
  }
}

}  // namespace
}  // namespace nodebell
