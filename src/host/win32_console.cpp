// The Windows console: drawing cells, the key of the fatal-error report, and
// putting back the modes the run changed.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "host/win32_host.h"

namespace nodebell {
namespace {

struct NotedMode {
  HANDLE console;
  DWORD mode;
};

// Held while the noted modes are read or changed: the control handler below
// runs on a thread of its own. A critical section, not std::mutex, which
// the thread model of the 32-bit build (win32, for Windows XP) lacks.
class NotedLock {
 public:
  NotedLock() { EnterCriticalSection(&Section()); }
  ~NotedLock() { LeaveCriticalSection(&Section()); }
  NotedLock(const NotedLock&) = delete;
  NotedLock& operator=(const NotedLock&) = delete;

 private:
  static CRITICAL_SECTION& Section() {
    static struct Initialised {
      Initialised() { InitializeCriticalSection(&section); }
      CRITICAL_SECTION section;
    } held;
    return held.section;
  }
};

// At most the screen's console and the input handle of the key wait.
std::vector<NotedMode> notedModes;
bool controlHandlerSet = false;

// Runs on a thread of its own when Ctrl-C, Ctrl-Break or closing the window
// is about to end the process: the console is left as it was found, then
// the default handler ends the process.
BOOL WINAPI RestoreBeforeTheEnd(DWORD) {
  RestoreConsoleModes();
  return FALSE;
}

bool IsModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

void NoteConsoleMode(void* console, unsigned long savedMode) {
  const NotedLock lock;
  if (!controlHandlerSet) controlHandlerSet = SetConsoleCtrlHandler(RestoreBeforeTheEnd, TRUE);
  for (const NotedMode& noted : notedModes) {
    if (noted.console == console) return;  // the first saved mode is the one to put back
  }
  notedModes.push_back(NotedMode{console, savedMode});
}

void RestoreConsoleMode(void* console) {
  const NotedLock lock;
  const auto noted = std::find_if(notedModes.begin(), notedModes.end(),
                                  [&](const NotedMode& n) { return n.console == console; });
  if (noted == notedModes.end()) return;
  SetConsoleMode(noted->console, noted->mode);
  notedModes.erase(noted);
}

void RestoreConsoleModes() {
  const NotedLock lock;
  for (const NotedMode& noted : notedModes) SetConsoleMode(noted.console, noted.mode);
  notedModes.clear();
}

void DrawCellFrame(void* console, const CellFrame& frame) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return;
  const SHORT left = info.srWindow.Left;
  const SHORT top = info.srWindow.Top;

  if (frame.clear) {
    const DWORD width = static_cast<DWORD>(info.srWindow.Right - left + 1);
    for (SHORT row = top; row <= info.srWindow.Bottom; ++row) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(console, L' ', width, COORD{left, row}, &done);
      FillConsoleOutputAttribute(console, info.wAttributes, width, COORD{left, row}, &done);
    }
  }

  std::vector<CHAR_INFO> cells(frame.cells.size());
  std::transform(frame.cells.begin(), frame.cells.end(), cells.begin(), [](TerminalCell cell) {
    CHAR_INFO out{};
    out.Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
    out.Attributes = cell.attribute;  // the console's attribute byte is the PC's
    return out;
  });
  SMALL_RECT region{left, top, static_cast<SHORT>(left + CellFrame::kColumns - 1),
                    static_cast<SHORT>(top + CellFrame::kRows - 1)};
  WriteConsoleOutputW(console, cells.data(), COORD{CellFrame::kColumns, CellFrame::kRows},
                      COORD{0, 0}, &region);

  DWORD mode = 0;
  if (frame.bells > 0 && GetConsoleMode(console, &mode) && (mode & ENABLE_PROCESSED_OUTPUT)) {
    const std::wstring bells(static_cast<std::size_t>(frame.bells), L'\a');
    DWORD written = 0;
    WriteConsoleW(console, bells.data(), static_cast<DWORD>(bells.size()), &written, nullptr);
  }

  const auto within = [](int value, int last) {
    return static_cast<SHORT>(std::clamp(value, 0, std::max(last, 0)));
  };
  SetConsoleCursorPosition(console, COORD{within(left + frame.cursorColumn - 1, info.dwSize.X - 1),
                                          within(top + frame.cursorRow - 1, info.dwSize.Y - 1)});
}

bool BeginConsoleKeyWait(void* input) {
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) return false;
  NoteConsoleMode(input, saved);
  return SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT |
                                                           ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void WaitForConsoleKey(void* input) {
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  RestoreConsoleMode(input);
}

}  // namespace nodebell
