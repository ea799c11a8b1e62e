/*
 * Pins down the line judgements with tables: a test declares its own Case row, loops over a vector
 * of rows, calls the function under test and compares the result, usually streaming the input so
 * that a failure names its row. The rows share no state and may stand in any order. Near misses
 * sit beside the matches, since a judgement that says yes too easily would give a wrong warning.
 * The window rows hold whole sentences, so a change of wording breaks them as surely as a change
 * of arithmetic.
 */
#include "check/findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodebell {
namespace {

TEST(Findings, TellsTheWordsOfLine4AndOfTheSwitch) {
  struct Case {
    const char* word;
    bool quietHoursWord;
    bool onOrOff;
  };
  for (const Case& c : std::vector<Case>{
           {"", true, false},
           {"YES", true, false},
           {"yes", true, false},
           {"No", true, false},
           {"ON", false, true},
           {"on", false, true},
           {"oFf", false, true},
           {"OFF", false, true},
           {"Y", false, false},
           {"TRUE", false, false},
           {"1", false, false},
           {"NO ", false, false},
           {"OF", false, false},
           {"ONE", false, false},
           {" ON", false, false},
       }) {
    EXPECT_EQ(IsQuietHoursWord(c.word), c.quietHoursWord) << '"' << c.word << '"';
    EXPECT_EQ(IsOnOrOff(c.word), c.onOrOff) << '"' << c.word << '"';
  }
}

// The expected times fit a reading of the first four and the last four characters, each as a
// number up to the character that ends it: 08:00-17:00 gives "08:0" and "7:00", so 8 and 7, or
// 00:08 and 00:07. Trailing blanks push digits out of the end: "00  " gives 0. Blocking is told in
// real minutes, so 860 starts at 09:00, the next minute value after 859, and 1.5 starts at 00:02.
TEST(Findings, DescribesAWindowInClockFormAndWhenItBlocks) {
  struct Case {
    const char* line;
    const char* description;
  };
  for (const Case& c : std::vector<Case>{
           {"22:00-06:00", "reads as 00:22 to 00:06: blocks all day but 00:06 to 00:22"},
           {"08:00-17:00", "reads as 00:08 to 00:07: blocks all day but 00:07 to 00:08"},
           {"0800-1700", "reads as 08:00 to 17:00: blocks from 08:00 to 17:00"},
           {"2200-0700", "reads as 22:00 to 07:00: blocks all day but 07:00 to 22:00"},
           {"0800-1700  ", "reads as 08:00 to 00:00: blocks from 08:00 to 24:00"},
           {"0860-1700", "reads as 08:60 to 17:00: blocks from 09:00 to 17:00"},
           {"0000-2400", "reads as 00:00 to 24:00: blocks all day"},
           {"2500-3000", "reads as 25:00 to 30:00: never blocks"},
           {"1.5-0900", "reads as 1.5 to 09:00: blocks from 00:02 to 09:00"},
           {"-100-0900", "reads as -100 to 09:00: blocks from 00:00 to 09:00"},
           {"8-17", "reads as 00:08 to 00:08, which has no effect"},
           {"", "reads as 00:00 to 00:00, which has no effect"},
       }) {
    EXPECT_EQ(DescribeWindow(c.line), c.description) << c.line;
  }
}

TEST(Findings, FindsAnEntryThatMatchesOnlyOnceConverted) {
  struct Case {
    const char* entry;
    const char* name;
    ListCodePage codePage;
  };
  // The UTF-8 pair C3 B6 is one character, the single byte 94 in code page 437, so the two
  // spellings differ even in length.
  for (const Case& c : std::vector<Case>{
           // "Jörg" in UTF-8 in the list, in code page 437 in the drop file.
           {"J\xC3\xB6rg", "J\x94rg", ListCodePage::kUtf8},
           {"  j\xC3\xB6RG ", "J\x94rg", ListCodePage::kUtf8},
           {"Ren\xC3\xA9 Fran\xC3\xA7ois", "REN\x82 FRAN\x87OIS", ListCodePage::kUtf8},
           // The other way round: the BBS writes UTF-8.
           {"J\x94rg", "J\xC3\xB6rg", ListCodePage::kCp437},
           // Near cases: a match as they are, another name, a letter whose
           // case differs (only a-z fold), no letter above 127, a character
           // code page 437 lacks, a cut sequence.
           {"J\x94rg", "J\x94rg", ListCodePage::kNone},
           {"J\xC3\xB6rg", "J\xC3\xB6rg", ListCodePage::kNone},
           {"J\xC3\xB6rg", "Jorg", ListCodePage::kNone},
           {"J\xC3\xB6rg", "J\x99rg", ListCodePage::kNone},
           {"Jorg", "Jorg", ListCodePage::kNone},
           {"\xE2\x82\xAC", "?", ListCodePage::kNone},
           {"J\xC3", "J\x94", ListCodePage::kNone},
       }) {
    EXPECT_EQ(MatchOnceConverted(c.entry, c.name), c.codePage) << c.entry << " / " << c.name;
  }
}

TEST(Findings, TellsUtf16ByItsMarkOrItsNuls) {
  struct Case {
    std::string head;
    Utf16Order order;
    bool mark;
    const char* iconvName;
  };
  using std::string_literals::operator""s;
  // The s suffix keeps the NULs in the strings; a plain literal turned into a std::string would
  // end at the first one.
  for (const Case& c : std::vector<Case>{
           {"\xFF\xFEN\0o\0"s, Utf16Order::kLittleEndian, true, "UTF-16"},
           {"\xFE\xFF\0N\0o"s, Utf16Order::kBigEndian, true, "UTF-16"},
           {"N\0o\0d\0e\0\r\0\n\0"s, Utf16Order::kLittleEndian, false, "UTF-16LE"},
           {"\0N\0o\0d\0e"s, Utf16Order::kBigEndian, false, "UTF-16BE"},
           // Near cases: one pair only, plain text, a NUL in the text, the
           // UTF-8 mark.
           {"N\0"s, Utf16Order::kNone, false, ""},
           {"Node 1\r\n"s, Utf16Order::kNone, false, ""},
           {"N\0\0\0"s, Utf16Order::kNone, false, ""},
           {"No\0de"s, Utf16Order::kNone, false, ""},
           {"\xEF\xBB\xBFNode"s, Utf16Order::kNone, false, ""},
           {""s, Utf16Order::kNone, false, ""},
       }) {
    const Utf16Form form = DetectUtf16(c.head);
    EXPECT_EQ(form.order, c.order) << ::testing::PrintToString(c.head);
    EXPECT_EQ(form.mark, c.mark) << ::testing::PrintToString(c.head);
    // The name is asked for only when a form was found, so the "" in the kNone rows is never
    // compared.
    if (form.order != Utf16Order::kNone) {
      EXPECT_EQ(IconvName(form), c.iconvName);
    }
  }
}

}  // namespace
}  // namespace nodebell
