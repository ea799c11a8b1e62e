// The harness's own checks, held to the faults they exist to catch.
#include <gtest/gtest.h>

#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

struct AlphabetCase {
  const char* name;
  // Held as std::string so that the Nul case keeps its zero byte: it is built with an explicit
  // length of 3, where a plain C string would stop after the first letter.
  std::string bytes;
  // True when CheckPresenterOutput must return an empty text, false when it must return a
  // complaint.
  bool accepted;
};

// Test names and messages show the case by its name.
void PrintTo(const AlphabetCase& c, std::ostream* os) { *os << c.name; }

class PresenterAlphabet : public ::testing::TestWithParam<AlphabetCase> {};

TEST_P(PresenterAlphabet, AcceptsOnlyThePresentersSequences) {
  const AlphabetCase& c = GetParam();
  EXPECT_EQ(CheckPresenterOutput(c.bytes).empty(), c.accepted) << CheckPresenterOutput(c.bytes);
}

// Several cases form pairs that mark a boundary. BEL passes inside CupSgrGlyphs, yet Title, which
// ends in BEL, is refused for its ESC ] opening. Bright colours pass as 90 and 97, but not as bold
// plus a colour. C2 9B (U+009B, a control character) is refused while C2 A0 (U+00A0) passes. The
// C1Csi literal is split because the hex escape would otherwise take in the digit 2 that follows
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresenterAlphabet,
    ::testing::Values(
        AlphabetCase{"Empty", "", true},
        AlphabetCase{"CupSgrGlyphs",
                     "\x1B[?25l\x1B[1;1H\x1B[0;34;40m\xE2\x95\x94\x1B[0;5;31;40mA\x07\x1B[0m"
                     "\x1B[23;1H\x1B[?25h",
                     true},
        AlphabetCase{"EraseDisplay", "\x1B[2J", true},
        AlphabetCase{"BrightColours", "\x1B[0;97;40m\x1B[90m", true},
        AlphabetCase{"Bold", "\x1B[1;34m", false}, AlphabetCase{"Underline", "\x1B[4m", false},
        AlphabetCase{"Colour256", "\x1B[38;5;12m", false},
        AlphabetCase{"EraseLine", "\x1B[K", false}, AlphabetCase{"EraseBelow", "\x1B[J", false},
        AlphabetCase{"Title", "\x1B]0;owned\x07", false},
        AlphabetCase{"AlternateScreen", "\x1B[?1049h", false},
        AlphabetCase{"LoneEscape", "\x1B", false}, AlphabetCase{"Charset", "\x1B(0", false},
        AlphabetCase{"CarriageReturn", "ab\rc", false}, AlphabetCase{"LineFeed", "ab\nc", false},
        AlphabetCase{"Tab", "a\tb", false}, AlphabetCase{"Backspace", "a\bb", false},
        AlphabetCase{"Nul", std::string("a\0b", 3), false}, AlphabetCase{"Delete", "a\x7F", false},
        AlphabetCase{"C1Csi",
                     "\xC2\x9B"
                     "2J",
                     false},
        AlphabetCase{"RawHighByte", "\x9B", false},
        AlphabetCase{"TruncatedUtf8", "\xE2\x95", false},
        AlphabetCase{"OverlongUtf8", "\xC0\x80", false},
        AlphabetCase{"NoBreakSpace", "\xC2\xA0", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Terminal colours and screen numbers order red and blue differently: code 34 is terminal colour 4
// but screen colour 1, and code 31 is terminal colour 1 but screen colour 4. Code 96 is bright
// cyan, 3 + 8 = 11.
TEST(VirtualTerminal, MapsColoursBackToScreenNumbers) {
  VirtualTerminal vt;
  // blue, light cyan, red blinking, then the default.
  vt.Feed("\x1B[1;1H\x1B[0;34;40mA\x1B[0;96;40mB\x1B[0;5;31;40mC\x1B[0mD");
  EXPECT_EQ(vt.At(1, 1).foreground, 1);
  EXPECT_EQ(vt.At(1, 1).background, 0);
  EXPECT_EQ(vt.At(1, 2).foreground, 11);
  EXPECT_EQ(vt.At(1, 3).foreground, 4);
  EXPECT_TRUE(vt.At(1, 3).blink);
  // After the reset a colour reads as -1, which keeps the terminal's default apart from an
  // explicit black, 0.
  EXPECT_EQ(vt.At(1, 4).foreground, -1);
  EXPECT_EQ(vt.At(1, 4).background, -1);
  EXPECT_EQ(vt.Text(1, 1, 4), "ABCD");
  EXPECT_EQ(vt.CursorRow(), 1);
  EXPECT_EQ(vt.CursorColumn(), 5);
  EXPECT_TRUE(vt.PenIsDefault());
}

TEST(CheckClockLines, AcceptsOnlyAReadingWithinTheRun) {
  constexpr long long kNoon = 1798027200;  // 2026-12-23 12:00:00 UTC
  VirtualTerminal vt;
  vt.Feed("\x1B[7;18H12:00:01\x1B[15;30HToday is December 23,2026");
  EXPECT_EQ(CheckClockLines(vt, kNoon, kNoon + 1), "");
  EXPECT_EQ(CheckClockLines(vt, kNoon, kNoon), "");  // rounded up by the hundredths
  // The run starts at 12:00:02, so the 12:00:01 on the screen is too early.
  EXPECT_NE(CheckClockLines(vt, kNoon + 2, kNoon + 5), "");
  // A day later the time of day would fit the run, so only the date line can give the mismatch
  // away.
  EXPECT_NE(CheckClockLines(vt, kNoon + 86400, kNoon + 86401), "");
}

TEST(CompareScreen, FindsAWrongColourAndAWrongCharacter) {
  ExpectedScreen expected;
  expected.Put(1, 1, "AB", kBlue);
  VirtualTerminal vt;
  // The screen is erased with light grey on black set, so the cells outside the text compare equal
  // too.
  vt.Feed("\x1B[0;37;40m\x1B[2J\x1B[1;1H\x1B[0;34;40mA\x1B[0;34;40mB");
  EXPECT_EQ(CompareScreen(vt, expected), "");
  VirtualTerminal wrongColour;
  // Code 94 is bright blue where 34 is expected; the characters are right, so ignoring colours
  // makes the screens equal.
  wrongColour.Feed("\x1B[0;37;40m\x1B[2J\x1B[1;1H\x1B[0;94;40mAB");
  EXPECT_NE(CompareScreen(wrongColour, expected), "");
  EXPECT_EQ(CompareScreen(wrongColour, expected, Colours::kIgnored), "");
  VirtualTerminal wrongCharacter;
  wrongCharacter.Feed("\x1B[0;37;40m\x1B[2J\x1B[1;1H\x1B[0;34;40mAC");
  EXPECT_NE(CompareScreen(wrongCharacter, expected, Colours::kIgnored), "");
}

// Wine's console leaves light grey and black to the terminal's defaults; any
// other colour must still be the expected one.
TEST(CompareScreen, AsWineShowsTakesTheDefaultsForLightGreyOnBlackOnly) {
  ExpectedScreen expected;
  expected.Put(1, 1, "AB", kBlue);
  VirtualTerminal wine;
  wine.Feed("\x1B[m\x1B[2J\x1B[1;1H\x1B[34mAB\x1B[m");
  // The strict comparison fails because default colours, -1, are not the explicit ones expected.
  EXPECT_NE(CompareScreen(wine, expected), "");
  EXPECT_EQ(CompareScreen(wine, expected, Colours::kAsWineShows), "");
  VirtualTerminal defaultForBlue;
  defaultForBlue.Feed("\x1B[m\x1B[2J\x1B[1;1HAB");
  EXPECT_NE(CompareScreen(defaultForBlue, expected, Colours::kAsWineShows), "");
  VirtualTerminal greyBackground;
  // The blue text is correct here, so the explicit grey background alone must cause the mismatch.
  greyBackground.Feed("\x1B[m\x1B[2J\x1B[1;1H\x1B[34;47mAB");
  EXPECT_NE(CompareScreen(greyBackground, expected, Colours::kAsWineShows), "");
}

}  // namespace
}  // namespace nodebell::e2e
