/*
 * Renders the screen model in three forms: escape sequences, an array of cells, or trimmed plain
 * text. All three draw on the code-page-437 glyph table, the cell form through a code-point table
 * decoded from it at compile time. Nothing here keeps state or changes the model, so the caller
 * passes in the bells it has taken and says whether the frame clears or is the last.
 */
#include "console/presenter.h"

#include <array>

#include "code_page_437.h"
#include "console/screen.h"

namespace nodebell {
namespace {

// The longest glyph, which the plain screen makes room for.
constexpr std::size_t kLongestGlyph = 3;
// PlainTextScreen writes through an unchecked pointer into room sized by this limit, and
// DecodeGlyph reads at most three bytes, so a longer glyph must stop the build.
static_assert([] {
  for (const std::string_view glyph : kCp437Glyphs) {
    if (glyph.size() > kLongestGlyph) return false;
  }
  return true;
}());

// The code point of a UTF-8 sequence of one to three bytes.
constexpr char16_t DecodeGlyph(std::string_view utf8) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(utf8[i]));
  };
  if (utf8.size() == 1) return static_cast<char16_t>(byte(0));
  if (utf8.size() == 2) return static_cast<char16_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  // The box corner E2 95 94 gives 0x2000 | 0x0540 | 0x0014 = 0x2554.
  return static_cast<char16_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                               (byte(2) & 0x3F));
}

// The glyph table once more as code points, so the two can never disagree.
constexpr std::array<char16_t, 256> kCodePoints = [] {
  std::array<char16_t, 256> points{};
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = DecodeGlyph(kCp437Glyphs[i]);
  return points;
}();

// The model's cursor column as a terminal shows it: the pending wrap
// (column 81) stands on column 80.
int ShownCursorColumn(const Screen& screen) {
  return screen.CursorColumn() > kScreenColumns ? kScreenColumns : screen.CursorColumn();
}

// IBM colour order to ANSI colour order.
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out.push_back(static_cast<char>('0' + n % 10));
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1B[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

}  // namespace

char16_t Cp437CodePoint(std::uint8_t byte) { return kCodePoints[byte]; }

std::string SgrFor(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1B[0;";
  if (attribute & 0x80) sgr += "5;";
  // Attribute 0xDE, for example, is blink, foreground 14 and background 5: 90 + 3 and 40 + 5 make
  // ESC[0;5;93;45m. The leading 0 matters because it alone ends the blink of an earlier colour.
  AppendNumber(sgr, (foreground < 8 ? 30 : 90) + kAnsiOrder[foreground & 0x07]);
  sgr.push_back(';');
  AppendNumber(sgr, 40 + kAnsiOrder[background]);
  sgr.push_back('m');
  return sgr;
}

std::string PresentScreen(const Screen& screen, int bells, bool final, bool clear) {
  std::string out;
  out.reserve(8 * 1024);
  out.append(static_cast<std::size_t>(bells), '\x07');
  out += "\x1B[?25l";
  if (clear) out += "\x1B[2J";
  // No attribute equals -1, so the first cell always sends its colour; later cells send one only
  // on a change.
  int lastAttribute = -1;
  for (int row = 1; row <= kScreenRows; ++row) {
    // Each row is placed explicitly, so the picture does not rest on how the terminal wraps after
    // column 80 or on how wide it is.
    AppendCursorPosition(out, row, 1);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.attribute != lastAttribute) {
        out += SgrFor(cell.attribute);
        lastAttribute = cell.attribute;
      }
      out += Cp437Glyph(cell.character);
    }
  }
  if (final) out += "\x1B[0m";
  AppendCursorPosition(out, screen.CursorRow(), ShownCursorColumn(screen));
  out += "\x1B[?25h";
  return out;
}

CellFrame PresentCells(const Screen& screen, int bells, bool clear) {
  static_assert(CellFrame::kRows == kScreenRows && CellFrame::kColumns == kScreenColumns);
  CellFrame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      // Row 25, column 80 lands at index 24 * 80 + 79 = 1999.
      frame.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))] =
          TerminalCell{kCodePoints[cell.character], cell.attribute,
                       cell.character == 0 ? std::uint8_t{0x20} : cell.character};
    }
  }
  frame.cursorRow = screen.CursorRow();
  frame.cursorColumn = ShownCursorColumn(screen);
  frame.bells = bells;
  frame.clear = clear;
  return frame;
}

std::string PlainTextScreen(const Screen& screen) {
  // Written through a pointer into room for the longest screen, then cut to
  // what was written.
  std::string out(kScreenRows * (kScreenColumns * kLongestGlyph + 1), '\0');
  char* at = out.data();
  for (int row = 1; row <= kScreenRows; ++row) {
    // A row of blanks alone brings this to 0 and yields just its line end. Byte 0xFF, a no-break
    // space, counts as text.
    int last = kScreenColumns;
    while (last >= 1) {
      const std::uint8_t c = screen.At(row, last).character;
      if (c != 0x20 && c != 0x00) break;
      --last;
    }
    for (int column = 1; column <= last; ++column) {
      const std::uint8_t c = screen.At(row, column).character;
      if (c >= 0x20 && c < 0x7F) {
        *at++ = static_cast<char>(c);  // printable ASCII is its own glyph
      } else {
        for (const char byte : Cp437Glyph(c)) *at++ = byte;
      }
    }
    *at++ = '\n';
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

}  // namespace nodebell
