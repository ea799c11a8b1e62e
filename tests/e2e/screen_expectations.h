// What the end-to-end tests expect to see: the status screen cell by cell,
// built from the same steps as the program paints it, and the DOS text files
// the runs are given.
//
// ExpectedScreen starts as the cleared screen (blanks in light grey on black)
// and takes overlays: Put writes an ASCII text at a row and column in a colour
// (or kAnyColour where the colour is not fixed, as for the fatal-error
// report). CompareScreen holds a VirtualTerminal to it: every cell's
// character, foreground and background, and no blink or bold anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_harness.h"

namespace nodebell::e2e {

inline constexpr int kAnyColour = -1;
// A cell whose character is not fixed (the time and date of a run on the
// real clock).
inline constexpr char32_t kAnyCharacter = U'\uFFFF';

// The screen's colour numbers as the tests use them.
inline constexpr int kBlue = 1;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightCyan = 11;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;

class ExpectedScreen {
 public:
  ExpectedScreen();

  // The 23 frame rows in blue.
  void Frame();
  // The whole painted status screen: frame, version line, date line, banner,
  // time line. `dateLine` is the text after "Today is ", `timeText` HH:MM:SS.
  void StatusScreen(std::string_view dateLine, std::string_view timeText);
  // The same for a run on the real clock: the time of day (row 7, columns
  // 18-25) and the date after "Today is " (row 15, columns 39-55) are left
  // open; CheckClockLines checks them.
  void StatusScreenOnAnyClock();
  void UsageBlock();
  // The reading line for the configuration-file word as the program got it
  // (upper case); it shows the name with A-Z folded to a-z.
  void ReadingLine(std::string_view configWord);

  // Writes `ascii` from (row, column) on, one cell per byte, no wrapping.
  void Put(int row, int column, std::string_view ascii, int colour);
  void PutGlyph(int row, int column, char32_t glyph, int colour);

  char32_t Character(int row, int column) const { return cells_[Index(row, column)]; }
  int Colour(int row, int column) const { return colours_[Index(row, column)]; }

  // The screen as the program writes it without a terminal: 25 lines of
  // UTF-8, trailing blanks removed, each ended by LF.
  std::string PlainText() const;

 private:
  static int Index(int row, int column) { return (row - 1) * kTerminalColumns + (column - 1); }
  std::array<char32_t, kTerminalRows * kTerminalColumns> cells_;
  std::array<int, kTerminalRows * kTerminalColumns> colours_;
};

// How the colours of the cells are held to the expected ones.
enum class Colours {
  kExact,    // the expected foreground on black, neither blink nor bold
  kIgnored,  // the characters alone (plain text read back)
  // As kExact, but light grey may show as the terminal's default foreground
  // and black as its default background: Wine's console leaves both to the
  // terminal.
  kAsWineShows,
};

// Empty when the terminal shows `expected` in every cell (its character, and
// its colour as `colours` says); otherwise a list of the differing cells (the
// first few) and the rows as shown.
std::string CompareScreen(const VirtualTerminal& shown, const ExpectedScreen& expected,
                          Colours colours = Colours::kExact);

// Empty when row 7 shows a time of day and row 15 a date line that the
// clock read between `before` and `after` gives (seconds since the epoch, in
// the UTC the child runs in); otherwise what the rows show.
// `offset` is the local time's lead over UTC, in seconds.
std::string CheckClockLines(const VirtualTerminal& shown, long long before, long long after,
                            long long offset = 0);

// Lines joined with CR LF after each, as every text file of the program wants.
std::string DosLines(std::initializer_list<std::string_view> lines);

// A drop file of 19 lines: the caller name on line 2, the second name on
// line 19, numbers on the integer lines 4, 12 and 14, other items filled in.
std::string DropFile(std::string_view callerName, std::string_view secondName);

// The first `count` lines of a text of CR LF lines, each with its CR LF.
std::string FirstLines(std::string_view dosText, int count);

// `size` bytes of a recognisable pattern (never zero at 115-116 either).
std::string NodeBytes(std::size_t size);

// `before` with the page-bell flag set, made up to 256 bytes with zeros when
// shorter.
std::string WithPageBell(std::string before, int flag);

// The fatal-error report line of `message` when it stands on `row` from
// column 1: "<message> in module NODEBELL at address XXXX:XXXX", the address
// four and four upper-case hexadecimal digits. Empty when the row shows
// anything else there.
std::string ReportLineOn(const VirtualTerminal& shown, int row, std::string_view message);

}  // namespace nodebell::e2e
