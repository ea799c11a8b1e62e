// The text screen on DOS: the cells written into the adapter's memory, the
// cursor and the bell through the BIOS.
#include <array>
#include <cstdint>

#include "host/dos_calls.h"
#include "host/dos_decisions.h"
#include "host/dos_host.h"

namespace nodebell {
DosTerminal::DosTerminal() {
  route_ = IsConsoleOutput(DosDeviceInformation(1)) ? ScreenRoute::kStandardOutput
                                                    : ScreenRoute::kControllingTerminal;
  showsStandardError_ = IsConsoleOutput(DosDeviceInformation(2));
}

void DosTerminal::WriteCells(const CellFrame& frame) {
  DosRegisters mode;
  mode.ax = 0x0F00;
  NodebellVideo(&mode);
  const VideoAdapter adapter = AdapterOfMode(static_cast<std::uint8_t>(mode.ax));
  if (adapter.setTextMode) {
    DosRegisters set;
    set.ax = 0x0003;
    NodebellVideo(&set);
    mode.ax = 0x0F00;
    NodebellVideo(&mode);
  }
  const std::uint16_t page = mode.bx & 0xFF00;  // BH
  // The offset of the page shown, as the BIOS keeps it (0040:004Eh).
  std::uint16_t pageStart = 0;
  NodebellReadFar(0x0040, 0x004E, &pageStart, sizeof pageStart);

  // Row by row, character and attribute, as the adapter holds them.
  std::array<std::uint8_t, CellFrame::kColumns * 2> rowBytes;
  for (int row = 0; row < CellFrame::kRows; ++row) {
    for (int column = 0; column < CellFrame::kColumns; ++column) {
      const TerminalCell& cell = frame.At(row + 1, column + 1);
      rowBytes[column * 2] = cell.character;
      rowBytes[column * 2 + 1] =
          adapter.monochrome ? MonochromeAttribute(cell.attribute) : cell.attribute;
    }
    NodebellWriteFar(adapter.segment, pageStart + row * rowBytes.size(), rowBytes.data(),
                     rowBytes.size());
  }

  if (frame.clear) {
    // An EGA or VGA may show more rows than 25 (0040:0084h holds the last
    // row's number there, 0 before it): they are cleared too.
    std::uint8_t lastRow = 0;
    NodebellReadFar(0x0040, 0x0084, &lastRow, sizeof lastRow);
    for (std::size_t i = 0; i < rowBytes.size(); i += 2) {
      rowBytes[i] = 0x20;
      rowBytes[i + 1] = 0x07;
    }
    for (int row = CellFrame::kRows; row <= lastRow && row < 64; ++row) {
      NodebellWriteFar(adapter.segment, pageStart + row * rowBytes.size(), rowBytes.data(),
                       rowBytes.size());
    }
  }

  // The bell as the BIOS's teletype writes it: a beep, nothing on the screen.
  for (int bell = 0; bell < frame.bells; ++bell) {
    DosRegisters r;
    r.ax = 0x0E07;
    r.bx = page;
    NodebellVideo(&r);
  }
  DosRegisters cursor;
  cursor.ax = 0x0200;
  cursor.bx = page;
  cursor.dx = static_cast<std::uint16_t>(((frame.cursorRow - 1) << 8) | (frame.cursorColumn - 1));
  NodebellVideo(&cursor);
}

}  // namespace nodebell
