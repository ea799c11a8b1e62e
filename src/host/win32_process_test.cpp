// The Windows process: the command tail, the text code page, the clock and
// the version.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/win32_host.h"
#include "run/command_line.h"

namespace nodebell {
namespace {

// Each row pairs a whole command line with its expected tail. A quoted name ends right at its
// closing quote, so the fourth row's tail starts without a blank; a quote never closed takes in
// the whole line and leaves an empty tail.
TEST(Win32CommandTail, IsWhatFollowsTheProgramNameUntouched) {
  const struct {
    const wchar_t* commandLine;
    const wchar_t* tail;
  } cases[] = {
      {L"nodebell node1.cfg", L" node1.cfg"},
      {L"nodebell.exe  node1.cfg On", L"  node1.cfg On"},
      {L"\"C:\\Program Files\\Nodebell\\nodebell.exe\" node1.cfg", L" node1.cfg"},
      {L"\"C:\\BBS\\nodebell.exe\"node1.cfg", L"node1.cfg"},
      {L"nodebell\tnode1.cfg", L"\tnode1.cfg"},
      {L"nodebell \"my node.cfg\" on", L" \"my node.cfg\" on"},
      {L"nodebell", L""},
      {L"\"unclosed name", L""},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandTail(c.commandLine), std::wstring_view(c.tail)) << "for [" << c.commandLine;
  }
}

TEST(Win32CommandTail, ReachesTheWordsAsACommandTailDoes) {
  // Leading blanks go, letters fold, a tab after the name is kept.
  EXPECT_EQ(CommandText(TextFromWide(CommandTail(L"nodebell  node1.cfg on"), TextCodePage())),
            "NODE1.CFG ON");
  EXPECT_EQ(CommandText(TextFromWide(CommandTail(L"nodebell"), TextCodePage())), "");
  EXPECT_EQ(CommandText(TextFromWide(CommandTail(L"nodebell\tx"), TextCodePage())), "\tX");
}

// CommandArguments puts a fixed program name before the tail, so the quoted path in the second row
// never reaches the Windows split. With no arguments the split yields just that name, which the
// loop from index 1 passes over.
TEST(Win32CommandArguments, AreSplitAsWindowsSplitsThem) {
  const struct {
    const wchar_t* commandLine;
    std::vector<std::wstring> arguments;
  } cases[] = {
      {L"nodebell --check node1.cfg On", {L"--check", L"node1.cfg", L"On"}},
      {L"\"C:\\BBS\\nodebell.exe\" --help", {L"--help"}},
      {L"nodebell \"my node.cfg\"\tx", {L"my node.cfg", L"x"}},
      {L"nodebell", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandArguments(c.commandLine), c.arguments);
}

TEST(Win32Text, EveryByteOfTheCodePageComesBackAsItself) {
  // The round trip needs a single-byte code page that maps every value, so a console set to
  // another page skips the test.
  if (TextCodePage() != 437 && TextCodePage() != 850) GTEST_SKIP() << "another code page";
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  const std::wstring wide = WideFromText(bytes, TextCodePage());
  // Equal sizes show that each of the 255 bytes became exactly one UTF-16 unit.
  EXPECT_EQ(wide.size(), bytes.size());
  EXPECT_EQ(TextFromWide(wide, TextCodePage()), bytes);
}

TEST(Win32Text, ACharacterTheCodePageLacksBecomesAQuestionMark) {
  EXPECT_EQ(TextFromWide(L"a\u4E2Db", 437), "a?b");
  // The three bytes E2 95 94 are one UTF-8 character and must give one unit, by the same
  // conversion WriteScreen uses for the presenter's bytes.
  EXPECT_EQ(WideFromText("\xE2\x95\x94", CP_UTF8), L"\u2554");
}

TEST(Win32Clock, ReadsTheLocalClock) {
  Win32Clock clock;
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const ClockReading reading = clock.Read();
  // Only year and month are compared, since finer fields may move on between the two readings.
  EXPECT_EQ(reading.year, before.wYear);
  EXPECT_EQ(reading.month, before.wMonth);
  EXPECT_GE(reading.hour, 0);
  EXPECT_LE(reading.hour, 23);
  EXPECT_GE(reading.hundredths, 0);
  // Milliseconds are divided by 10 and cut off, so 999 gives 99.
  EXPECT_LE(reading.hundredths, 99);
}

TEST(Win32Process, TheRealVersionPassesTheTest) {
  const OsVersion version = Win32Process().Version();
  EXPECT_GE(version.major, 5);
  // Run again under Wine set to report an older Windows to this program
  // (the Windows stage does), the version is that one.
  if (const char* reported = std::getenv("NODEBELL_WINDOWS_VERSION")) {
    // The variable must hold major and minor joined by a dot without padding, as in 6.1.
    EXPECT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor), reported);
  }
}

// A process started without standard output, or with a handle value that
// is no open handle, gets the null device: writes to it go nowhere, and no
// file opened later under a reused value receives them.
TEST(Win32StandardHandles, AMissingOneIsTheNullDevice) {
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  for (const HANDLE missing : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetStdHandle(STD_OUTPUT_HANDLE, missing);
    OpenMissingStandardHandles();
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    EXPECT_NE(given, nullptr);
    EXPECT_NE(given, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(given), static_cast<DWORD>(FILE_TYPE_CHAR));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(given, "report", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    CloseHandle(given);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  // One that is open is kept.
  OpenMissingStandardHandles();
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), saved);
}

}  // namespace
}  // namespace nodebell
