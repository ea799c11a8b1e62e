// What the fuzz targets hold the presenter's output to, read back through the
// tests' terminal (tests/fakes/frame_reader.h), which accepts only the
// sequences a Nodebell screen may use: CUP, ED 2, SGR with 0, 5, 30-37,
// 90-97 and 40-47, cursor hide and show, BEL, and the UTF-8 glyphs of code
// page 437. Anything else, a control byte or a sequence of another kind, is
// a byte that could steer the sysop's terminal, and the reading fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code_page_437.h"
#include "console/screen.h"
#include "fakes/code_page_437_chart.h"
#include "fakes/frame_reader.h"

namespace nodebell::fuzzing {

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
inline bool ShowsModel(const testing::FrameReader& shown, const Screen& screen, std::string& why) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const testing::ShownCell& cell = shown.At(row, column);
      const Cell& model = screen.At(row, column);
      const bool sameGlyph = cell.glyph == testing::Utf8(testing::Cp437CodePointOf(model.character));
      const bool sameColour = cell.foreground == (model.attribute & 0x0F) &&
                              cell.background == ((model.attribute >> 4) & 0x07) &&
                              cell.blink == ((model.attribute & 0x80) != 0);
      if (!sameGlyph || !sameColour) {
        why = "cell " + std::to_string(row) + "," + std::to_string(column) + " differs";
        return false;
      }
    }
  }
  const int column =
      screen.CursorColumn() > kScreenColumns ? kScreenColumns : screen.CursorColumn();
  if (shown.row != screen.CursorRow() || shown.column != column) {
    why = "the cursor is not where the model has it";
    return false;
  }
  return true;
}

}  // namespace nodebell::fuzzing
