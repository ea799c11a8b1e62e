// For tests and fuzz targets: a tiny terminal that reads presenter output
// back into cells.
//
// It understands exactly the sequences the presenter may send (CUP, ED 2,
// SGR 0/5/30-37/90-97/40-47, DECTCEM, BEL) and the UTF-8 glyphs of code page
// 437, and records as a problem anything else: another sequence, a control
// byte that is not ESC or BEL, a byte sequence that is no code-page-437
// glyph, a glyph written outside columns 1-80, a cell written without a
// foreground or a background. Colours are turned back from ANSI order into
// IBM colour numbers with a table of its own, so a test compares the result
// with the model.
#pragma once

#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fakes/code_page_437_chart.h"

namespace nodebell::testing {

struct ShownCell {
  std::string glyph;    // UTF-8; empty when nothing was written there
  int foreground = -1;  // IBM colour number 0-15, -1 when none was set
  int background = -1;  // IBM colour number 0-7, -1 when none was set
  bool blink = false;
};

class FrameReader {
 public:
  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x07) {
        ++bells;
        ++i;
      } else if (byte == 0x1B) {
        i = Sequence(bytes, i);
      } else if (byte < 0x20 || byte == 0x7F) {
        Problem("raw control byte " + std::to_string(byte));
        ++i;
      } else {
        i = Glyph(bytes, i);
      }
    }
  }

  const ShownCell& At(int row, int column) const { return cells[row - 1][column - 1]; }

  std::array<std::array<ShownCell, 80>, 25> cells;
  int row = 1;
  int column = 1;
  bool cursorVisible = true;
  int bells = 0;
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool colourReset = false;  // the last SGR was a bare reset
  std::vector<std::string> problems;

 private:
  // ANSI colour order back to IBM colour order.
  static constexpr std::array<int, 8> kIbmOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

  void Problem(std::string what) { problems.push_back(std::move(what)); }

  static const std::unordered_set<std::string>& Cp437Glyphs() {
    static const std::unordered_set<std::string> glyphs = [] {
      std::unordered_set<std::string> all;
      for (int byte = 0; byte < 256; ++byte) all.insert(Utf8(Cp437CodePointOf(byte)));
      return all;
    }();
    return glyphs;
  }

  std::size_t Sequence(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      Problem("ESC without [");
      return i + 1;
    }
    std::size_t j = i + 2;
    const bool privateMode = j < bytes.size() && bytes[j] == '?';
    if (privateMode) ++j;
    std::vector<int> params;
    int value = 0;
    bool any = false;
    while (j < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        params.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (bytes[j] - '0');
        any = true;
      }
      ++j;
    }
    if (any || !params.empty()) params.push_back(any ? value : 0);
    if (j >= bytes.size()) {
      Problem("unterminated sequence");
      return j;
    }
    const char final = bytes[j];
    if (privateMode) {
      if (params == std::vector<int>{25} && (final == 'h' || final == 'l')) {
        cursorVisible = final == 'h';
      } else {
        Problem("unknown private sequence");
      }
    } else if (final == 'H' && params.size() == 2) {
      row = params[0];
      column = params[1];
      if (row < 1 || row > 25 || column < 1 || column > 80) Problem("CUP outside the model");
    } else if (final == 'J' && params == std::vector<int>{2}) {
      for (auto& r : cells) r.fill(ShownCell{});
    } else if (final == 'm') {
      if (params.empty()) params.push_back(0);
      for (const int p : params) Sgr(p);
      colourReset = params == std::vector<int>{0};
    } else {
      Problem(std::string("unknown sequence ending in ") + final);
    }
    return j + 1;
  }

  void Sgr(int p) {
    if (p == 0) {
      foreground = -1;
      background = -1;
      blink = false;
    } else if (p == 5) {
      blink = true;
    } else if (p >= 30 && p <= 37) {
      foreground = kIbmOfAnsi[p - 30];
    } else if (p >= 90 && p <= 97) {
      foreground = 8 + kIbmOfAnsi[p - 90];
    } else if (p >= 40 && p <= 47) {
      background = kIbmOfAnsi[p - 40];
    } else {
      Problem("SGR " + std::to_string(p));
    }
  }

  std::size_t Glyph(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    } else if (lead >= 0x80) {
      Problem("stray UTF-8 continuation byte");
    }
    if (i + length > bytes.size()) {
      Problem("cut UTF-8 sequence");
      return bytes.size();
    }
    const std::string glyph(bytes.substr(i, length));
    if (Cp437Glyphs().count(glyph) == 0) Problem("no code-page-437 glyph: " + glyph);
    if (column > 80) {
      Problem("glyph beyond column 80");
    } else {
      if (foreground < 0) Problem("cell written without a foreground");
      if (background < 0) Problem("cell written without a background");
      cells[row - 1][column - 1] = ShownCell{glyph, foreground, background, blink};
      ++column;
    }
    return i + length;
  }
};

}  // namespace nodebell::testing
