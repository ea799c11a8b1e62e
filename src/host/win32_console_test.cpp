// The Windows console: cells drawn and read back, the key of the fatal-error
// report, modes put back. These need a console: run without one, they are
// skipped (the Windows stage, scripts/test-windows.sh, runs them in a
// pseudo-terminal, where Wine gives the program a console, and insists that
// none is skipped).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/win32_host.h"

namespace nodebell {
namespace {

// A screen buffer of its own, never shown, of `columns` x `rows` cells with
// its window `windowTop` rows down.
class ConsoleBuffer {
 public:
  // When the program has no console the creation fails and the constructor leaves early, with the
  // handle still invalid. Usable() then gives false and the test can skip instead of drawing on
  // nothing.
  ConsoleBuffer(SHORT columns, SHORT rows, SHORT windowTop, SHORT windowRows) {
    handle_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // The window must always fit into the buffer: shrink it first, size the
    // buffer, then place it.
    const SMALL_RECT corner{0, 0, 0, 0};
    // The corners of a window rectangle are inclusive, so this window is one cell and fits
    // whatever size the buffer takes next.
    SetConsoleWindowInfo(handle_, TRUE, &corner);
    SetConsoleScreenBufferSize(handle_, COORD{columns, rows});
    // In window coordinates the last row and column count too: for a window of 30 rows placed at
    // 40 the rows run from 40 to 69.
    const SMALL_RECT window{0, windowTop, static_cast<SHORT>(columns - 1),
                            static_cast<SHORT>(windowTop + windowRows - 1)};
    SetConsoleWindowInfo(handle_, TRUE, &window);
    // This becomes the buffer's current attribute, which DrawCellFrame reads as wAttributes and
    // uses for the clear. It differs from the 0x4F of the marked cells, so a blanked cell can be
    // told from an untouched one.
    SetConsoleTextAttribute(handle_, 0x1E);
    // Every cell marked, so that what the drawing touched shows.
    DWORD done = 0;
    FillConsoleOutputCharacterW(handle_, L'#', static_cast<DWORD>(columns * rows), COORD{0, 0},
                                &done);
    FillConsoleOutputAttribute(handle_, 0x4F, static_cast<DWORD>(columns * rows), COORD{0, 0},
                               &done);
  }
  ~ConsoleBuffer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Usable() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }

  // The coordinates count from 0 at the corner of the whole buffer, not of the window: with the
  // window at row 40, the first cell of a frame is At(0, 40).
  CHAR_INFO At(SHORT x, SHORT y) const {
    CHAR_INFO cell{};
    SMALL_RECT region{x, y, x, y};
    ReadConsoleOutputW(handle_, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return cell;
  }
  CONSOLE_SCREEN_BUFFER_INFO Info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle_, &info);
    return info;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test itself. It takes whatever has a Usable(), so ConsoleInput works with it as well.
#define REQUIRE_CONSOLE(buffer) \
  if (!(buffer).Usable()) GTEST_SKIP() << "no console to draw on (run in a terminal)"

// Neighbours in a row differ in glyph and attribute, and neighbours in a column differ by 7 in
// attribute, so a frame drawn one cell off does not match.
CellFrame PatternFrame() {
  CellFrame frame;
  for (int row = 1; row <= CellFrame::kRows; ++row) {
    for (int column = 1; column <= CellFrame::kColumns; ++column) {
      TerminalCell& cell =
          frame.cells[static_cast<std::size_t>((row - 1) * CellFrame::kColumns + column - 1)];
      // The double-line corner lies outside ASCII and shows that glyphs pass as UTF-16 units. The
      // rest of a row cycles through the letters: column 1 gives B, column 25 gives Z and column
      // 26 gives A.
      cell.glyph = static_cast<char16_t>(row == 1 && column == 1 ? u'\u2554' : u'A' + column % 26);
      cell.attribute = static_cast<std::uint8_t>((row * 7 + column) & 0xFF);
    }
  }
  // Frame positions count from 1, and DrawCellFrame takes one off each before adding the window's
  // corner.
  frame.cursorRow = 20;
  frame.cursorColumn = 80;
  return frame;
}

TEST(Win32Console, CellsGoToTheWindowWithTheirGlyphsAndAttributesAsTheyAre) {
  ConsoleBuffer buffer(100, 300, 40, 30);
  REQUIRE_CONSOLE(buffer);
  const CellFrame frame = PatternFrame();
  DrawCellFrame(buffer.handle(), frame);
  for (int row = 1; row <= CellFrame::kRows; ++row) {
    for (int column = 1; column <= CellFrame::kColumns; ++column) {
      const CHAR_INFO shown =
          buffer.At(static_cast<SHORT>(column - 1), static_cast<SHORT>(40 + row - 1));
      const TerminalCell& want = frame.At(row, column);
      ASSERT_EQ(shown.Char.UnicodeChar, static_cast<WCHAR>(want.glyph))
          << "row " << row << " column " << column;
      ASSERT_EQ(shown.Attributes, want.attribute) << "row " << row << " column " << column;
    }
  }
  // Nothing outside the frame was touched without the clear.
  EXPECT_EQ(buffer.At(80, 40).Char.UnicodeChar, L'#');
  // Row 39 is the last one above the window. Row 65 is inside the window but just below the frame,
  // whose 25 rows fill 40 to 64.
  EXPECT_EQ(buffer.At(0, 39).Char.UnicodeChar, L'#');
  EXPECT_EQ(buffer.At(0, 65).Char.UnicodeChar, L'#');
  const COORD cursor = buffer.Info().dwCursorPosition;
  EXPECT_EQ(cursor.X, 79);
  EXPECT_EQ(cursor.Y, 40 + 19);
}

TEST(Win32Console, TheFirstFrameBlanksTheWholeWindowInTheConsolesOwnColour) {
  ConsoleBuffer buffer(100, 300, 40, 30);
  REQUIRE_CONSOLE(buffer);
  CellFrame frame = PatternFrame();
  frame.clear = true;
  DrawCellFrame(buffer.handle(), frame);
  // In turn: the first cell right of the frame, the window's last column beside the frame's last
  // row, the first row below the frame, and the window's bottom right corner.
  for (const COORD blank : {COORD{80, 40}, COORD{99, 64}, COORD{0, 65}, COORD{99, 69}}) {
    const CHAR_INFO shown = buffer.At(blank.X, blank.Y);
    EXPECT_EQ(shown.Char.UnicodeChar, L' ') << blank.X << "," << blank.Y;
    EXPECT_EQ(shown.Attributes, 0x1E) << blank.X << "," << blank.Y;
  }
  // Beyond the window the buffer keeps what it held.
  EXPECT_EQ(buffer.At(0, 39).Char.UnicodeChar, L'#');
  EXPECT_EQ(buffer.At(0, 70).Char.UnicodeChar, L'#');
  // The clear has to come before the cells are written; the other way round this corner would be
  // blank.
  EXPECT_EQ(buffer.At(0, 40).Char.UnicodeChar, L'\u2554');
}

TEST(Win32Console, ASmallerBufferTakesWhatFitsAndTheCursorStaysInside) {
  ConsoleBuffer buffer(60, 20, 0, 20);
  REQUIRE_CONSOLE(buffer);
  CellFrame frame = PatternFrame();
  frame.clear = true;
  DrawCellFrame(buffer.handle(), frame);
  // Buffer cell (59, 19) is frame row 20, column 60, the last one that fits. Its glyph is 'A' + 60
  // % 26, an I.
  EXPECT_EQ(buffer.At(59, 19).Char.UnicodeChar, static_cast<WCHAR>(frame.At(20, 60).glyph));
  const COORD cursor = buffer.Info().dwCursorPosition;
  // Frame column 80 would be buffer column 79, which is clamped to the last one, 59. Row 20
  // becomes 19 and fits without clamping.
  EXPECT_EQ(cursor.X, 59);
  EXPECT_EQ(cursor.Y, 19);
}

// ---- The key ----------------------------------------------------------------------

INPUT_RECORD Key(WORD virtualKey, wchar_t character, bool down, DWORD control = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = control;
  return record;
}

// Opens CONIN$ instead of taking the standard input handle, so the console is reached even when
// standard input is redirected. The mode found at the start is put back at the end, so that one
// test does not change the console for the next.
class ConsoleInput {
 public:
  ConsoleInput() {
    handle_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) {
      GetConsoleMode(handle_, &mode_);
      // Events left over from before would otherwise be counted by Pending().
      FlushConsoleInputBuffer(handle_);
    }
  }
  ~ConsoleInput() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(handle_, mode_);
    FlushConsoleInputBuffer(handle_);
    CloseHandle(handle_);
  }
  bool Usable() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }
  DWORD mode() const { return mode_; }
  void Type(const std::vector<INPUT_RECORD>& records) const {
    DWORD written = 0;
    WriteConsoleInputW(handle_, records.data(), static_cast<DWORD>(records.size()), &written);
  }
  // Counts input records of every kind, so a key going up counts as much as one going down.
  DWORD Pending() const {
    DWORD count = 0;
    GetNumberOfConsoleInputEvents(handle_, &count);
    return count;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD mode_ = 0;
};

constexpr DWORD kKeyModes = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

TEST(Win32ConsoleKey, KeysTypedBeforeTheWaitAndLoneModifiersDoNotEndItAndCtrlCDoes) {
  ConsoleInput input;
  REQUIRE_CONSOLE(input);
  // Switched on first, so that the check for cleared bits cannot pass merely because the console
  // had them off already.
  SetConsoleMode(input.handle(), input.mode() | kKeyModes);
  ASSERT_TRUE(BeginConsoleKeyWait(input.handle()));
  DWORD modeDuringWait = 0;
  GetConsoleMode(input.handle(), &modeDuringWait);
  input.Type({Key('X', L'x', true), Key('X', L'x', false)});  // typed during the pause

  // Written by the test's thread and read by the typist's, hence atomic.
  std::atomic<bool> waited{false};
  std::thread typist([&] {
    // WaitForConsoleKey starts by flushing the input. The pause lets it get past that flush, which
    // would drop these keys just as it drops the x typed above.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    input.Type({Key(VK_SHIFT, 0, true), Key(VK_SHIFT, 0, false), Key('Q', 0, false)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(waited) << "a lone Shift or a key going up ended the wait";
    // Control going down is a lone modifier and is passed over; the C after it ends the wait. It
    // arrives as a key because BeginConsoleKeyWait switched processed input off. The Z stays
    // behind for the count below.
    input.Type({Key(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED),
                Key('C', L'\x03', true, LEFT_CTRL_PRESSED), Key('Z', L'z', true)});
  });
  WaitForConsoleKey(input.handle());
  waited = true;
  // The typist uses this function's locals by reference, and destroying a thread that was not
  // joined would end the program.
  typist.join();

  EXPECT_EQ(modeDuringWait & kKeyModes, 0u) << "processed input, line input or echo still on";
  DWORD after = 0;
  GetConsoleMode(input.handle(), &after);
  EXPECT_EQ(after, input.mode() | kKeyModes) << "the mode was not put back";
  // The wait reads one record at a time, so the Z written together with Ctrl-C must still be
  // there.
  EXPECT_EQ(input.Pending(), 1u) << "the wait took more than the one key (Ctrl-C)";
}

TEST(Win32ConsoleKey, ModesNotedAreAllPutBack) {
  ConsoleInput input;
  REQUIRE_CONSOLE(input);
  ConsoleBuffer buffer(80, 25, 0, 25);
  REQUIRE_CONSOLE(buffer);
  DWORD outputMode = 0;
  GetConsoleMode(buffer.handle(), &outputMode);
  NoteConsoleMode(input.handle(), input.mode());
  NoteConsoleMode(buffer.handle(), outputMode);
  // Both modes are really changed here; otherwise the checks at the end would hold even if nothing
  // were put back.
  SetConsoleMode(input.handle(), 0);
  SetConsoleMode(buffer.handle(), outputMode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
  NoteConsoleMode(input.handle(), 0);  // a later note does not replace the saved mode
  // Also empties the list of noted modes, so no handle stays in it after the two objects close
  // theirs.
  RestoreConsoleModes();
  DWORD in = 0;
  DWORD out = 0;
  GetConsoleMode(input.handle(), &in);
  GetConsoleMode(buffer.handle(), &out);
  EXPECT_EQ(in, input.mode());
  EXPECT_EQ(out, outputMode);
}

}  // namespace
}  // namespace nodebell
