/*
 * Checks TextToNumber against the C library's strtod, comparing doubles for exact equality rather
 * than within a tolerance. A table of named cases covers the grammar, the type marks, the &H and
 * &O forms and the errors. Two loops with fixed seeds then build random decimal texts: one strews
 * blanks through numbers of up to 30 digits and rewrites each into a form strtod can read, the
 * other keeps to short numbers that strtod reads unchanged. An expected error is compared by its
 * number, with 0 standing for no error.
 */
#include "textfile/text_to_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "run_error.h"

namespace nodebell {
namespace {

// One text and what it gives: `value` is the number written plainly (digits,
// point, exponent), and the conversion must give exactly the double that
// strtod makes of it, the correctly rounded one; or `error` is raised.
struct NumberCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // A std::string rather than a pointer, because some rows build their text, such as 254 blanks
  // followed by "12".
  std::string text;
  // Null in the rows that expect an error; strtod must not be called on those.
  const char* value;
  int error = 0;
};

class TextToNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The error is compared first, and with ASSERT, so a conversion that raises unexpectedly ends the
// test before its leftover `got` of 0 could pass for a result.
TEST_P(TextToNumberTest, GivesTheNearestDoubleOrRaises) {
  const NumberCase& c = GetParam();
  int error = 0;
  double got = 0;
  try {
    got = TextToNumber(c.text);
  } catch (const RunError& raised) {
    error = raised.number();
  }
  ASSERT_EQ(error, c.error);
  if (c.error == 0) {
    const double expected = std::strtod(c.value, nullptr);
    // Since -0.0 == 0.0, the NegativeZero row passes with either sign of zero.
    EXPECT_EQ(got, expected) << "text \"" << c.text << "\"";
  }
}

// Must stay above the table, which uses it while being initialized; objects in one source file are
// initialized in order of definition. With "12" appended, the '1' is byte 255 and the '2' falls
// past the scan limit, so the result is 1.
const std::string k254Blanks(254, ' ');

// Where more than 18 digits are given, the expected value spells out the cut: 1234567890123456789
// keeps 123456789012345678 with a scale of 1, hence 1234567890123456780. TenToThe22 and TenToThe23
// sit on either side of the largest power that is handled without strtod.
const NumberCase kNumberCases[] = {
    // Plain decimal numbers and where they end.
    {"LeadingZero", "0800", "800"},
    {"BlankAmongDigits", "1 2", "12"},
    {"BlanksInsideTheNumber", "08 00", "800"},
    {"Exponent", "2E2", "200"},
    {"ColonEndsTheNumber", "08:0", "8"},
    {"LeadingBlanks", "  900", "900"},
    {"EmptyText", "", "0"},
    {"TrailingDash", "800-", "800"},
    {"Negative", "-100", "-100"},
    {"DashEndsTheNumber", "8-17", "8"},
    {"LeadingTabsAndLfs", "\t\n \t5", "5"},
    {"LeadingCrIsPassedOver", "\r5", "5"},
    {"CrAmongDigits", "5\r6", "56"},
    {"LfAmongDigits", "5\n6", "56"},
    {"TabAmongDigits", "5\t6", "56"},
    {"PlusSign", "+7", "7"},
    {"BlankAfterSign", "- 7", "-7"},
    {"BlanksBeforeAndAfterSign", " \t- 7 5", "-75"},
    {"TwoSignsEndTheNumber", "+-5", "0"},
    {"SignAlone", "-", "0"},
    {"Fraction", "1.5", "1.5"},
    {"FractionWithoutWholePart", ".5", "0.5"},
    {"NegativeFraction", "-.25", "-0.25"},
    {"PointAtTheEnd", "1.", "1"},
    {"PointAlone", ".", "0"},
    {"SecondPointEndsTheNumber", "1.2.3", "1.2"},
    {"BlankAroundThePoint", "1 . 5", "1.5"},
    {"TextGivesZero", "abc", "0"},
    {"NumberThenText", "12abc", "12"},
    {"ExponentLetterWithoutDigits", "1E", "1"},
    {"ExponentSignWithoutDigits", "1E+", "1"},
    {"NegativeExponent", "1E-2", "0.01"},
    {"ExponentLetterD", "1D2", "100"},
    {"LowerCaseExponentLetters", "1e2+1d1", "100"},
    {"BlankInTheExponent", "1E 2", "100"},
    {"BlankBeforeTheExponentLetter", "1 E2", "100"},
    {"BlankAfterExponentSign", "1E- 2", "0.01"},
    {"SecondExponentEndsTheNumber", "1E2E3", "100"},
    {"PointAfterExponentEndsTheNumber", "1E2.5", "100"},
    {"FractionAndExponent", "1.5E1", "15"},
    {"ExponentWithoutMantissaDigits", "E5", "0"},
    {"ScanStopsAfter255Bytes", k254Blanks + "12", "1"},
    {"NothingAfter255Bytes", std::string(255, ' ') + "5", "0"},
    // Exactness: the value is the double nearest to the digits.
    {"OneTenth", "0.1", "0.1"},
    {"TenToThe22", "1E22", "1E22"},
    {"TenToThe23", "1E23", "1E23"},
    {"EighteenDigitsNearest", "123456789012345678", "123456789012345678"},
    {"TwoToThe53PlusOne", "9007199254740993", "9007199254740993"},
    {"ManyFractionDigits", "0.3333333333333333", "0.3333333333333333"},
    {"SmallFraction", "0.000000000000000000001234", "1.234e-21"},
    {"LeadingZerosDoNotCount", "000000000000000000001234567890123456789",
     "1234567890123456780"},
    {"NineteenthDigitOnlyScales", "1234567890123456789", "1234567890123456780"},
    {"TwentyDigitsScaleByHundred", "12345678901234567899", "12345678901234567800"},
    {"DigitsBeyondEighteenAfterThePoint", "1.23456789012345678999", "1.23456789012345678"},
    {"ExtraDigitsBeforeAndAfterThePoint", "1234567890123456789.5", "1234567890123456780"},
    {"FractionDigitsAfterLeadingZeros", "0.00123456789012345678999",
     "0.00123456789012345678"},
    {"ExponentWithManyDigits", "1.25E+00003", "1250"},
    {"LargestDouble", "1.7976931348623157E308", "1.7976931348623157E308"},
    {"TinyUnderflowsToZero", "1E-400", "0"},
    {"HugeNegativeExponentIsZero", "1E-99999999999", "0"},
    {"ZeroWithHugeExponentIsZero", "0E999999", "0"},
    {"NegativeZero", "-0", "0"},
    // Beyond the 64-bit real.
    {"JustBeyondTheLargestDouble", "1.8E308", nullptr, kOverflow},
    {"TenToThe309", "1E309", nullptr, kOverflow},
    {"NegativeTenToThe309", "-1E309", nullptr, kOverflow},
    {"HugeExponent", "1E99999999999", nullptr, kOverflow},
    {"ManyDigitsAndExponent", "99999999999999999999E300", nullptr, kOverflow},
    // Type marks.
    {"BangMark", "1!", "1"},
    {"HashMark", "1#", "1"},
    {"BangAfterFraction", "1.5!", "1.5"},
    {"HashAfterExponent", "2E3#", "2000"},
    {"PercentFits", "32767%", "32767"},
    {"PercentFitsNegative", "-32768%", "-32768"},
    {"PercentThenTextIsIgnored", "5%abc", "5"},
    {"PercentTooLarge", "32768%", nullptr, kTypeMismatch},
    {"PercentTooSmall", "-32769%", nullptr, kTypeMismatch},
    {"PercentOnAFraction", "1.0%", nullptr, kTypeMismatch},
    {"PercentOnAnExponent", "1E2%", nullptr, kTypeMismatch},
    {"AmpersandFits", "2147483647&", "2147483647"},
    {"AmpersandFitsNegative", "-2147483648&", "-2147483648"},
    {"AmpersandFitsSixteenBits", "40000&", "40000"},
    {"AmpersandTooLarge", "2147483648&", nullptr, kTypeMismatch},
    {"AmpersandTooSmall", "-2147483649&", nullptr, kTypeMismatch},
    {"AmpersandOnAFraction", "1.5&", nullptr, kTypeMismatch},
    {"AmpersandOnAnExponent", "1E2&", nullptr, kTypeMismatch},
    {"MarkWithoutDigitsIsNoNumber", "%", "0"},
    // Hexadecimal and octal forms.
    {"Hex", "&HFF", "255"},
    {"HexLowerCase", "&hff", "255"},
    {"HexLargestPositive16", "&H7FFF", "32767"},
    {"HexReadAsSigned16", "&H8000", "-32768"},
    {"HexAllOnes16", "&HFFFF", "-1"},
    {"HexBeyond16Bits", "&H10000", "65536"},
    {"HexLargestPositive32", "&H7FFFFFFF", "2147483647"},
    {"HexReadAsSigned32", "&H80000000", "-2147483648"},
    {"HexAllOnes32", "&HFFFFFFFF", "-1"},
    {"HexBeyond32BitsOverflows", "&H100000000", nullptr, kOverflow},
    {"HexLeadingZerosDoNotOverflow", "&H0000000000FF", "255"},
    {"HexEndsAtNonDigit", "&H1G", "1"},
    {"HexWithoutDigits", "&H", "0"},
    {"HexBlankNotPassedOver", "&H 1", "0"},
    {"BlankAfterAmpersandNotPassedOver", "& H1", "0"},
    {"Octal", "&O17", "15"},
    {"OctalLowerCase", "&o17", "15"},
    {"OctalWithoutLetter", "&17", "15"},
    {"OctalEndsAtEight", "&178", "15"},
    {"OctalWithoutDigits", "&8", "0"},
    {"AmpersandAlone", "&", "0"},
    {"OctalAllOnes16", "&O177777", "-1"},
    {"OctalBeyond16Bits", "&O200000", "65536"},
    {"OctalBeyond32BitsOverflows", "&O40000000000", nullptr, kOverflow},
    {"HexBlanksBeforeAmpersand", " \t\n&H10", "16"},
    {"CrBeforeAmpersandMakesItDecimal", "\r&H10", "0"},
    {"SignBeforeAmpersandIsNoNumber", "-&H10", "0"},
    {"HexPercentFits", "&HFFFF%", "-1"},
    {"HexPercentTooLarge", "&H10000%", nullptr, kTypeMismatch},
    {"HexAmpersandMark", "&H10000&", "65536"},
    {"HexBangMark", "&H10!", "16"},
};

INSTANTIATE_TEST_SUITE_P(Table, TextToNumberTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random decimal numbers, with blanks, tabs, CRs and LFs strewn among them,
// give exactly what strtod gives for the same number written plainly, with
// digits past the 18th significant one made zeros before the point and
// dropped after it.
TEST(TextToNumberRandom, MatchesTheCorrectlyRoundedDouble) {
  // The fixed seed repeats the same texts in every run, so a failure can be reproduced. Adding or
  // reordering a call to random() changes all the texts after it.
  std::mt19937 random(1994);
  const char blanks[] = {' ', '\t', '\r', '\n'};
  for (int round = 0; round < 20000; ++round) {
    std::string plain;
    if (random() % 3 == 0) plain.push_back(random() % 2 ? '-' : '+');
    const int digits = 1 + static_cast<int>(random() % 30);
    // Gives -1 to `digits`. Both ends mean no point, as the loop below stops before i reaches
    // `digits`: with 3 digits, 0 gives ".ddd", 2 gives "dd.d", and -1 and 3 give "ddd".
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int i = 0; i < digits; ++i) {
      if (i == point) plain.push_back('.');
      plain.push_back(static_cast<char>('0' + random() % 10));
    }
    if (random() % 2 == 0) {
      plain.push_back("EeDd"[random() % 4]);
      if (random() % 2 == 0) plain.push_back(random() % 2 ? '-' : '+');
      // Exponents reach 299 either way; together with up to 30 digits, that is enough to pass the
      // largest double and also to underflow to zero.
      plain += std::to_string(random() % 300);
    }
    std::string text;
    // Blanks go before a character, the first one included, so a text may open with a CR. That is
    // passed over too, as no text here starts with '&'.
    for (const char c : plain) {
      while (random() % 5 == 0) text.push_back(blanks[random() % 4]);
      text.push_back(c);
    }
    // Rebuilds the number as ReadDecimalNumber counts it, but from `plain`, which has no blanks.
    // For example, 12345678901234567899 becomes 12345678901234567800, while 1.23456789012345678999
    // becomes 1.23456789012345678.
    std::string forStrtod;
    int significant = 0;
    bool afterPoint = false;
    bool inExponent = false;
    for (const char c : plain) {
      if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        inExponent = true;
        // strtod does not know D as an exponent letter, so each of the four letters is written as
        // E.
        forStrtod.push_back('E');
      } else if (inExponent || c < '0' || c > '9') {
        // Signs, the point and the exponent's digits are copied without counting towards the 18.
        afterPoint = afterPoint || c == '.';
        forStrtod.push_back(c);
      } else if (significant == 18) {
        // Before the point the digit's place must be kept, or the number would shrink tenfold;
        // after it, leaving the digit out changes no other digit's place.
        if (!afterPoint) forStrtod.push_back('0');
      } else {
        // Leading zeros are copied but not counted: 0.00123 has three significant digits, yet
        // needs its zeros to keep its size.
        if (significant > 0 || c != '0') ++significant;
        forStrtod.push_back(c);
      }
    }
    double got = 0;
    int error = 0;
    try {
      got = TextToNumber(text);
    } catch (const RunError& raised) {
      error = raised.number();
    }
    const double want = std::strtod(forStrtod.c_str(), nullptr);
    // strtod reports overflow by returning infinity, where TextToNumber raises instead. Underflow
    // is no error on either side.
    if (std::isinf(want)) {
      ASSERT_EQ(error, kOverflow) << "\"" << text << "\"";
    } else {
      ASSERT_EQ(error, 0) << "\"" << text << "\"";
      ASSERT_EQ(got, want) << "\"" << text << "\" as " << forStrtod;
    }
  }
}

// Up to 15 digits with a power of ten of at most 22 either way are
// converted without strtod; they must still be its correctly rounded value.
TEST(TextToNumberRandom, ShortNumbersAreTheCorrectlyRoundedDoubleToo) {
  std::mt19937 random(2412);
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    const int digits = 1 + static_cast<int>(random() % 15);
    // As above, -1 and `digits` both leave the point out.
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int i = 0; i < digits; ++i) {
      if (i == point) text.push_back('.');
      text.push_back(static_cast<char>('0' + random() % 10));
    }
    if (random() % 2 == 0) {  // appended: GCC 12 takes "E" + string for an overlapping memcpy
      text += 'E';
      // Gives -22 to 22, but digits after the point lower the power further: 1.5E-22 is 15 with a
      // power of -23 and so still goes through strtod. Without an exponent the power stays within
      // -15 to 0, as in 12.5, which is 125 / 10.
      text += std::to_string(static_cast<int>(random() % 45) - 22);
    }
    // The text can go to strtod as it stands: it has no blanks and no D, and its 15 digits at most
    // are below the cut at 18.
    ASSERT_EQ(TextToNumber(text), std::strtod(text.c_str(), nullptr)) << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace nodebell
