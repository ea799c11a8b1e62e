#include "textfile/text_to_number.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "run_error.h"
#include "textfile/decimal_value.h"

namespace nodebell {
namespace {

constexpr std::size_t kScanLimit = 255;
constexpr std::size_t kSignificantDigits = 18;
constexpr long kExponentCap = 100000;  // far beyond any double; keeps the sum finite
// One multiplication or division of two exact doubles rounds correctly only
// where it is done in double precision. The x87 unit (FLT_EVAL_METHOD 2: a
// 32-bit x86 build without SSE2) works in extended precision and rounds a
// second time when it stores the result, so there every number goes
// through DecimalValue.
constexpr bool kDoubleArithmetic = FLT_EVAL_METHOD == 0;

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text.substr(0, kScanLimit)) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  void Advance() { ++position_; }
  bool Accept(char c) {
    if (AtEnd() || text_[position_] != c) return false;
    ++position_;
    return true;
  }
  bool AcceptEither(char upper, char lower) { return Accept(upper) || Accept(lower); }
  void SkipWhile(bool (*blank)(char)) {
    while (!AtEnd() && blank(text_[position_])) ++position_;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool IsLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsInnerBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// The type mark after a number; `fits16` and `fits32` say whether the number
// is a whole number of digits within the 16-bit and the 32-bit range.
void ConsumeTypeMark(Scanner& scan, bool fits16, bool fits32, SourceLocation where) {
  if (scan.Accept('!') || scan.Accept('#')) return;
  if (scan.Accept('%')) {
    if (!fits16) RaiseError(kTypeMismatch, where);
    return;
  }
  if (scan.Accept('&')) {
    if (!fits32) RaiseError(kTypeMismatch, where);
  }
}

double ReadAmpersandNumber(Scanner& scan, SourceLocation where) {
  int base = 8;
  if (scan.AcceptEither('H', 'h')) {
    base = 16;
  } else {
    scan.AcceptEither('O', 'o');
  }
  std::uint64_t value = 0;
  for (int digit; (digit = DigitValue(scan.Peek(), base)) >= 0; scan.Advance()) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) RaiseError(kOverflow, where);
  }
  const double number = value <= 0xFFFFu
                            ? static_cast<double>(static_cast<std::int16_t>(value))
                            : static_cast<double>(static_cast<std::int32_t>(value));
  ConsumeTypeMark(scan, value <= 0xFFFFu, true, where);
  return number;
}

double ReadDecimalNumber(Scanner& scan, SourceLocation where) {
  scan.SkipWhile(IsInnerBlank);
  bool negative = false;
  if (scan.Accept('-')) {
    negative = true;
  } else {
    scan.Accept('+');
  }

  std::string significant;  // the digits that count, leading zeros dropped
  long scale = 0;           // power of ten that the significant digits carry
  bool sawDigits = false;
  bool sawPoint = false;
  for (;;) {
    scan.SkipWhile(IsInnerBlank);
    const char c = scan.Peek();
    if (IsDigit(c)) {
      sawDigits = true;
      if (significant.empty() && c == '0') {
        if (sawPoint) --scale;
      } else if (significant.size() < kSignificantDigits) {
        significant.push_back(c);
        if (sawPoint) --scale;
      } else if (!sawPoint) {
        ++scale;
      }
      scan.Advance();
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
      scan.Advance();
    } else {
      break;
    }
  }

  bool sawExponent = false;
  long exponent = 0;
  const char letter = scan.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    sawExponent = true;
    scan.Advance();
    scan.SkipWhile(IsInnerBlank);
    bool exponentNegative = false;
    if (scan.Accept('-')) {
      exponentNegative = true;
    } else {
      scan.Accept('+');
    }
    for (;;) {
      scan.SkipWhile(IsInnerBlank);
      if (!IsDigit(scan.Peek())) break;
      exponent = std::min(kExponentCap, exponent * 10 + (scan.Peek() - '0'));
      scan.Advance();
    }
    if (exponentNegative) exponent = -exponent;
  }

  double value = 0.0;
  if (!significant.empty()) {
    const long power = scale + exponent;
    if (kDoubleArithmetic && significant.size() <= 15 && power >= -22 && power <= 22) {
      // The digits (below 2^53) and the power of ten are exact doubles, so
      // one multiplication or division rounds correctly: the value
      // DecimalValue gives, without it (the common case, such as a drop file's numbers).
      static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      std::int64_t digits = 0;
      for (const char c : significant) digits = digits * 10 + (c - '0');
      value = static_cast<double>(digits);
      value = power >= 0 ? value * kPowersOfTen[power] : value / kPowersOfTen[-power];
    } else {
      value = DecimalValue(significant, power);
      if (std::isinf(value)) RaiseError(kOverflow, where);
    }
    if (negative) value = -value;
  }
  if (!sawDigits) return value;

  scan.SkipWhile(IsInnerBlank);
  const bool whole = !sawPoint && !sawExponent;
  ConsumeTypeMark(scan, whole && value >= -32768.0 && value <= 32767.0,
                  whole && value >= -2147483648.0 && value <= 2147483647.0, where);
  return value;
}

}  // namespace

double TextToNumber(std::string_view text, SourceLocation where) {
  Scanner scan(text);
  scan.SkipWhile(IsLeadingBlank);
  if (scan.Accept('&')) return ReadAmpersandNumber(scan, where);
  return ReadDecimalNumber(scan, where);
}

}  // namespace nodebell
