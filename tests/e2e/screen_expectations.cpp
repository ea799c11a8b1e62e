/*
 * Builds the screen a run should leave, cell by cell, compares a terminal's contents with it, and
 * makes the input files and expected node bytes for the tests. Painting methods write glyph and
 * colour into two parallel arrays, so a later call overwrites an earlier one and the order of
 * calls matters. CompareScreen then walks both screens and returns text, empty on a match, which a
 * test can print as its failure message. Values that depend on the clock are left open in the
 * expected screen and checked against a range of readings instead.
 */
#include "screen_expectations.h"

#include <cstdio>
#include <ctime>
#include <regex>
#include <sstream>

#include "fakes/code_page_437_chart.h"
#include "fakes/drop_file_text.h"
#include "fakes/status_frame.h"

namespace nodebell::e2e {
namespace {

using testing::AppendUtf8;
using testing::Utf8;

}  // namespace

ExpectedScreen::ExpectedScreen() {
  cells_.fill(U' ');
  colours_.fill(kLightGrey);
}

// Each frame row has to decode to at least kTerminalColumns glyphs, because the inner loop indexes
// that many without checking the length.
void ExpectedScreen::Frame() {
  for (int row = 1; row <= testing::kFrameRows; ++row) {
    const std::u32string glyphs = testing::CodePoints(testing::kStatusFrame[row - 1]);
    for (int column = 1; column <= kTerminalColumns; ++column) {
      PutGlyph(row, column, glyphs[static_cast<std::size_t>(column - 1)], kBlue);
    }
  }
}

void ExpectedScreen::StatusScreen(std::string_view dateLine, std::string_view timeText) {
  // Painted after Frame, since these texts replace frame cells; the other order would put frame
  // glyphs over them.
  Frame();
  Put(2, 60, "Nodebell ver " NODEBELL_VERSION, kYellow);
  Put(15, 30, "Today is " + std::string(dateLine), kBrightWhite);
  Put(4, 33, "Tarnwick Software Co. brings you Nodebell", kBrightWhite);
  Put(5, 33, "A utility that will toggle your node's page", kBrightWhite);
  Put(6, 33, "bell from the command line of the program", kBrightWhite);
  Put(7, 33, "or based on who is logged on against a list", kBrightWhite);
  Put(8, 33, "you configure of who you want paging you.", kBrightWhite);
  Put(7, 2, "Current time is ", kLightBlue);
  // "Current time is " fills columns 2 to 17, so the time starts at 18.
  Put(7, 18, timeText, kBrightWhite);
}

void ExpectedScreen::StatusScreenOnAnyClock() {
  StatusScreen("", "");
  for (int column = 18; column <= 25; ++column) PutGlyph(7, column, kAnyCharacter, kBrightWhite);
  // "Today is " ends at column 38, and the longest date, such as "September 30,2026", takes 17
  // cells, 39 to 55. The colour is open too, because a shorter date ends earlier and leaves cells
  // it did not paint.
  for (int column = 39; column <= 55; ++column) PutGlyph(15, column, kAnyCharacter, kAnyColour);
}

void ExpectedScreen::UsageBlock() {
  // The trailing blanks count: they replace what was in those cells, and CompareScreen checks the
  // colour of a blank as well.
  Put(17, 2, "Usage:" + std::string(45, ' '), kLightCyan);
  Put(18, 2, " Nodebell nodebell.cfg On  or Nodebell nodebell.cfg Off           ", kLightCyan);
  Put(19, 2, " Where nodebell.cfg is your config file and 'On' is wether you want it on or",
      kLightCyan);
  Put(20, 2, " 'Off'if you want it off", kLightCyan);
  Put(21, 2, "             Or Nodebell nodebell.cfg", kLightCyan);
  Put(22, 2, "  Use this if you want to check it against a list as to toggle your bell",
      kLightCyan);
}

void ExpectedScreen::ReadingLine(std::string_view configWord) {
  std::string shown(configWord);
  for (char& c : shown)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  Put(17, 2, "Reading configuration from " + shown + std::string(18, ' '), kLightCyan);
}

// The text has to fit in its row: Index is linear, so a cell past the last column is the first of
// the next row. The cast to unsigned char keeps a byte above 0x7F from turning into a huge code
// point where char is signed.
void ExpectedScreen::Put(int row, int column, std::string_view ascii, int colour) {
  for (std::size_t i = 0; i < ascii.size(); ++i)
    PutGlyph(row, column + static_cast<int>(i), static_cast<unsigned char>(ascii[i]), colour);
}

void ExpectedScreen::PutGlyph(int row, int column, char32_t glyph, int colour) {
  cells_[Index(row, column)] = glyph;
  colours_[Index(row, column)] = colour;
}

// A blank row brings `last` down to 0 and gives a bare LF, so the number of lines stays
// kTerminalRows.
std::string ExpectedScreen::PlainText() const {
  std::string text;
  for (int row = 1; row <= kTerminalRows; ++row) {
    int last = kTerminalColumns;
    while (last >= 1 && Character(row, last) == U' ') --last;
    for (int column = 1; column <= last; ++column) AppendUtf8(text, Character(row, column));
    text.push_back('\n');
  }
  return text;
}

std::string CompareScreen(const VirtualTerminal& shown, const ExpectedScreen& expected,
                          Colours colours) {
  std::ostringstream differences;
  int count = 0;
  for (int row = 1; row <= kTerminalRows; ++row) {
    for (int column = 1; column <= kTerminalColumns; ++column) {
      const VtCell cell = shown.At(row, column);
      const char32_t character = expected.Character(row, column);
      const int colour = expected.Colour(row, column);
      const bool sameCharacter = character == kAnyCharacter || cell.character == character;
      const bool wine = colours == Colours::kAsWineShows;
      // Two different meanings of -1 meet here: kAnyColour on the expected side, the terminal's
      // default foreground on the cell's side.
      const bool sameForeground = colour == kAnyColour || cell.foreground == colour ||
                                  (wine && colour == kLightGrey && cell.foreground == -1);
      // kAnyColour frees the foreground only; background, blink and bold are still checked.
      const bool sameColour = (cell.background == 0 || (wine && cell.background == -1)) &&
                              !cell.blink && !cell.bold && sameForeground;
      const bool same = sameCharacter && (sameColour || colours == Colours::kIgnored);
      if (same) continue;
      // Cells after the eighth are counted but not described, so the total in the message stays
      // right.
      if (++count > 8) continue;
      differences << "  row " << row << " column " << column << ": shows '" << Utf8(cell.character)
                  << "' colour " << cell.foreground << " on " << cell.background
                  << (cell.blink ? " blink" : "") << (cell.bold ? " bold" : "") << ", expected '"
                  << Utf8(character) << "' colour " << colour << " on 0\n";
    }
  }
  if (count == 0) return {};
  std::ostringstream message;
  message << count << " cells differ:\n" << differences.str() << "The screen shows:\n";
  for (int row = 1; row <= kTerminalRows; ++row)
    message << (row < 10 ? " " : "") << row << "|" << shown.Text(row) << "|\n";
  return message.str();
}

namespace {

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// The time text and date line for a clock reading in UTC (whole seconds: the
// hundredths of the reading are not known, so both roundings are offered).
void ClockTexts(long long seconds, std::string& time, std::string& date) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The caller has already added the offset, so the UTC conversion yields local time without
  // consulting the host's zone.
  gmtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  time = text;
  std::snprintf(text, sizeof text, "Today is %s %d,%04d", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900);
  date = text;
}

}  // namespace

std::string CheckClockLines(const VirtualTerminal& shown, long long before, long long after,
                            long long offset) {
  const std::string time = shown.Text(7, 18, 8);
  const std::string dateRow = shown.Text(15, 30, 26);
  // Rounding by the hundredths can carry one second past the last reading.
  for (long long s = before; s <= after + 1; ++s) {
    std::string expectedTime;
    std::string expectedDate;
    // Time and date come from the same second, so a time from before midnight beside the next
    // day's date matches no reading.
    ClockTexts(s + offset, expectedTime, expectedDate);
    const std::string shownDate = dateRow.substr(0, expectedDate.size());
    // What follows the date must be blank: "Today is May 1,2026" takes 19 of the 26 columns, and a
    // leftover character in the other 7 fails.
    const std::string rest = dateRow.substr(expectedDate.size());
    if (time == expectedTime && shownDate == expectedDate &&
        rest.find_first_not_of(' ') == std::string::npos)
      return {};
  }
  return "row 7 shows the time \"" + time + "\" and row 15 \"" + dateRow +
         "\", not a reading of the clock during the run";
}

std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string DropFile(std::string_view callerName, std::string_view secondName) {
  return nodebell::testing::DropFileText(callerName, secondName);
}

std::string FirstLines(std::string_view dosText, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count && end < dosText.size(); ++line) {
    const std::size_t next = dosText.find("\r\n", end);
    // For "A\r\nBC\r\nD", `end` goes 0, 3, 7; a third line finds no CR LF and takes the rest, so a
    // count that is too large returns the whole text.
    end = next == std::string_view::npos ? dosText.size() : next + 2;
  }
  return std::string(dosText.substr(0, end));
}

std::string NodeBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The factor 37 is odd, so no value repeats within 256 bytes and a shifted or misplaced byte
  // shows up.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  // Both flag bytes differ from those of flags 0 and 1, so a run that leaves either one unwritten
  // is noticed.
  if (size > 116) bytes[115] = bytes[116] = '\x55';
  return bytes;
}

std::string WithPageBell(std::string before, int flag) {
  if (before.size() < 256) before.resize(256, '\0');
  // Low byte first: flag 1 gives 01 00. The resize above only grows the text, so a 300-byte file
  // keeps its length and tail.
  before[115] = static_cast<char>(flag & 0xFF);
  before[116] = static_cast<char>((flag >> 8) & 0xFF);
  return before;
}

std::string ReportLineOn(const VirtualTerminal& shown, int row, std::string_view message) {
  const std::string prefix = std::string(message) + " in module NODEBELL at address ";
  // The extra 9 columns hold the address: four digits, a colon, four digits.
  const std::string text = shown.Text(row, 1, static_cast<int>(prefix.size()) + 9);
  static const std::regex address("[0-9A-F]{4}:[0-9A-F]{4}");
  // The prefix is checked first, which also guarantees that the substr below starts within the
  // text.
  if (text.compare(0, prefix.size(), prefix) != 0) return {};
  if (!std::regex_match(text.substr(prefix.size()), address)) return {};
  return text;
}

}  // namespace nodebell::e2e
