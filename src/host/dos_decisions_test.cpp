/*
 * Checks the DOS decision functions on the normal build by feeding them literal codes, names,
 * tails and modes, with no DOS call made. Most of the tests run a table of inputs and expected
 * results through one function and print the input when a row fails. Tail builds the 128-byte
 * command tail that the CommandTailText test needs. The tests share no state, so each can run
 * alone.
 */
#include "host/dos_decisions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nodebell {
namespace {

TEST(DosDecisions, ErrorCodesFallAsTheSameCodesOnTheWindowsHost) {
  const struct {
    std::uint16_t code;
    FileError error;
  } cases[] = {
      {0x02, FileError::kFileNotFound},
      {0x03, FileError::kPathNotFound},
      {0x0F, FileError::kPathNotFound},
      {0x04, FileError::kNoFreeHandle},
      {0x05, FileError::kAccessDenied},
      {0x13, FileError::kAccessDenied},
      {0x20, FileError::kSharingViolation},
      {0x21, FileError::kSharingViolation},
      {0x27, FileError::kDiskFull},
      {0x01, FileError::kOther},
      {0x06, FileError::kOther},
      {0x53, FileError::kOther},
  };
  // The code is printed in decimal on failure: 0x53 appears as 83.
  for (const auto& c : cases) EXPECT_EQ(FileErrorOfDos(c.code), c.error) << c.code;
}

TEST(DosDecisions, ANameDosTakesHasNoNulAndAtMost127Bytes) {
  EXPECT_TRUE(IsNameDosTakes("C:\\BBS\\NODE1\\NODE.DAT"));
  EXPECT_TRUE(IsNameDosTakes(std::string(127, 'A')));
  EXPECT_FALSE(IsNameDosTakes(std::string(128, 'A')));
  // The length 9 is given because a string made from the literal alone would end at its NUL and
  // pass as "NODE".
  EXPECT_FALSE(IsNameDosTakes(std::string("NODE\0.DAT", 9)));
}

TEST(DosDecisions, APartWithABlankAtItsEdgeNamesNoFile) {
  const struct {
    const char* name;
    FileError error;
  } cases[] = {
      {"NODE1\\TRIBBS.SYS", FileError::kNone},
      {"C:\\BBS\\NODE1\\NODE.DAT", FileError::kNone},
      {"MY NODE\\TRIBBS.SYS", FileError::kNone},  // a blank inside is DOS's to judge
      {"node/ tribbs.sys", FileError::kFileNotFound},
      {"NODE1\\TRIBBS.SYS ", FileError::kFileNotFound},
      {" node/tribbs.sys", FileError::kPathNotFound},
      {"node /node.dat", FileError::kPathNotFound},
      {"C:\\ BBS\\NODE1\\NODE.DAT", FileError::kPathNotFound},
      {"\\\\NODE1\\NODE.DAT", FileError::kNone},  // empty parts are no parts
      {"", FileError::kNone},
  };
  // The rows differ in where the blank stands: at an edge of the last part the file is missing, at
  // an edge of an earlier part the path is.
  for (const auto& c : cases) EXPECT_EQ(BlankEdgedPart(c.name), c.error) << '"' << c.name << '"';
}

TEST(DosDecisions, TheConsoleIsADeviceWithItsInputOrOutputBit) {
  EXPECT_TRUE(IsConsoleInput(0x80D3));  // CON as DOS describes it
  EXPECT_TRUE(IsConsoleOutput(0x80D3));
  EXPECT_FALSE(IsConsoleInput(0x80C4));  // NUL: a device, not the console
  EXPECT_FALSE(IsConsoleOutput(0x80C4));
  // Bits 0 and 1 are set here but bit 7 is clear, so the low bits alone must not make a console.
  EXPECT_FALSE(IsConsoleInput(0x0003));  // a file whose drive number has those bits
  EXPECT_FALSE(IsConsoleOutput(0x0042));
  // 82h has bits 7 and 1 set and bit 0 clear: output only, which shows that the two functions test
  // separate bits.
  EXPECT_TRUE(IsConsoleOutput(0x8082));
  EXPECT_FALSE(IsConsoleInput(0x8082));
}

// The count is passed apart from the text so that a test can make the two disagree. Bytes after
// the text stay 0, and text beyond 127 bytes is dropped.
std::array<std::uint8_t, 128> Tail(std::uint8_t count, std::string_view text) {
  std::array<std::uint8_t, 128> tail{};
  tail[0] = count;
  for (std::size_t i = 0; i < text.size() && i + 1 < tail.size(); ++i) {
    tail[i + 1] = static_cast<std::uint8_t>(text[i]);
  }
  return tail;
}

TEST(DosDecisions, TheCommandTailIsTheTextBeforeItsCr) {
  // Thirteen characters precede the CR, so the count alone ends the text here.
  EXPECT_EQ(CommandTailText(Tail(13, " NODE1.CFG ON\r")), " NODE1.CFG ON");
  EXPECT_EQ(CommandTailText(Tail(0, "\r")), "");
  // A count past the CR, or past the room, is trusted no further.
  EXPECT_EQ(CommandTailText(Tail(40, " NODE1.CFG\rjunk")), " NODE1.CFG");
  // No CR stands among the 127 bytes, so only the limit of the array ends the reading.
  EXPECT_EQ(CommandTailText(Tail(255, std::string(127, 'A'))), std::string(127, 'A'));
  // Bytes of code page 437 stay as they are.
  EXPECT_EQ(CommandTailText(Tail(3, " \x8E\x99\r")), " \x8E\x99");
}

TEST(DosDecisions, TheWordsOfATailLieBetweenBlanksAndTabs) {
  EXPECT_EQ(CommandTailWords(" NODE1.CFG ON"), (std::vector<std::string>{"NODE1.CFG", "ON"}));
  // A mixed run of TABs and blanks is one gap, and blanks at either end make no empty words.
  EXPECT_EQ(CommandTailWords("\tA\t \tB  "), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(CommandTailWords("  "), std::vector<std::string>{});
  // Quotation marks are ordinary bytes: the quoted text still splits at its blank and each half
  // keeps its mark.
  EXPECT_EQ(CommandTailWords(" \"A B\""), (std::vector<std::string>{"\"A", "B\""}));
}

TEST(DosDecisions, TheVideoModeTellsTheAdapter) {
  const struct {
    std::uint8_t mode;
    std::uint16_t segment;
    bool monochrome;
    bool setTextMode;
  } cases[] = {
      {3, 0xB800, false, false},    {2, 0xB800, false, false}, {7, 0xB000, true, false},
      {0x83, 0xB800, false, false}, {0, 0xB800, false, true},  {1, 0xB800, false, true},
      {0x13, 0xB800, false, true},  {4, 0xB800, false, true},
  };
  // In the table, 83h is mode 3 with bit 7 set and must give the same adapter as 3. The mode is
  // printed through int because a std::uint8_t would print as a character.
  for (const auto& c : cases) {
    const VideoAdapter adapter = AdapterOfMode(c.mode);
    EXPECT_EQ(adapter.segment, c.segment) << int{c.mode};
    EXPECT_EQ(adapter.monochrome, c.monochrome) << int{c.mode};
    EXPECT_EQ(adapter.setTextMode, c.setTextMode) << int{c.mode};
  }
}

// The rows cover the branches and their order. A black foreground is decided first, so 40h gives
// 70h; otherwise the background is dropped, so 1Fh gives 0Fh and 17h gives 07h. Blink is carried
// through: 8Eh gives 8Fh.
TEST(DosDecisions, AMonochromeAdapterShowsColoursAsNormalBrightOrReverse) {
  const struct {
    std::uint8_t colour;
    std::uint8_t shown;
  } cases[] = {
      {0x07, 0x07}, {0x0F, 0x0F}, {0x01, 0x07}, {0x09, 0x0F}, {0x0E, 0x0F}, {0x1F, 0x0F},
      {0x70, 0x70}, {0x40, 0x70}, {0x00, 0x00}, {0x8E, 0x8F}, {0xF0, 0xF0}, {0x17, 0x07},
  };
  for (const auto& c : cases) EXPECT_EQ(MonochromeAttribute(c.colour), c.shown) << int{c.colour};
}

TEST(DosDecisions, LineEndsBecomeCrLfOnce) {
  EXPECT_EQ(WithDosLineEnds("a\nb\n"), "a\r\nb\r\n");
  // An LF that already has its CR stays as it is, so text converted once can pass through again
  // unchanged.
  EXPECT_EQ(WithDosLineEnds("\r\nRequires\r\n"), "\r\nRequires\r\n");
  EXPECT_EQ(WithDosLineEnds("\n\n"), "\r\n\r\n");
  EXPECT_EQ(WithDosLineEnds("no end"), "no end");
}

}  // namespace
}  // namespace nodebell
