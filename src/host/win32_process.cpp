#include <windows.h>

#include <algorithm>
#include <climits>

#include "host/win32_host.h"

namespace nodebell {
namespace {

// The pause before the key of the fatal-error report is waited for.
constexpr DWORD kKeyPauseMilliseconds = 100;

bool IsConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

ClockReading Win32Clock::Read() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  ClockReading reading;
  reading.year = local.wYear;
  reading.month = local.wMonth;
  reading.day = local.wDay;
  reading.hour = local.wHour;
  reading.minute = local.wMinute;
  reading.second = local.wSecond;
  reading.hundredths = local.wMilliseconds / 10;
  return reading;
}

std::wstring_view CommandTail(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    end = commandLine.find(L'"', 1);
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

unsigned TextCodePage() {
  const UINT console = GetConsoleCP();
  return console != 0 ? console : GetOEMCP();
}

std::string TextFromWide(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX / 4));
  const int size =
      WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(codePage, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  }
  return text;
}

std::wstring WideFromText(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 2));
  const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
  return wide;
}

Win32Process::Win32Process()
    : argumentText_(TextFromWide(CommandTail(GetCommandLineW()), TextCodePage())) {}

// The version Windows really is (RtlGetVersion: GetVersionEx reports 6.2 to
// a program without a manifest that names newer versions).
OsVersion Win32Process::Version() const {
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    // Through void(*)() so that the cast of the untyped procedure address
    // says what it is.
    const auto get = reinterpret_cast<GetVersionFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get != nullptr && get(&info) == 0) {
      return OsVersion{static_cast<int>(info.dwMajorVersion),
                       static_cast<int>(info.dwMinorVersion)};
    }
  }
  const DWORD version = GetVersion();
  return OsVersion{static_cast<int>(LOBYTE(LOWORD(version))),
                   static_cast<int>(HIBYTE(LOWORD(version)))};
}

bool Win32Process::StandardInputIsConsole() const { return IsConsole(STD_INPUT_HANDLE); }
bool Win32Process::StandardOutputIsConsole() const { return IsConsole(STD_OUTPUT_HANDLE); }

// A failed write (a reader that went away) neither stops the run nor changes
// its outcome: there is nowhere to report it.
void Win32Process::WriteStandardOutput(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

// The pause is taken inside WaitForKey, once the console's input mode is set,
// so that a key typed during the pause is neither echoed nor taken as Ctrl-C.
void Win32Process::Pause() {}

void Win32Process::WaitForKey() {
  WaitForConsoleKey(GetStdHandle(STD_INPUT_HANDLE), kKeyPauseMilliseconds);
}

}  // namespace nodebell
