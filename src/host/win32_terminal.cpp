#include <windows.h>

#include <algorithm>
#include <string>

#include "host/win32_host.h"

namespace nodebell {
namespace {

// Writes all of `text` to the console, retrying after partial writes.
void WriteConsoleAll(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
    if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

// The console mode that takes sequences: processed output, which they need,
// and no wrapping at the end of a line, so that the cell of row 25, column
// 80 never scrolls the console, whichever way it treats the last column.
DWORD SequencesMode(DWORD mode) {
  return (mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &
         ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT);
}

// Whether the console takes virtual-terminal sequences, asked without
// touching what it shows: on a screen buffer of its own that is never shown,
// the mode must be accepted and a cursor-forward sequence must move the
// cursor by its count. Some consoles accept the mode and then keep every
// byte of a sequence as a character (Wine's), which would fill the screen
// with the sequences' text; they get cells instead. Where no such buffer can
// be made, the console's own answer to the mode decides, the mode put back
// at once.
bool TakesSequences(HANDLE console, DWORD mode) {
  HANDLE probe = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const bool accepted = SetConsoleMode(console, SequencesMode(mode));
    SetConsoleMode(console, mode);
    return accepted;
  }
  DWORD probeMode = 0;
  bool takes = false;
  if (GetConsoleMode(probe, &probeMode) && SetConsoleMode(probe, SequencesMode(probeMode))) {
    constexpr std::wstring_view kForward = L"\x1B[3C";
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    takes = SetConsoleCursorPosition(probe, COORD{0, 0}) &&
            WriteConsoleW(probe, kForward.data(), static_cast<DWORD>(kForward.size()), &written,
                          nullptr) &&
            GetConsoleScreenBufferInfo(probe, &info) && info.dwCursorPosition.X == 3;
  }
  CloseHandle(probe);
  return takes;
}

}  // namespace

// Nothing of the console is changed here: the forms that paint no screen
// (--help, --check) write to a console as they found it.
Win32Terminal::Win32Terminal() {
  DWORD mode = 0;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
    route_ = ScreenRoute::kStandardOutput;
    console_ = output;
  } else {
    // Standard output is redirected: the console the process is attached
    // to, if any, still shows the screen, as on DOS.
    HANDLE attached = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    if (attached == INVALID_HANDLE_VALUE) return;
    if (!GetConsoleMode(attached, &mode)) {
      CloseHandle(attached);
      return;
    }
    route_ = ScreenRoute::kControllingTerminal;
    console_ = attached;
    ownsConsole_ = true;
  }
  form_ = TakesSequences(console_, mode) ? ScreenForm::kSequences : ScreenForm::kCells;
  DWORD errorMode = 0;
  showsStandardError_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &errorMode) != 0;
}

Win32Terminal::~Win32Terminal() {
  if (console_ == nullptr) return;
  RestoreConsoleMode(console_);
  if (ownsConsole_) CloseHandle(console_);
}

// The mode that takes sequences is set with the first frame and noted, so
// that it is put back at the end, or when Ctrl-C ends the process. The
// presenter's bytes are UTF-8; the console takes them as UTF-16 through
// WriteConsoleW, which does not depend on the console's output code page.
void Win32Terminal::WriteScreen(std::string_view bytes) {
  if (console_ == nullptr || form_ != ScreenForm::kSequences) return;
  if (!modeSet_) {
    DWORD mode = 0;
    if (GetConsoleMode(console_, &mode)) {
      NoteConsoleMode(console_, mode);
      SetConsoleMode(console_, SequencesMode(mode));
    }
    modeSet_ = true;
  }
  WriteConsoleAll(console_, WideFromText(bytes, CP_UTF8));
}

void Win32Terminal::WriteCells(const CellFrame& frame) {
  if (console_ == nullptr || form_ != ScreenForm::kCells) return;
  DrawCellFrame(console_, frame);
}

}  // namespace nodebell
