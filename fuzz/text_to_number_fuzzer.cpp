// TextToNumber on arbitrary text, against an independent reading of the same
// digits wherever one exists:
//   - a plain decimal number (sign, digits, point, exponent letter E or D,
//     blanks anywhere) is read by strtod once the blanks are taken out and D
//     is written E, as long as its significant digits beyond the 18th are
//     zeros; strtod's overflow is error 6, and a % or & type mark after it
//     raises 13 unless the number is whole and in range;
//   - an &H, &O or & number of at most 32 bits is read by strtoull in its
//     base, then taken as a signed 16-bit or 32-bit value.
// For every text: the only errors are 6 and 13, a result is finite, and
// nothing past the 255th byte counts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "run_error.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

struct Result {
  int error = 0;
  double value = 0.0;
};

Result Convert(std::string_view text) {
  Result result;
  try {
    result.value = TextToNumber(text);
  } catch (const RunError& error) {
    result.error = error.number();
  }
  return result;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The type mark that follows a number: 13 unless the number fits the mark.
int MarkError(char mark, bool whole, double value) {
  if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) return kTypeMismatch;
  if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0)) {
    return kTypeMismatch;
  }
  return 0;
}

std::optional<Result> ReadDecimal(std::string_view rest) {
  std::string s;
  for (char c : rest) {
    if (!IsBlank(c)) s.push_back(c);
  }
  std::size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.push_back(s[i++]);
  std::string mantissa;
  bool point = false;
  while (i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && !point))) {
    if (s[i] == '.') {
      point = true;
    } else {
      mantissa.push_back(s[i]);
    }
    number.push_back(s[i++]);
  }
  if (mantissa.empty()) return Result{};  // no digits: 0, and nothing else is looked at
  bool exponent = false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    exponent = true;
    number.push_back('E');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.push_back(s[i++]);
    while (i < s.size() && IsDigit(s[i])) number.push_back(s[i++]);
  }
  const std::size_t first = mantissa.find_first_not_of('0');
  if (first != std::string::npos && mantissa.size() - first > 18 &&
      mantissa.find_first_not_of('0', first + 18) != std::string::npos) {
    return std::nullopt;  // digits beyond the 18th only scale the value
  }
  Result result;
  result.value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(result.value)) return Result{kOverflow, 0.0};
  if (i < s.size()) result.error = MarkError(s[i], !point && !exponent, result.value);
  return result;
}

std::optional<Result> ReadAmpersand(std::string_view text) {
  std::size_t i = 1;
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  std::string digits;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool octal = c >= '0' && c <= '7';
    const bool hex = IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!(base == 8 ? octal : hex)) break;
    digits.push_back(c);
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos && digits.size() - first > 11) return std::nullopt;
  const unsigned long long bits = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, base);
  if (bits > 0xFFFFFFFFull) return std::nullopt;  // past 32 bits the form is not fixed
  Result result;
  result.value = bits <= 0xFFFF ? static_cast<double>(static_cast<std::int16_t>(bits))
                                : static_cast<double>(static_cast<std::int32_t>(bits));
  if (i < text.size() && text[i] == '%' && bits > 0xFFFF) result.error = kTypeMismatch;
  return result;
}

std::optional<Result> ReadIndependently(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  if (start < text.size() && text[start] == '&') return ReadAmpersand(text.substr(start));
  return ReadDecimal(text.substr(start));
}

}  // namespace
}  // namespace nodebell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result actual = Convert(text);
  FUZZ_CHECK(actual.error == 0 || actual.error == kOverflow || actual.error == kTypeMismatch,
             "an error TextToNumber never raises");
  if (actual.error == 0) FUZZ_CHECK(std::isfinite(actual.value), "a result that is not finite");
  if (size > 255) {
    const Result cut = Convert(text.substr(0, 255));
    FUZZ_CHECK(cut.error == actual.error && (cut.error != 0 || cut.value == actual.value),
               "bytes past the 255th changed the result");
    return 0;
  }
  if (const std::optional<Result> expected = ReadIndependently(text)) {
    FUZZ_CHECK(actual.error == expected->error, "the error differs from the independent reading");
    if (actual.error == 0) {
      FUZZ_CHECK(actual.value == expected->value, "the value differs from the independent reading");
    }
  }
  return 0;
}
