// Reads back what the presenter sent to a terminal, accepting only the
// sequences a Nodebell screen may use: CUP, ED 2, SGR with 0, 5, 30-37, 90-97
// and 40-47, cursor hide and show, BEL, and the UTF-8 glyphs of code page
// 437. Anything else, a control byte or a sequence of another kind, is a
// byte that could steer the sysop's terminal, and the reading fails.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/presenter.h"
#include "console/screen.h"

namespace nodebell::fuzzing {

struct TerminalCell {
  int character = -1;  // code-page-437 byte; -1 until a glyph lands here
  std::uint8_t attribute = 0;
};

// The picture on the terminal, in the model's terms.
struct TerminalPicture {
  std::array<std::array<TerminalCell, kScreenColumns>, kScreenRows> cells{};
  int row = 1;
  int column = 1;
  int bells = 0;
  bool cursorShown = true;
  bool colourReset = false;  // the last SGR was a bare reset
};

class TerminalReader {
 public:
  TerminalReader() {
    for (int byte = 0; byte < 256; ++byte) {
      const std::uint32_t glyph = Packed(Cp437Glyph(static_cast<std::uint8_t>(byte)));
      if (!glyphs_.count(glyph) || byte == 0x20) glyphs_[glyph] = byte;  // 0x00 shows as 0x20
    }
  }

  // Applies `bytes` to `picture`; on a byte that is none of the presenter's
  // sequences, returns false and names it in `why`.
  bool Read(std::string_view bytes, TerminalPicture& picture, std::string& why) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x07) {
        ++picture.bells;
        ++i;
      } else if (byte == 0x1B) {
        if (!Escape(bytes, i, picture, why)) return false;
      } else if (byte < 0x20 || byte == 0x7F) {
        why = "control byte " + std::to_string(byte);
        return false;
      } else if (!Glyph(bytes, i, picture, why)) {
        return false;
      }
    }
    return true;
  }

 private:
  static bool Number(std::string_view bytes, std::size_t& i, int& n) {
    const std::size_t start = i;
    n = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - start < 4) {
      n = n * 10 + (bytes[i++] - '0');
    }
    return i != start;
  }

  bool Escape(std::string_view bytes, std::size_t& i, TerminalPicture& picture, std::string& why) {
    const std::size_t start = i;
    why = "escape sequence at byte " + std::to_string(start);
    if (++i >= bytes.size() || bytes[i] != '[') return false;
    ++i;
    const std::string_view rest = bytes.substr(i);
    if (rest.starts_with("?25l") || rest.starts_with("?25h")) {
      picture.cursorShown = rest[3] == 'h';
      i += 4;
      return true;
    }
    if (rest.starts_with("2J")) {
      for (auto& row : picture.cells) row.fill(TerminalCell{});
      i += 2;
      return true;
    }
    int first = 0;
    if (!Number(bytes, i, first) || i >= bytes.size()) return false;
    if (bytes[i] == ';') {
      // CUP row;column H, or the first of several SGR parameters.
      std::size_t j = i + 1;
      int second = 0;
      if (Number(bytes, j, second) && j < bytes.size() && bytes[j] == 'H') {
        if (first < 1 || first > kScreenRows || second < 1 || second > kScreenColumns) {
          why = "cursor position outside the screen";
          return false;
        }
        picture.row = first;
        picture.column = second;
        i = j + 1;
        return true;
      }
    }
    // SGR: parameters separated by ';', ended by 'm'.
    Sgr sgr;
    int parameter = first;
    for (;;) {
      if (!sgr.Apply(parameter)) {
        why = "SGR parameter " + std::to_string(parameter);
        return false;
      }
      if (i >= bytes.size()) return false;
      if (bytes[i] == 'm') break;
      if (bytes[i] != ';') return false;
      ++i;
      if (!Number(bytes, i, parameter)) return false;
    }
    ++i;
    foreground_ = sgr.reset ? sgr.foreground : (sgr.foreground >= 0 ? sgr.foreground : foreground_);
    background_ = sgr.reset ? sgr.background : (sgr.background >= 0 ? sgr.background : background_);
    blink_ = sgr.reset ? sgr.blink : (blink_ || sgr.blink);
    picture.colourReset = sgr.reset && sgr.foreground < 0 && sgr.background < 0 && !sgr.blink;
    return true;
  }

  struct Sgr {
    bool reset = false;
    bool blink = false;
    int foreground = -1;
    int background = -1;
    bool Apply(int p) {
      static constexpr std::array<int, 8> kIbmOrder = {0, 4, 2, 6, 1, 5, 3, 7};
      if (p == 0) {
        reset = true;
        blink = false;
        foreground = background = -1;
      } else if (p == 5) {
        blink = true;
      } else if (p >= 30 && p <= 37) {
        foreground = kIbmOrder[p - 30];
      } else if (p >= 90 && p <= 97) {
        foreground = 8 + kIbmOrder[p - 90];
      } else if (p >= 40 && p <= 47) {
        background = kIbmOrder[p - 40];
      } else {
        return false;
      }
      return true;
    }
  };

  bool Glyph(std::string_view bytes, std::size_t& i, TerminalPicture& picture, std::string& why) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto found =
        length <= bytes.size() - i ? glyphs_.find(Packed(bytes.substr(i, length))) : glyphs_.end();
    if (found == glyphs_.end()) {
      why = "a byte sequence that is no code-page-437 glyph at byte " + std::to_string(i);
      return false;
    }
    if (picture.column > kScreenColumns) {
      why = "a glyph past column 80";
      return false;
    }
    if (foreground_ < 0 || background_ < 0) {
      why = "a glyph without an explicit colour";
      return false;
    }
    TerminalCell& cell = picture.cells[picture.row - 1][picture.column - 1];
    cell.character = found->second;
    cell.attribute =
        static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | (background_ << 4) | foreground_);
    ++picture.column;
    i += length;
    return true;
  }

  // The bytes of a glyph (at most four) as one number, the length on top.
  static std::uint32_t Packed(std::string_view glyph) {
    std::uint32_t packed = static_cast<std::uint32_t>(glyph.size()) << 24;
    for (std::size_t k = 0; k < glyph.size() && k < 3; ++k) {
      packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(glyph[k])) << (8 * k);
    }
    return glyph.size() > 3 ? 0xFFFFFFFFu : packed;
  }

  std::unordered_map<std::uint32_t, int> glyphs_;
  int foreground_ = -1;
  int background_ = -1;
  bool blink_ = false;
};

// True when every glyph is one UTF-8 character that no terminal takes for a
// control: no C0 or C1 control and no DEL.
inline bool GlyphsAreInert() {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    if (glyph.empty() || glyph.size() > 3) return false;
    const auto lead = static_cast<unsigned char>(glyph[0]);
    std::uint32_t code = lead;
    if (glyph.size() == 2) code = ((lead & 0x1Fu) << 6) | (glyph[1] & 0x3Fu);
    if (glyph.size() == 3)
      code = ((lead & 0x0Fu) << 12) | ((glyph[1] & 0x3Fu) << 6) | (glyph[2] & 0x3Fu);
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return false;
  }
  return true;
}

// True when the terminal shows the model: every cell's glyph and colour,
// and the cursor at the model's (column 81 shown as 80).
inline bool ShowsModel(const TerminalPicture& picture, const Screen& screen, std::string& why) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const TerminalCell& shown = picture.cells[row - 1][column - 1];
      const Cell& cell = screen.At(row, column);
      const int character = cell.character == 0x00 ? 0x20 : cell.character;
      if (shown.character != character || shown.attribute != cell.attribute) {
        why = "cell " + std::to_string(row) + "," + std::to_string(column) + " differs";
        return false;
      }
    }
  }
  const int column =
      screen.CursorColumn() > kScreenColumns ? kScreenColumns : screen.CursorColumn();
  if (picture.row != screen.CursorRow() || picture.column != column) {
    why = "the cursor is not where the model has it";
    return false;
  }
  return true;
}

}  // namespace nodebell::fuzzing
