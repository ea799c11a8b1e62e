/*
 * Checks the splitter and the clean-up of the command text separately, each from a table of inputs
 * and expected results. The splitter writes into a CommandLine whose slots count from 1, so word n
 * of a case is compared with slot n.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace nodebell {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::int16_t maxWords;
  std::vector<std::string> words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, StoresWordsInOrder) {
  const SplitCase& c = GetParam();
  CommandLine line;
  SplitCommandLine(c.text, line.count, line.words, c.maxWords);
  ASSERT_EQ(line.count, static_cast<std::int16_t>(c.words.size()));
  // Goes through all slots, so text stored past the last expected word is caught too.
  for (std::size_t slot = 1; slot <= kCommandLineSlots; ++slot) {
    const std::string expected = slot <= c.words.size() ? c.words[slot - 1] : "";
    EXPECT_EQ(line.words[slot], expected) << "slot " << slot;
  }
}

const std::string k20 = "ABCDEFGHIJKLMNOPQRST";

// The splitter treats CR as part of a word; cutting there is left to CommandText. The literal is
// broken after \x01 because the B would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"Empty", "", 10, {}},
        SplitCase{"BlanksOnly", " \t \t  ", 10, {}},
        SplitCase{"TwoWords", "NODE1.CFG ON", 10, {"NODE1.CFG", "ON"}},
        SplitCase{"MixedSeparators", "NODE1.CFG\t   OFF  ", 10, {"NODE1.CFG", "OFF"}},
        SplitCase{"TwelveWords", "A B C D E F G H I J K L", 10,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
        SplitCase{"TenWordsTrailingBlanks", "A B C D E F G H I J   ", 10,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
        SplitCase{"LongTenthWord", "A B C D E F G H I " + k20 + " K", 10,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", k20}},
        SplitCase{"QuotesDoNotGroup", "\"MY FILE.CFG\"", 10, {"\"MY", "FILE.CFG\""}},
        SplitCase{"CommaIsAWordCharacter", "A,B", 10, {"A,B"}},
        SplitCase{"MaxWordsZero", "A B", 0, {}},
        SplitCase{"ControlAndHighBytesAreWordCharacters", "A\x01" "B\x0D\x1B \xE9\xFF", 10,
                  {"A\x01" "B\x0D\x1B", "\xE9\xFF"}},
        SplitCase{"AllFifteenSlots", "A B C D E F G H I J K L M N O P", 15,
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second call resets the count to 1 but clears no slot: "EF" is added to "AB", and "CD" stays
// in slot 2. A fresh split needs an empty CommandLine.
TEST(SplitCommandLine, AppendsToWhatSlotsHold) {
  CommandLine line;
  const std::int16_t maxWords = 10;
  SplitCommandLine("AB CD", line.count, line.words, maxWords);
  SplitCommandLine("EF", line.count, line.words, maxWords);
  EXPECT_EQ(line.count, 1);
  EXPECT_EQ(line.words[1], "ABEF");
  EXPECT_EQ(line.words[2], "CD");
}

struct CommandTextCase {
  std::string raw;
  std::string text;
};

// Only spaces are skipped in front, so " \t " keeps its tab and the space after it. Bytes above
// 0x7F pass unchanged.
TEST(CommandText, SkipsLeadingSpacesCutsAtCrOrNulAndFolds) {
  const std::vector<CommandTextCase> cases = {
      {"", ""},
      {"   ", ""},
      {"  node1.cfg On  ", "NODE1.CFG ON  "},
      {"\tnode1.cfg", "\tNODE1.CFG"},
      {" \t ", "\t "},
      {"a\rb", "A"},
      {std::string("ab\0cd", 5), "AB"},
      {"\xE9t\xC3\xA9", "\xE9T\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandText(c.raw), c.text) << c.raw;
}

}  // namespace
}  // namespace nodebell
