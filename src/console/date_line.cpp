/*
 * Formats a clock reading as MM-DD-YYYY, cuts that text into month name, day and year, and prints
 * them as a sentence on the screen.
 */
#include "console/date_line.h"

#include <array>

#include "console/screen.h"

namespace nodebell {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

Text DateText(const ClockReading& reading) {
  Text text;
  AppendZeroPadded(text, reading.month, 2);
  text.push_back('-');
  AppendZeroPadded(text, reading.day, 2);
  text.push_back('-');
  AppendZeroPadded(text, reading.year, 4);
  return text;
}

DateParts DatePartsOf(const Text& dateText) {
  // The month number ends at the first hyphen; a leading zero is ignored.
  int month = 0;
  for (std::size_t i = 0; i < dateText.size() && dateText[i] != '-'; ++i) {
    month = month * 10 + (dateText[i] - '0');
  }
  DateParts parts;
  // "03-07-1994" gives month 3 and so index 2, March; a number outside 1 to 12 gives an empty name
  // instead of reading past the table.
  parts.monthName = (month >= 1 && month <= 12) ? kMonthNames[month - 1] : "";
  // Position 3 relies on a two-digit month, which DateText's padding provides.
  const Text day = dateText.substr(3, 2);
  parts.day = (day.size() == 2 && day[0] == '0') ? day.substr(1) : day;
  // Counted from the end, so a year of five digits would keep its last four.
  parts.year = dateText.size() >= 4 ? dateText.substr(dateText.size() - 4) : dateText;
  return parts;
}

DateParts ReadDateParts(Clock& clock) { return DatePartsOf(DateText(clock.Read())); }

void ShowDateLine(Screen& screen, const DateParts& parts) {
  screen.Locate(15, 30);
  screen.SetColour(15, 0);
  screen.Print("Today is ");
  screen.Print(parts.monthName);
  screen.Print(" ");
  screen.Print(parts.day);
  screen.Print(",");
  screen.PrintLine(parts.year);
}

}  // namespace nodebell
