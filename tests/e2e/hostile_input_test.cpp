// Hostile drop files through the built binary on a terminal. The drop file is
// written by the BBS from what a remote caller typed, so its caller name can
// be of any length and hold any byte, its lines can end in anything, and its
// number items can hold anything. Whatever it holds, the run ends in order,
// the terminal gets nothing but the screen's own sequences, the screen shows
// the caller name by the output rules, and the node file is touched only by
// a run that gets as far as writing it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fakes/code_page_437_chart.h"
#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"
#include "textfile/block_scan.h"

namespace nodebell::e2e {
namespace {

const std::string kConfig = DosLines({"x", "x", "node1/", "NO"});
const std::string kNotFound = " has NOT been found in the ringlist.txt";
const std::string kBellOff = "and the bell has been turned OFF";

// The code-page-437 glyph of a byte, as Unicode.
char32_t Glyph(int byte) { return testing::Cp437CodePointOf(byte); }

// The 19 lines of a drop file, each ended by `ending`; `lines` replaces
// lines by number.
std::string DropLines(const std::vector<std::pair<int, std::string>>& lines,
                      std::string_view ending = "\r\n") {
  std::string text;
  for (int line = 1; line <= 19; ++line) {
    std::string item = line == 4 || line == 12 || line == 14 ? std::to_string(line * 3)
                                                             : "item " + std::to_string(line);
    for (const auto& [number, replacement] : lines) {
      if (number == line) item = replacement;
    }
    text += item;
    text += ending;
  }
  return text;
}

// A name whose bytes count their own position, so that a spot check pins
// where each part of it went.
std::string CountingName(std::size_t length) {
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('0' + i % 10));
  return name;
}

// One run in list mode on a drop file; the caller list lists nobody in it.
struct ListRun {
  TempDir dir;
  TerminalRun run;
  explicit ListRun(const std::string& drop, const std::string& callerList = "Nobody Here\r\n") {
    dir.Write("node1.cfg", kConfig);
    dir.Write("ringlist.txt", callerList);
    dir.Write("node1/tribbs.sys", drop);
    dir.Write("node1/node.dat", NodeBytes(256));
    RunOptions options = OptionsIn(dir, {"node1.cfg"});
    options.keys = "x";  // for the runs that end with a fatal error
    options.timeout = std::chrono::milliseconds(15000);
    run = RunInTerminal(options);
  }
  // The node file was written with `flag`, or (flag -1) is as it was.
  void ExpectNodeFile(int flag) const {
    const std::string before = NodeBytes(256);
    EXPECT_EQ(dir.Read("node1/node.dat"), flag < 0 ? before : WithPageBell(before, flag));
  }
  // A failure after the configuration: the report on the row below the
  // cursor the driver left at row 18, the result lines never shown.
  void ExpectReport(const char* message) const {
    EXPECT_NE(ReportLineOn(*run.screen, 19, message), "") << run.screen->Text(19);
    EXPECT_EQ(run.screen->Text(18, 2, 20), std::string(20, ' '));
    ExpectNodeFile(-1);
  }
};

// ---- Caller names of every length -----------------------------------------

// A text expected from (row, column) on.
struct Spot {
  int row;
  int column;
  std::string text;
};

struct LengthCase {
  const char* name;
  std::size_t length;
  std::vector<Spot> spots;  // kCounting stands for the name
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class CallerNameLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CallerNameLength, IsShownByTheOutputRules) {
  const LengthCase& c = GetParam();
  const ListRun list(DropLines({{2, CountingName(c.length)}}));
  ExpectOrderlyEnd(list.run, 0);
  for (const Spot& spot : c.spots) {
    EXPECT_EQ(list.run.screen->Text(spot.row, spot.column, static_cast<int>(spot.text.size())),
              spot.text)
        << "row " << spot.row << " column " << spot.column;
  }
  // Row 25 lies outside the scroll window and nothing writes it.
  EXPECT_EQ(list.run.screen->TrimmedText(25), "");
  list.ExpectNodeFile(0);
}

const std::string kCounting = CountingName(32767);

// From column 2 of row 18 a name of up to 79 bytes fits; a longer one starts
// in column 1 of row 19 and runs on row after row. The bell line is then
// written over row 19 from column 2.
INSTANTIATE_TEST_SUITE_P(
    Lengths, CallerNameLength,
    ::testing::Values(
        LengthCase{"Empty", 0, {{18, 2, kNotFound}, {19, 2, kBellOff}}},
        LengthCase{"OneByte", 1, {{18, 2, "0" + kNotFound}, {19, 2, kBellOff}}},
        LengthCase{
            "FillsTheRowFromColumn2",
            79,
            {{18, 2, kCounting.substr(0, 79)}, {19, 1, " " + kBellOff + kNotFound.substr(33)}}},
        LengthCase{"OneMoreStartsOnTheNextRow",
                   80,
                   {{18, 2, std::string(78, ' ')},
                    {19, 1, kCounting.substr(0, 1) + kBellOff + kCounting.substr(33, 47)},
                    {20, 1, kNotFound}}},
        LengthCase{
            "EightyOne",
            81,
            {{19, 34, kCounting.substr(33, 47)}, {20, 1, kCounting.substr(80, 1) + kNotFound}}},
        LengthCase{"TwoHundredFiftyFive",
                   255,
                   {{20, 1, kCounting.substr(80, 80)},
                    {21, 1, kCounting.substr(160, 80)},
                    {22, 1, kCounting.substr(240, 15) + kNotFound}}},
        LengthCase{
            "TwoHundredFiftySix",
            256,
            {{21, 1, kCounting.substr(160, 80)}, {22, 1, kCounting.substr(240, 16) + kNotFound}}},
        // 410 rows of name scroll rows 1-24 up: the frame is gone, row 1
        // holds row 388 of the name (counted from 0), and the name's last 47 bytes leave too
        // little room for the rest of the line, which takes a row of its own.
        LengthCase{
            "LongestLine",
            32767,
            {{1, 1, kCounting.substr(388 * 80, 80)},
             {19, 1,
              kCounting.substr(406 * 80, 1) + kBellOff + kCounting.substr(406 * 80 + 33, 47)},
             {21, 1, kCounting.substr(408 * 80, 80)},
             {22, 1, kCounting.substr(409 * 80, 47) + std::string(33, ' ')},
             {23, 1, kNotFound},
             {24, 1, std::string(80, ' ')}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One byte more than the longest line is out of string space, whether the
// line ends or not; memory stays bounded whatever the file holds.
TEST(CallerNameLength, BeyondTheLongestLineIsOutOfStringSpace) {
  for (const std::string& drop :
       {DropLines({{2, CountingName(32768)}}), DropLines({{2, CountingName(40000)}}),
        "item 1\r\n" + std::string(1 << 20, 'x')}) {
    const ListRun list(drop);
    ExpectOrderlyEnd(list.run, 14);
    list.ExpectReport("Out of string space");
  }
}

// ---- Every byte value in a name --------------------------------------------

class CallerNameByte : public ::testing::TestWithParam<int> {};

// The name A, the byte, Z on row 18 from column 2.
TEST_P(CallerNameByte, ShowsAsItsGlyphOrActsAsAConsoleOperation) {
  const int byte = GetParam();
  const ListRun list(DropLines({{2, std::string("A") + static_cast<char>(byte) + "Z"}}));
  const VirtualTerminal& screen = *list.run.screen;
  const auto cell = [&](int row, int column) { return screen.At(row, column).character; };
  const auto text = [&](int row, int column, const std::string& expected) {
    EXPECT_EQ(screen.Text(row, column, static_cast<int>(expected.size())), expected)
        << "row " << row << " column " << column;
  };

  if (byte == kCtrlZ) {  // Ctrl-Z ends the file after A: line 3 is past its end
    ExpectOrderlyEnd(list.run, 62);
    list.ExpectReport("Input past end of file");
    return;
  }
  ExpectOrderlyEnd(list.run, 0);
  list.ExpectNodeFile(0);
  EXPECT_EQ(screen.Bells(), byte == 0x07 ? 1 : 0);
  text(19, 2, kBellOff);
  switch (byte) {
    case 0x00:  // dropped by the reader
    case 0x07:  // the bell, nothing written
      text(18, 2, "AZ" + kNotFound);
      break;
    case 0x09:  // blanks up to column 9
      text(18, 2, "A      Z" + kNotFound);
      break;
    case 0x0A:  // a line advance: Z in column 1 of row 19, under the bell line
      text(18, 2, "A ");
      EXPECT_EQ(cell(19, 1), U'Z');
      break;
    case 0x0D:  // ends the line: the name is A, and Z is the next item
      text(18, 2, "A" + kNotFound);
      break;
    case 0x0B:  // to row 1, column 1
      text(18, 2, "A ");
      text(1, 1, "Z" + kNotFound);
      break;
    case 0x0C:  // rows 1-24 blanked, then row 1, column 1
      text(1, 1, "Z" + kNotFound);
      EXPECT_EQ(screen.TrimmedText(2), "");
      EXPECT_EQ(screen.TrimmedText(18), "");
      break;
    case 0x1C:  // right, writing nothing
      text(18, 2, "A Z" + kNotFound);
      break;
    case 0x1D:  // left: Z over A
      text(18, 2, "Z" + kNotFound);
      break;
    case 0x1E:  // up: Z on row 17 over the reading line
      text(18, 2, "A ");
      text(17, 2, "RZ" + kNotFound);
      break;
    case 0x1F:  // down: Z on row 19, where the bell line then goes
      text(18, 2, "A ");
      text(19, 34, ("Z" + kNotFound).substr(31));
      break;
    default:
      EXPECT_EQ(cell(18, 2), U'A');
      EXPECT_EQ(cell(18, 3), Glyph(byte)) << "byte " << byte;
      text(18, 4, "Z" + kNotFound);
  }
}

INSTANTIATE_TEST_SUITE_P(AllBytes, CallerNameByte, ::testing::Range(0, 256), [](const auto& info) {
  char name[8];
  std::snprintf(name, sizeof name, "Byte%02X", info.param);
  return std::string(name);
});

// ---- Line endings ----------------------------------------------------------

// Only CR ends a line. CR alone reads like CR LF; LF alone, or LF CR, never
// ends one, so the whole file is one line and the second read is past its end.
TEST(DropFileLineEndings, CrAloneEndsLinesLikeCrLf) {
  const ListRun list(DropLines({{2, "John Smith"}}, "\r"), "someone\rjohn smith\r");
  ExpectOrderlyEnd(list.run, 0);
  EXPECT_EQ(list.run.screen->Text(18, 2, 45), "John Smith has been found in the ringlist.txt");
  list.ExpectNodeFile(1);
}

TEST(DropFileLineEndings, LfAloneOrLfCrMakeOneLine) {
  for (const char* ending : {"\n", "\n\r"}) {
    const ListRun list(DropLines({{2, "John Smith"}}, ending), "john smith\r\n");
    ExpectOrderlyEnd(list.run, 62);
    list.ExpectReport("Input past end of file");
  }
}

// A caller list of LF lines is one entry that holds the LFs: nobody matches.
TEST(DropFileLineEndings, CallerListOfLfLinesMatchesNobody) {
  const ListRun list(DropLines({{2, "John Smith"}}), "someone\njohn smith\n");
  ExpectOrderlyEnd(list.run, 0);
  EXPECT_EQ(list.run.screen->Text(18, 2, 10 + static_cast<int>(kNotFound.size())),
            "John Smith" + kNotFound);
  list.ExpectNodeFile(0);
}

// ---- Number items ----------------------------------------------------------

struct ItemCase {
  const char* name;
  std::string item;  // line 4, an integer item
  int status;
  const char* message;  // the report, for a failure
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class DropFileIntegerItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(DropFileIntegerItem, IsReadOrEndsTheRunWithItsError) {
  const ItemCase& c = GetParam();
  const ListRun list(DropLines({{2, "Eve"}, {4, c.item}}));
  ExpectOrderlyEnd(list.run, c.status);
  if (c.status != 0) {
    list.ExpectReport(c.message);
    return;
  }
  EXPECT_EQ(list.run.screen->Text(18, 2, 3 + static_cast<int>(kNotFound.size())),
            "Eve" + kNotFound);
  list.ExpectNodeFile(0);
}

INSTANTIATE_TEST_SUITE_P(
    Items, DropFileIntegerItem,
    ::testing::Values(
        ItemCase{"Largest", "32767", 0, ""}, ItemCase{"Smallest", "-32768", 0, ""},
        ItemCase{"PastTheLargest", "32768", 6, "Overflow"},
        ItemCase{"PastTheSmallest", "-32769", 6, "Overflow"},
        ItemCase{"Forty Thousand", "40000", 6, "Overflow"},
        ItemCase{"HalfRoundsToEvenPastTheRange", "32767.5", 6, "Overflow"},
        ItemCase{"HalfRoundsToEven", "12.5", 0, ""},
        ItemCase{"HugeExponent", "1E10", 6, "Overflow"},
        ItemCase{"BeyondTheReal", "1D400", 6, "Overflow"}, ItemCase{"IntegerMarkFits", "1%", 0, ""},
        ItemCase{"IntegerMarkTooLarge", "99999%", 13, "Type mismatch"},
        ItemCase{"IntegerMarkOnAFraction", "1.5%", 13, "Type mismatch"},
        ItemCase{"LongMarkFitsButNotTheItem", "70000&", 6, "Overflow"},
        ItemCase{"LongMarkTooLarge", "2147483648&", 13, "Type mismatch"},
        ItemCase{"SingleAndDoubleMarks", "7!", 0, ""}, ItemCase{"HexMinusOne", "&HFFFF", 0, ""},
        ItemCase{"HexPastSixteenBitsWithIntegerMark", "&H10000%", 13, "Type mismatch"},
        ItemCase{"NoNumberAtAll", "abc", 0, ""}, ItemCase{"EmptyLine", "", 0, ""},
        ItemCase{"EscapeSequence", "\x1B[2J", 0, ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::erase(name, ' ');
      return name;
    });

// An integer line that holds more than the number: the following line read
// takes the rest, and every later item moves up one line, so the second name
// is line 18. (The integer reads of items 12 and 14 then land on lines 11 and
// 13, single words that read as 0.)
TEST(DropFileIntegerItem, MoreOnTheLineShiftsTheLaterItems) {
  const ListRun list(
      DropLines({{2, "Eve"}, {4, "5 extra"}, {11, "eleven"}, {13, "thirteen"}, {18, "John Smith"}}),
      "john smith\r\n");
  ExpectOrderlyEnd(list.run, 0);
  EXPECT_EQ(list.run.screen->Text(18, 2, 38), "Eve has been found in the ringlist.txt");
  list.ExpectNodeFile(1);
}

}  // namespace
}  // namespace nodebell::e2e
