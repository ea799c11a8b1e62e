/*
 * Checks the date text, its split into parts and the sentence drawn from them, down to the cells
 * and colours on the screen. Line joins the parts into a sentence without going through
 * ShowDateLine, and ScreenText reads back what was drawn, so the two can be compared. The table of
 * months also fixes the length of the sentence, and a fake clock counts how often it is read.
 */
#include "console/date_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fakes/fake_host.h"

namespace nodebell {
namespace {

std::string Line(const DateParts& parts) {
  return "Today is " + parts.monthName + " " + parts.day + "," + parts.year;
}

std::string ScreenText(const Screen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  return text;
}

struct MonthCase {
  int month;
  const char* name;
  // For January 28 the length is 9 for "Today is ", 7 for the name, 1 for the blank, 2 for the
  // day, 1 for the comma and 4 for the year: 24. Starting at column 30, the last column is 30 + 24
  // - 1 = 53.
  std::size_t oneDigitLength, twoDigitLength;
  int lastColumn;  // with a two-digit day
};

// The whole month table with the lengths of the date line.
const std::vector<MonthCase> kMonths = {
    {1, "January", 23, 24, 53},  {2, "February", 24, 25, 54},  {3, "March", 21, 22, 51},
    {4, "April", 21, 22, 51},    {5, "May", 19, 20, 49},       {6, "June", 20, 21, 50},
    {7, "July", 20, 21, 50},     {8, "August", 22, 23, 52},    {9, "September", 25, 26, 55},
    {10, "October", 23, 24, 53}, {11, "November", 24, 25, 54}, {12, "December", 24, 25, 54},
};

TEST(DateLine, EveryMonthNumberSelectsItsNameAndGivesItsLength) {
  for (const MonthCase& m : kMonths) {
    char oneDigit[16];
    char twoDigit[16];
    std::snprintf(oneDigit, sizeof oneDigit, "%02d-07-1994", m.month);
    std::snprintf(twoDigit, sizeof twoDigit, "%02d-28-1994", m.month);

    const DateParts one = DatePartsOf(oneDigit);
    EXPECT_EQ(one.monthName, m.name);
    EXPECT_EQ(Line(one), std::string("Today is ") + m.name + " 7,1994");
    EXPECT_EQ(Line(one).size(), m.oneDigitLength) << m.name;

    const DateParts two = DatePartsOf(twoDigit);
    EXPECT_EQ(Line(two), std::string("Today is ") + m.name + " 28,1994");
    EXPECT_EQ(Line(two).size(), m.twoDigitLength) << m.name;

    Screen screen;
    ShowDateLine(screen, two);
    EXPECT_EQ(ScreenText(screen, 15, 30, m.lastColumn), Line(two)) << m.name;
    // The blank after the last column shows that nothing longer was printed.
    EXPECT_EQ(screen.At(15, m.lastColumn + 1).character, 0x20) << m.name;
  }
}

TEST(DateLine, PartsOfTheExamples) {
  struct Case {
    const char* dateText;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"03-07-1994", "Today is March 7,1994"},      {"01-01-2000", "Today is January 1,2000"},
      {"09-30-1995", "Today is September 30,1995"}, {"05-10-1996", "Today is May 10,1996"},
      {"02-29-1996", "Today is February 29,1996"},  {"10-12-1995", "Today is October 12,1995"},
      {"12-20-2024", "Today is December 20,2024"},  {"06-09-2031", "Today is June 9,2031"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(DatePartsOf(c.dateText)), c.line) << c.dateText;
}

TEST(DateLine, DateTextIsMonthDayYearWithLeadingZeros) {
  ClockReading reading;
  reading.year = 1994;
  reading.month = 3;
  reading.day = 7;
  EXPECT_EQ(DateText(reading), "03-07-1994");
  reading.year = 2000;
  reading.month = 12;
  reading.day = 31;
  EXPECT_EQ(DateText(reading), "12-31-2000");
  // A year below 1000 is padded too, which keeps the text at ten characters.
  reading.year = 987;
  EXPECT_EQ(DateText(reading), "12-31-0987");
}

// The dates and times are written without printf, the way its "%0*d" does.
TEST(DateLine, ZeroPaddedNumbersAreWhatPrintfWrites) {
  for (const int width : {2, 4}) {
    // The width is a minimum: 100 in two places stays 100. A minus sign counts towards it, so -5
    // in four places is -005. The lowest int is spelled as a subtraction because 2147483648 does
    // not fit an int.
    for (const int value : {0, 1, 9, 10, 59, 99, 100, 987, 1994, 9999, 10000, 123456, -1, -5, -123,
                            2147483647, -2147483647 - 1}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*d", width, value);
      Text got;
      AppendZeroPadded(got, value, width);
      EXPECT_EQ(got, expected) << value << " in " << width;
    }
  }
}

TEST(DateLine, ReadDatePartsReadsTheClockOnce) {
  testing::FakeClock clock;
  // A hundredth of a second later it would be October, yet the date stays in September because
  // DateText uses the reading without rounding.
  clock.reading = ClockReading{1995, 9, 30, 23, 59, 59, 99};
  const DateParts parts = ReadDateParts(clock);
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(parts.monthName, "September");
  EXPECT_EQ(parts.day, "30");
  EXPECT_EQ(parts.year, "1995");
}

TEST(ShowDateLine, WritesRow15FromColumn30InBrightWhiteAndLeavesThatColour) {
  Screen screen;
  // A different colour and position come first, so that the results below must come from
  // ShowDateLine itself.
  screen.SetColour(3, 0);
  screen.Locate(2, 2);
  ShowDateLine(screen, DatePartsOf("09-30-1995"));
  const std::string line = "Today is September 30,1995";
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.At(15, column);
    // The sentence has 26 characters, so it fills columns 30 to 55; 0x0F is colour 15 on
    // background 0.
    if (column >= 30 && column <= 55) {
      EXPECT_EQ(cell, (Cell{static_cast<std::uint8_t>(line[column - 30]), 0x0F})) << column;
    } else {
      // SetColour on its own repaints nothing, so the other cells still have attribute 0x07.
      EXPECT_EQ(cell, (Cell{0x20, 0x07})) << column;
    }
  }
  EXPECT_EQ(screen.CursorRow(), 16);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CurrentAttribute(), 0x0F);
}

}  // namespace
}  // namespace nodebell
