// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include <algorithm>
#include <climits>

#include "host/win32_host.h"

namespace nodebell {
namespace {

// The pause before the key of the fatal-error report is waited for.
constexpr DWORD kKeyPauseMilliseconds = 100;

// A failed write (a reader that went away) neither stops the run nor changes
// its outcome: there is nowhere to report it.
void WriteAllTo(HANDLE output, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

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

std::vector<std::wstring> CommandArguments(std::wstring_view commandLine) {
  // The split needs the program name in front, as a whole command line has
  // it, and a terminated string.
  const std::wstring whole = L"nodebell " + std::wstring(CommandTail(commandLine));
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(whole.c_str(), &count);
  std::vector<std::wstring> arguments;
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  LocalFree(split);
  return arguments;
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

void OpenMissingStandardHandles() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    // GetFileType knows the console handles of every version (before
    // Windows 8 they are no kernel handles) and fails only for no handle.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      SetLastError(NO_ERROR);
      if (GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) continue;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE null =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
  }
}

Win32Process::Win32Process()
    : argumentText_(TextFromWide(CommandTail(GetCommandLineW()), TextCodePage())) {
  for (const std::wstring& argument : CommandArguments(GetCommandLineW())) {
    arguments_.push_back(TextFromWide(argument, TextCodePage()));
  }
}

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

void Win32Process::WriteStandardOutput(std::string_view bytes) {
  WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void Win32Process::WriteStandardError(std::string_view bytes) {
  WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

Win32Process::~Win32Process() {
  if (keyWaitBegun_) RestoreConsoleMode(GetStdHandle(STD_INPUT_HANDLE));
}

void Win32Process::BeginKeyWait() {
  if (!keyWaitBegun_) keyWaitBegun_ = BeginConsoleKeyWait(GetStdHandle(STD_INPUT_HANDLE));
}

// The pause comes first, then whatever was typed up to its end is discarded,
// so that only a key pressed after the prompt was seen ends the wait.
void Win32Process::WaitForKey() {
  Sleep(kKeyPauseMilliseconds);
  if (!keyWaitBegun_) return;
  WaitForConsoleKey(GetStdHandle(STD_INPUT_HANDLE));
  keyWaitBegun_ = false;
}

}  // namespace nodebell
