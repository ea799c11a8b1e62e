#include "textfile/exact_decimal.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace nodebell {
namespace {

// An unsigned integer of up to kWords 32-bit words, least significant
// first: room for 10^341 shifted by 64 bits more, the largest a conversion
// forms.
class BigNumber {
 public:
  static constexpr int kWords = 48;

  explicit BigNumber(std::uint64_t value) {
    words_[0] = static_cast<std::uint32_t>(value);
    words_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = 2;
    Trim();
  }

  void Multiply(std::uint32_t factor) {
    std::uint32_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = static_cast<std::uint32_t>(product >> 32);
    }
    if (carry != 0) words_[size_++] = carry;
  }

  void MultiplyByPowerOfTen(long power) {
    for (; power >= 9; power -= 9) Multiply(1000000000u);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 10;
    Multiply(rest);
  }

  int BitLength() const {
    if (size_ == 0) return 0;
    return (size_ - 1) * 32 + (32 - std::countl_zero(words_[size_ - 1]));
  }

  bool Bit(int at) const { return at < size_ * 32 && ((words_[at / 32] >> (at % 32)) & 1) != 0; }

  // The 64 bits from bit `from` up.
  std::uint64_t BitsFrom(int from) const {
    std::uint64_t bits = 0;
    for (int i = 63; i >= 0; --i) bits = (bits << 1) | (Bit(from + i) ? 1 : 0);
    return bits;
  }

  bool AnyBitBelow(int end) const {
    for (int i = 0; i < end; ++i) {
      if (Bit(i)) return true;
    }
    return false;
  }

  void ShiftLeft(int bits) {
    const int wordShift = bits / 32;
    const int bitShift = bits % 32;
    words_[size_] = 0;
    for (int i = size_; i >= 0; --i) {
      std::uint32_t word = words_[i] << bitShift;
      if (bitShift != 0 && i > 0) word |= words_[i - 1] >> (32 - bitShift);
      words_[i + wordShift] = word;
    }
    for (int i = 0; i < wordShift; ++i) words_[i] = 0;
    size_ += wordShift + 1;
    Trim();
  }

  void ShiftRightOne() {
    for (int i = 0; i < size_; ++i) {
      words_[i] = (words_[i] >> 1) | (i + 1 < size_ ? words_[i + 1] << 31 : 0);
    }
    Trim();
  }

  bool AtLeast(const BigNumber& other) const {
    if (size_ != other.size_) return size_ > other.size_;
    for (int i = size_ - 1; i >= 0; --i) {
      if (words_[i] != other.words_[i]) return words_[i] > other.words_[i];
    }
    return true;
  }

  // this -= other, where this is at least other.
  void Subtract(const BigNumber& other) {
    std::uint32_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t take = std::uint64_t{i < other.size_ ? other.words_[i] : 0u} + borrow;
      borrow = words_[i] < take ? 1 : 0;
      words_[i] = static_cast<std::uint32_t>(words_[i] - take);
    }
    Trim();
  }

  bool IsZero() const { return size_ == 0; }

 private:
  void Trim() {
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
  }

  std::uint32_t words_[kWords + 2] = {};
  int size_ = 0;
};

int BitLength(std::uint64_t value) { return 64 - std::countl_zero(value); }

// significand x 2^exponent, with `inexact` set when something below the
// significand's last bit was not zero, rounded once into a double.
double Rounded(std::uint64_t significand, int exponent, bool inexact) {
  const int length = BitLength(significand);
  // Bits to drop: down to the 53 of a double, or to the last bit of a
  // subnormal, whose weight is 2^-1074.
  int drop = length - 53;
  if (-1074 - exponent > drop) drop = -1074 - exponent;
  if (drop >= 65) return 0.0;
  std::uint64_t kept = significand;
  if (drop > 0) {
    const std::uint64_t mask = drop == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << drop) - 1;
    const std::uint64_t rest = significand & mask;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    kept = drop == 64 ? 0 : significand >> drop;
    if (rest > half || (rest == half && (inexact || (kept & 1) != 0))) ++kept;
    exponent += drop;
  } else {
    // Exact: the significand shifted up to 53 bits (a whole number, or a
    // subnormal's bits as they are).
    while (kept != 0 && BitLength(kept) < 53 && exponent > -1074) {
      kept <<= 1;
      --exponent;
    }
  }
  if (kept == 0) return 0.0;
  if (BitLength(kept) == 54) {  // rounding carried into a new bit
    kept >>= 1;
    ++exponent;
  }
  if (BitLength(kept) < 53) return std::bit_cast<double>(kept);  // subnormal
  const int biased = exponent + 52 + 1023;
  if (biased >= 2047) return std::numeric_limits<double>::infinity();
  return std::bit_cast<double>((std::uint64_t(biased) << 52) |
                               (kept & ((std::uint64_t{1} << 52) - 1)));
}

}  // namespace

double ExactDecimalValue(std::string_view digits, long power) {
  std::uint64_t value = 0;
  int length = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value != 0) ++length;
  }
  if (value == 0) return 0.0;
  // 10^309 times a whole number of one digit or more is past the largest
  // double; a number below 10^-324 is less than half the smallest one.
  if (power > 309) return std::numeric_limits<double>::infinity();
  if (length + power < -323) return 0.0;

  if (power >= 0) {
    BigNumber number(value);
    number.MultiplyByPowerOfTen(power);
    const int bits = number.BitLength();
    if (bits <= 64) return Rounded(number.BitsFrom(0), 0, false);
    return Rounded(number.BitsFrom(bits - 64), bits - 64, number.AnyBitBelow(bits - 64));
  }

  // value / 10^-power: the quotient of value x 2^shift by the power, with
  // the shift that makes it 63 or 64 bits long.
  BigNumber divisor(1);
  divisor.MultiplyByPowerOfTen(-power);
  const int shift = 63 + divisor.BitLength() - BitLength(value);
  BigNumber remainder(value);
  remainder.ShiftLeft(shift);
  BigNumber step = divisor;
  step.ShiftLeft(63);
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (remainder.AtLeast(step)) {
      remainder.Subtract(step);
      quotient |= std::uint64_t{1} << bit;
    }
    step.ShiftRightOne();
  }
  return Rounded(quotient, -shift, !remainder.IsZero());
}

}  // namespace nodebell
