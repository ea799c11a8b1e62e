#include "console/presenter.h"

#include <array>

#include "console/screen.h"

namespace nodebell {
namespace {

// UTF-8 of the code-page-437 glyph of every byte.
constexpr std::array<std::string_view, 256> kGlyphs = {
    "\x20", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",  // 00
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",  // 08
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",  // 10
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",  // 18
    "\x20", "\x21", "\x22", "\x23", "\x24", "\x25", "\x26", "\x27",  // 20
    "\x28", "\x29", "\x2A", "\x2B", "\x2C", "\x2D", "\x2E", "\x2F",  // 28
    "\x30", "\x31", "\x32", "\x33", "\x34", "\x35", "\x36", "\x37",  // 30
    "\x38", "\x39", "\x3A", "\x3B", "\x3C", "\x3D", "\x3E", "\x3F",  // 38
    "\x40", "\x41", "\x42", "\x43", "\x44", "\x45", "\x46", "\x47",  // 40
    "\x48", "\x49", "\x4A", "\x4B", "\x4C", "\x4D", "\x4E", "\x4F",  // 48
    "\x50", "\x51", "\x52", "\x53", "\x54", "\x55", "\x56", "\x57",  // 50
    "\x58", "\x59", "\x5A", "\x5B", "\x5C", "\x5D", "\x5E", "\x5F",  // 58
    "\x60", "\x61", "\x62", "\x63", "\x64", "\x65", "\x66", "\x67",  // 60
    "\x68", "\x69", "\x6A", "\x6B", "\x6C", "\x6D", "\x6E", "\x6F",  // 68
    "\x70", "\x71", "\x72", "\x73", "\x74", "\x75", "\x76", "\x77",  // 70
    "\x78", "\x79", "\x7A", "\x7B", "\x7C", "\x7D", "\x7E", "\xE2\x8C\x82",  // 78
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",  // 80
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",  // 88
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",  // 90
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",  // 98
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",  // A0
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",  // A8
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",  // B0
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",  // B8
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",  // C0
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",  // C8
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",  // D0
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",  // D8
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",  // E0
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",  // E8
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",  // F0
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",  // F8
};

// The longest glyph, which the plain screen makes room for.
constexpr std::size_t kLongestGlyph = 3;
static_assert([] {
  for (const std::string_view glyph : kGlyphs) {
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
  return static_cast<char16_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                               (byte(2) & 0x3F));
}

// The glyph table once more as code points, so the two can never disagree.
constexpr std::array<char16_t, 256> kCodePoints = [] {
  std::array<char16_t, 256> points{};
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = DecodeGlyph(kGlyphs[i]);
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

std::string_view Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

char16_t Cp437CodePoint(std::uint8_t byte) { return kCodePoints[byte]; }

std::string SgrFor(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1B[0;";
  if (attribute & 0x80) sgr += "5;";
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
  int lastAttribute = -1;
  for (int row = 1; row <= kScreenRows; ++row) {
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
      frame.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))] =
          TerminalCell{kCodePoints[cell.character], cell.attribute};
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
