// The presenter: turns the console model into what a terminal is given: the
// bytes of a terminal that takes escape sequences, or the cells of a console
// that keeps a glyph and a colour per cell.
//
// Pure functions of the model. The terminal output uses only CUP, ED 2, SGR
// (0, 5, 30-37, 90-97, 40-47), DECTCEM and BEL; every cell goes out as the UTF-8
// encoding of its code-page-437 glyph, so no byte of a text that came from a
// file or the command line ever reaches the terminal as itself. A console of
// cells gets the same glyphs as UTF-16 code units and the model's colour
// attributes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code_page_437.h"  // Cp437Glyph, for the users of the glyphs
#include "host/host.h"

namespace nodebell {

class Screen;

// The same glyph as its Unicode code point.
char16_t Cp437CodePoint(std::uint8_t byte);

// The SGR sequence that selects `attribute` (reset first, then blink,
// foreground and background, the background always explicit).
std::string SgrFor(std::uint8_t attribute);

// A whole frame: the bells the model rang since the last frame, every cell of
// rows 1-25 and columns 1-80 with its colour, then the cursor at the model's
// cursor (column 81 shown as column 80). With `final` the frame ends with
// SGR 0 and the cursor shown, as the shell expects it at exit. With `clear`
// it first clears the whole terminal (ED 2), as the first frame of a run
// does: a terminal larger than 80 x 25 then shows nothing but the screen.
std::string PresentScreen(const Screen& screen, int bells, bool final, bool clear = false);

// A whole frame for a console of cells: every cell's glyph and attribute, the
// cursor at the model's cursor (column 81 shown as column 80) and the bells
// the model rang since the last frame; with `clear` the console is to clear
// itself first, as for the first frame of a run.
CellFrame PresentCells(const Screen& screen, int bells, bool clear = false);

// The screen as plain text: 25 lines of UTF-8 glyphs, trailing blanks
// removed, each ended by LF.
std::string PlainTextScreen(const Screen& screen);

}  // namespace nodebell
