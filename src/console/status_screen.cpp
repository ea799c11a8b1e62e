/*
 * Draws a framed 80-column status screen and writes result messages into the open area between the
 * rule on row 16 and the bottom border on row 23. PaintStatusScreen must run first, because it
 * clears the screen; it lays down the frame and then prints the other texts over it. The message
 * functions share nothing but the Screen and its cursor and colour. Row 17 takes the configuration
 * line, row 18 the outcome and row 19 the bell state, while the usage block takes rows 17 to 22.
 * SetStopPosition belongs last, as it prints nothing and just parks the cursor.
 */
#include "console/status_screen.h"

#include <array>

#include "console/date_line.h"
#include "console/screen.h"

namespace nodebell {
namespace {

// One frame row: column 1, columns 2-31, column 32, columns 33-79, column 80.
struct FrameRow {
  char left, leftFill, divider, rightFill, right;
};

constexpr FrameRow kTopRow{'\xC9', '\xCD', '\xCD', '\xCD', '\xBB'};
constexpr FrameRow kOpenRow{'\xBA', ' ', ' ', ' ', '\xBA'};
constexpr FrameRow kPanelTopRow{'\xCC', '\xCD', '\xCB', '\xCD', '\xB9'};
constexpr FrameRow kPanelRow{'\xBA', ' ', '\xBA', ' ', '\xBA'};
constexpr FrameRow kPanelBottomRow{'\xCC', '\xCD', '\xCA', '\xCD', '\xB9'};
constexpr FrameRow kRuleRow{'\xCC', '\xCD', '\xCD', '\xCD', '\xB9'};
constexpr FrameRow kBottomRow{'\xC8', '\xCD', '\xCD', '\xCD', '\xBC'};

// The tests depend on their order: row 8 fails the three equalities and is then caught by row <=
// 13. Rows above 22 fall through to the bottom border, so the caller must stay within 1 to 23.
constexpr FrameRow FrameRowFor(int row) {
  if (row == 1) return kTopRow;
  if (row == 2) return kOpenRow;
  if (row == 3) return kPanelTopRow;
  if (row <= 13) return kPanelRow;
  if (row == 14) return kPanelBottomRow;
  if (row == 15) return kOpenRow;
  if (row == 16) return kRuleRow;
  if (row <= 22) return kOpenRow;
  return kBottomRow;
}

// Columns count from 1 and string indexes from 0, so the divider in column 32 is text[31].
Text FrameText(const FrameRow& row) {
  Text text(80, ' ');
  text[0] = row.left;
  for (int column = 2; column <= 31; ++column) text[column - 1] = row.leftFill;
  text[31] = row.divider;
  for (int column = 33; column <= 79; ++column) text[column - 1] = row.rightFill;
  text[79] = row.right;
  return text;
}

constexpr std::array<std::string_view, 5> kBanner = {
    "Tarnwick Software Co. brings you Nodebell",
    "A utility that will toggle your node's page",
    "bell from the command line of the program",
    "or based on who is logged on against a list",
    "you configure of who you want paging you.",
};

// The trailing blanks are part of the output: they overwrite cells on their rows.
constexpr std::array<std::string_view, 6> kUsageLines = {
    "Usage:                                             ",
    " Nodebell nodebell.cfg On  or Nodebell nodebell.cfg Off           ",
    " Where nodebell.cfg is your config file and 'On' is wether you want it on or",
    " 'Off'if you want it off",
    "             Or Nodebell nodebell.cfg",
    "  Use this if you want to check it against a list as to toggle your bell",
};

constexpr int kResultColour = 11;

}  // namespace

// An hour of 24, which rounding 23:59:59.60 produces, passes through % 100 unchanged; the
// remainder just keeps the field to two digits.
Text TimeText(const ClockReading& reading) {
  const TimeOfDay time = RoundedToSeconds(reading);
  Text text;
  AppendZeroPadded(text, time.hour % 100, 2);
  text.push_back(':');
  AppendZeroPadded(text, time.minute, 2);
  text.push_back(':');
  AppendZeroPadded(text, time.second, 2);
  return text;
}

void PaintStatusScreen(Screen& screen, Clock& clock) {
  screen.ClearScreen();
  screen.SetColour(15, 0);
  const DateParts date = ReadDateParts(clock);

  screen.SetColour(1, 0);
  for (int row = 1; row <= 23; ++row) screen.PrintLine(FrameText(FrameRowFor(row)));

  screen.SetColour(14, 0);
  screen.Locate(2, 60);
  screen.Print("Nodebell ver ");
  screen.PrintLine(kVersionText);

  ShowDateLine(screen, date);

  // No colour is set for the banner, so it prints in whatever ShowDateLine leaves in force. Moving
  // either step changes the banner's colour.
  for (std::size_t i = 0; i < kBanner.size(); ++i) {
    screen.Locate(4 + static_cast<int>(i), 33);
    screen.PrintLine(kBanner[i]);
  }

  screen.SetColour(9, 0);
  screen.Locate(7, 2);
  screen.PrintLine("Current time is ");
  // PrintLine has moved the cursor to the next row, so it is brought back to row 7. The label's 16
  // characters start in column 2, which puts the time in column 18.
  screen.Locate(7, 18);
  screen.SetColour(15, 0);
  screen.PrintLine(TimeText(clock.Read()));

  screen.SetColour(kResultColour, 0);
}

void ShowUsageBlock(Screen& screen) {
  screen.SetColour(kResultColour, 0);
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
    screen.Locate(17 + static_cast<int>(i), 2);
    screen.PrintLine(kUsageLines[i]);
  }
}

// The prefix, path and blanks are separate writes, and each is fitted to the row by itself.
// Joining them into one string would change where a long path breaks.
void ShowReadingLine(Screen& screen, std::string_view configPath) {
  screen.Locate(17, 2);
  screen.SetColour(kResultColour, 0);
  screen.Print("Reading configuration from ");
  screen.Print(LowerCased(configPath));
  screen.PrintLine("                  ");
}

void ShowQuietHoursLine(Screen& screen) {
  screen.Locate(18, 2);
  screen.SetColour(kResultColour, 0);
  screen.PrintLine("Not turning on or off the Bell because of hours specified");
}

void ShowFoundLine(Screen& screen, std::string_view callerName) {
  screen.Locate(18, 2);
  screen.SetColour(kResultColour, 0);
  screen.Print(callerName);
  screen.PrintLine(" has been found in the ringlist.txt ");
}

void ShowNotFoundLine(Screen& screen, std::string_view callerName) {
  screen.Locate(18, 2);
  screen.SetColour(kResultColour, 0);
  screen.Print(callerName);
  screen.PrintLine(" has NOT been found in the ringlist.txt");
}

void ShowBellOnLine(Screen& screen) {
  screen.Locate(19, 2);
  screen.SetColour(kResultColour, 0);
  screen.PrintLine("and the bell has been turned ON");
}

void ShowBellOffLine(Screen& screen) {
  screen.Locate(19, 2);
  screen.SetColour(kResultColour, 0);
  screen.PrintLine("and the bell has been turned OFF");
}

// Reports the change without making it; word and nodePath are shown in the letter case given.
void ShowSwitchLine(Screen& screen, std::string_view word, std::string_view nodePath) {
  screen.Locate(18, 2);
  screen.SetColour(kResultColour, 0);
  screen.Print("Toggling Page Bell ");
  screen.Print(word);
  screen.Print(" in the file ");
  screen.PrintLine(nodePath);
}

void SetStopPosition(Screen& screen) {
  screen.SetColour(20, 0);
  screen.Locate(20, 2);
}

}  // namespace nodebell
