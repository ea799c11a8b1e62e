#include "textfile/exact_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace nodebell {
namespace {

// The C library's correctly rounded conversion, which the exact one must
// give bit for bit.
double Strtod(const std::string& digits, long power) {
  const std::string text = digits + "e" + std::to_string(power);
  return std::strtod(text.c_str(), nullptr);
}

void ExpectSameDouble(const std::string& digits, long power) {
  const double expected = Strtod(digits, power);
  const double got = ExactDecimalValue(digits, power);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
      << digits << "e" << power << ": " << got << " instead of " << expected;
}

TEST(ExactDecimal, GivesTheNearestDoubleAtTheEdgesOfTheRange) {
  const struct {
    const char* digits;
    long power;
  } cases[] = {
      {"1", 0},
      {"9007199254740993", 0},  // 2^53 + 1: a tie, to even below
      {"9007199254740995", 0},  // 2^53 + 3: a tie, to even above
      {"18446744073709551615", -2},
      {"123456789012345678", 0},
      {"5", -1},
      {"1", -1},
      {"3", -1},
      {"7", -3},
      {"125", -3},
      {"17976931348623157", 292},   // the largest double
      {"17976931348623159", 292},   // past it: infinity
      {"22250738585072014", -324},  // the smallest normal one
      {"22250738585072011", -324},  // just below it: a subnormal
      {"49406564584124654", -340},  // the smallest subnormal
      {"24703282292062328", -340},  // just above half of it: rounds up to it
      {"24703282292062327", -340},  // below half: 0
      {"1", 309},
      {"1", -324},
      {"1", -400},
      {"1", 400},
      {"999999999999999999", 290},
      {"1", 23},
      {"1", 22},
      {"123456789", -20},
      {"86400", 0},
      {"2359", 0},
  };
  for (const auto& c : cases) ExpectSameDouble(c.digits, c.power);
}

TEST(ExactDecimal, GivesWhatStrtodGivesOnRandomNumbers) {
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<int> lengths(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<long> powers(-345, 312);
  for (int i = 0; i < 20000; ++i) {
    std::string digits(1, static_cast<char>('1' + digit(random) % 9));
    const int length = lengths(random);
    while (static_cast<int>(digits.size()) < length)
      digits.push_back(static_cast<char>('0' + digit(random)));
    ExpectSameDouble(digits, i % 4 == 0 ? powers(random) % 25 : powers(random));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace nodebell
