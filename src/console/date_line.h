// The date line: today's date in words on row 15 of the status screen, such
// as "Today is March 7,1994", from one reading of the clock.
#pragma once

#include "host/host.h"
#include "text.h"

namespace nodebell {

class Screen;

struct DateParts {
  Text monthName;  // an entry of the month table
  Text day;        // the day of the month, no leading zero
  Text year;       // four digits
};

// The clock's date as the 10-byte text MM-DD-YYYY.
Text DateText(const ClockReading& reading);

// Splits a date text MM-DD-YYYY into the parts of the date line.
DateParts DatePartsOf(const Text& dateText);

// Takes the date from the clock once and splits it.
DateParts ReadDateParts(Clock& clock);

// Row 15, column 30, colour 15 on 0, which stays in force afterwards.
void ShowDateLine(Screen& screen, const DateParts& parts);

}  // namespace nodebell
