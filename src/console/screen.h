// The console model: an 80 x 25 grid of cells, the current colour and the
// cursor, with the output rules by which every text reaches the screen.
//
// Data model:
//   - a cell holds one code-page-437 byte and one colour attribute laid out as
//     in the PC colour text mode: bit 7 blink, bits 6-4 background 0-7,
//     bits 3-0 foreground 0-15;
//   - the current colour applies to every cell written afterwards and to the
//     cells blanked by a clear or a scroll;
//   - the cursor is a row 1-25 and a column 1-81; column 81 is the pending
//     wrap reached when a byte has gone into column 80;
//   - the scroll window is rows 1-24: row 25 never scrolls.
// The model is the truth; a presenter shows it on a terminal. Nothing is ever
// read back from the screen by the program.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace nodebell {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kPendingWrapColumn = kScreenColumns + 1;
inline constexpr int kScrollRows = 24;

struct Cell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Colour numbers as the program passes them: foreground 0-31 (16-31 blink),
// background 0-7.
std::uint8_t ColourAttribute(int foreground, int background);

class Screen {
 public:
  Screen();

  // The console operations.
  void ClearScreen();
  void SetColour(int foreground, int background);
  void Locate(int row, int column);
  void Print(std::string_view text);
  void PrintLine(std::string_view text);

  // Writes the bytes of a report written to standard output while it is the
  // console: CR goes to column 1, LF one row down (the whole screen scrolls
  // at the bottom), every other byte takes the place of the character under
  // the cursor and keeps that cell's colour.
  void WriteTeletype(std::string_view bytes);

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  std::uint8_t CurrentAttribute() const { return attribute_; }
  // Bells rung and not yet taken by the presenter.
  int PendingBells() const { return pendingBells_; }
  int TakeBells();

 private:
  void LineAdvance();
  void ScrollUp(int lastRow, std::uint8_t blankAttribute);
  void PutByte(std::uint8_t byte);
  void WriteCell(std::uint8_t byte);
  void MoveCursor(int rowStep, int columnStep);

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attribute_;
  int pendingBells_ = 0;
};

}  // namespace nodebell
