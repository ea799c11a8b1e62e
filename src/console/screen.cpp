#include "console/screen.h"

#include <algorithm>

namespace nodebell {
namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kStartAttribute = 0x07;  // light grey on black

constexpr bool IsTabStop(int column) { return column % 8 == 1 && column > 1; }

// The bytes that do something else than take the next cell: BEL, TAB, LF,
// VT, FF, CR and the cursor moves 1C-1F.
constexpr std::uint32_t kActionBytes = 1u << 0x07 | 1u << 0x09 | 1u << 0x0A | 1u << 0x0B |
                                       1u << 0x0C | 1u << 0x0D | 1u << 0x1C | 1u << 0x1D |
                                       1u << 0x1E | 1u << 0x1F;
constexpr bool IsActionByte(std::uint8_t byte) {
  return byte < 0x20 && (kActionBytes >> byte & 1) != 0;
}

}  // namespace

std::uint8_t ColourAttribute(int foreground, int background) {
  const bool blink = foreground >= 16;
  const int colour = foreground & 0x0F;
  return static_cast<std::uint8_t>((blink ? 0x80 : 0) | ((background & 0x07) << 4) | colour);
}

Screen::Screen() : attribute_(kStartAttribute) {
  for (auto& row : cells_) row.fill(Cell{kBlank, kStartAttribute});
}

void Screen::ClearScreen() {
  for (auto& row : cells_) row.fill(Cell{kBlank, attribute_});
  row_ = 1;
  column_ = 1;
}

void Screen::SetColour(int foreground, int background) {
  attribute_ = ColourAttribute(foreground, background);
}

void Screen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
}

void Screen::Print(std::string_view text) {
  if (text.empty()) return;
  // Fit test: a text that does not fit into the rest of the row starts on
  // the next one, so a text of at most 80 bytes is never split.
  const auto cellsLeft = static_cast<std::size_t>(kPendingWrapColumn - column_);
  if (column_ != 1 && text.size() > cellsLeft) LineAdvance();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (IsActionByte(byte)) {
      PutByte(byte);
      ++i;
      continue;
    }
    // A run of bytes that each take the next cell, written up to the end of
    // the row at a time: what PutByte would do byte by byte.
    // Kept in locals, which the cell stores cannot alias.
    if (column_ == kPendingWrapColumn) LineAdvance();
    Cell* const row = cells_[row_ - 1].data();
    const std::uint8_t attribute = attribute_;
    int column = column_;
    do {
      row[column - 1] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
      ++column;
      ++i;
    } while (i < text.size() && column <= kScreenColumns &&
             !IsActionByte(static_cast<std::uint8_t>(text[i])));
    column_ = column;
  }
}

void Screen::PrintLine(std::string_view text) {
  Print(text);
  LineAdvance();
}

int Screen::TakeBells() {
  const int bells = pendingBells_;
  pendingBells_ = 0;
  return bells;
}

void Screen::LineAdvance() {
  if (row_ >= kScrollRows) {
    ScrollUp(kScrollRows, attribute_);
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  column_ = 1;
}

// Rows 1..lastRow move up by one; row lastRow becomes blank.
void Screen::ScrollUp(int lastRow, std::uint8_t blankAttribute) {
  std::copy(cells_.begin() + 1, cells_.begin() + lastRow, cells_.begin());
  cells_[lastRow - 1].fill(Cell{kBlank, blankAttribute});
}

void Screen::WriteCell(std::uint8_t byte) {
  if (column_ == kPendingWrapColumn) LineAdvance();
  cells_[row_ - 1][column_ - 1] = Cell{byte, attribute_};
  ++column_;
}

void Screen::PutByte(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      ++pendingBells_;
      return;
    case 0x09:
      do {
        WriteCell(kBlank);
      } while (!IsTabStop(column_));
      return;
    case 0x0A:
    case 0x0D:
      LineAdvance();
      return;
    case 0x0B:
      row_ = 1;
      column_ = 1;
      return;
    case 0x0C:
      for (int r = 0; r < kScrollRows; ++r) cells_[r].fill(Cell{kBlank, attribute_});
      row_ = 1;
      column_ = 1;
      return;
    case 0x1C:
      MoveCursor(0, +1);
      return;
    case 0x1D:
      MoveCursor(0, -1);
      return;
    case 0x1E:
      MoveCursor(-1, 0);
      return;
    case 0x1F:
      MoveCursor(+1, 0);
      return;
    default:
      WriteCell(byte);  // printable, or a control byte shown as its glyph
  }
}

// The cursor moves of bytes 1C-1F: they write nothing and never scroll. Right
// from column 80 goes on in column 1 of the next row, left from column 1 in
// column 80 of the row above; a move that would leave rows 1-24 does nothing,
// and on row 25 only moves within the row take effect. The pending-wrap
// column counts as column 80, where the visible cursor stands.
void Screen::MoveCursor(int rowStep, int columnStep) {
  int row = row_;
  int column = std::min(column_, kScreenColumns) + columnStep;
  row += rowStep;
  if (column > kScreenColumns) {
    column = 1;
    ++row;
  } else if (column < 1) {
    column = kScreenColumns;
    --row;
  }
  if (row_ == kScreenRows) {
    if (row != kScreenRows) return;
  } else if (row < 1 || row > kScrollRows) {
    return;
  }
  row_ = row;
  column_ = column;
}

void Screen::WriteTeletype(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x0D) {
      column_ = 1;
      continue;
    }
    if (byte == 0x0A) {
      if (row_ == kScreenRows) {
        ScrollUp(kScreenRows, kStartAttribute);
      } else {
        ++row_;
      }
      continue;
    }
    if (column_ == kPendingWrapColumn) {
      column_ = 1;
      if (row_ == kScreenRows) {
        ScrollUp(kScreenRows, kStartAttribute);
      } else {
        ++row_;
      }
    }
    cells_[row_ - 1][column_ - 1].character = byte;
    ++column_;
  }
}

}  // namespace nodebell
