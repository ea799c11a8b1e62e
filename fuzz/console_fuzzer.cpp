// The console on arbitrary texts at arbitrary positions and colours.
//
// The input is a program of console operations: clear, set colour, locate,
// print, print line, and the teletype writing of a fatal-error report. After
// each one:
//   - the cursor is within rows 1-25 and columns 1-81;
//   - row 25 never scrolls: a print that starts off row 25 leaves it as it
//     was (the cursor cannot reach it but by Locate), and one that starts on
//     it changes only cells that now hold a byte of the text, or the blank of
//     a tab, in the current colour;
// and at the first three "show" operations and at the end, the presenter's frame read back holds
// only the sequences of a Nodebell screen and shows every cell's glyph and
// colour and the cursor where the model has them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/presenter.h"
#include "console/screen.h"
#include "fuzz_check.h"
#include "terminal_output.h"

namespace nodebell {
namespace {

using Row = std::array<Cell, kScreenColumns>;

Row RowOf(const Screen& screen, int row) {
  Row cells;
  for (int column = 1; column <= kScreenColumns; ++column)
    cells[column - 1] = screen.At(row, column);
  return cells;
}

void CheckCursor(const Screen& screen) {
  FUZZ_CHECK(screen.CursorRow() >= 1 && screen.CursorRow() <= kScreenRows, "cursor row");
  FUZZ_CHECK(screen.CursorColumn() >= 1 && screen.CursorColumn() <= kPendingWrapColumn,
             "cursor column");
}

void CheckRow25(const Row& before, const Screen& screen, bool startedOnRow25,
                std::string_view text) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& now = screen.At(kScreenRows, column);
    if (now == before[column - 1]) continue;
    FUZZ_CHECK(startedOnRow25, "row 25 changed by a print that started off it");
    const bool fromText = text.find(static_cast<char>(now.character)) != std::string_view::npos ||
                          (now.character == 0x20 && text.find('\t') != std::string_view::npos);
    FUZZ_CHECK(fromText && now.attribute == screen.CurrentAttribute(),
               "a cell of row 25 changed that the text did not write");
  }
}

void CheckPresented(const Screen& screen, int bells) {
  testing::FrameReader shown;
  std::string why;
  shown.Feed(PresentScreen(screen, bells, bells % 2 == 1));
  if (!shown.problems.empty()) {
    std::fprintf(stderr, "%s\n", shown.problems.front().c_str());
    FUZZ_CHECK(false, "the frame holds a sequence a Nodebell screen never uses");
  }
  if (!fuzzing::ShowsModel(shown, screen, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    FUZZ_CHECK(false, "the frame does not show the model");
  }
  FUZZ_CHECK(shown.bells == bells, "the bells were not all sent");
  FUZZ_CHECK(shown.cursorVisible, "the frame leaves the cursor hidden");
}

}  // namespace
}  // namespace nodebell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  static const bool inert = fuzzing::GlyphsAreInert();
  FUZZ_CHECK(inert, "a glyph that a terminal takes for a control");

  Screen screen;
  std::size_t i = 0;
  const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  const auto text = [&]() {
    const std::size_t length = std::min<std::size_t>(next(), size - i);
    const std::string_view bytes(reinterpret_cast<const char*>(data + i), length);
    i += length;
    return bytes;
  };
  int shows = 0;
  while (i < size) {
    const std::uint8_t operation = next();
    const Row row25 = RowOf(screen, kScreenRows);
    const bool onRow25 = screen.CursorRow() == kScreenRows;
    switch (operation % 7) {
      case 0: screen.ClearScreen(); break;
      case 1: {
        const int foreground = next() % 32;
        screen.SetColour(foreground, next() % 8);
        FUZZ_CHECK(RowOf(screen, kScreenRows) == row25, "setting the colour changed a cell");
        break;
      }
      case 2: {
        const int row = 1 + next() % kScreenRows;
        const int column = 1 + next() % kScreenColumns;
        screen.Locate(row, column);
        FUZZ_CHECK(screen.CursorRow() == row && screen.CursorColumn() == column, "Locate");
        break;
      }
      case 3: {
        const std::string_view bytes = text();
        screen.Print(bytes);
        CheckRow25(row25, screen, onRow25, bytes);
        break;
      }
      case 4: {
        const std::string_view bytes = text();
        screen.PrintLine(bytes);
        CheckRow25(row25, screen, onRow25, bytes);
        FUZZ_CHECK(screen.CursorColumn() == 1, "a printed line did not end in column 1");
        FUZZ_CHECK(screen.CursorRow() <= kScrollRows, "a printed line ended on row 25");
        break;
      }
      case 5: screen.WriteTeletype(text()); break;
      case 6:
        if (shows++ < 3) CheckPresented(screen, screen.TakeBells());
        break;
    }
    CheckCursor(screen);
  }
  CheckPresented(screen, screen.TakeBells());
  return 0;
}
