// The marks eight bytes a step, in a 64-bit word: for processors without a
// vector kernel.
#include <bit>
#include <cstring>

#include "textfile/scan_kernels.h"

namespace nodebell {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight bytes from `at`, the first in the lowest bits.
std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Bit 7 of each byte set where that byte of `word` is no control byte
// (00h-1Ah): a byte's low seven bits plus 80h - 1Bh reach bit 7 exactly when
// they are 1Bh or more, and never carry into the next byte; a byte with bit
// 7 set is no control byte either.
std::uint64_t OrdinaryBytes(std::uint64_t word) {
  return (((word & ~kHighBits) + (0x80 - 0x1B) * kOnes) | word) & kHighBits;
}

// The 8 x 8 bits of `rows` (row i in byte i, column j in its bit j) with
// rows and columns swapped, in three exchanges of ever larger blocks.
std::uint64_t Transposed(std::uint64_t rows) {
  std::uint64_t t = (rows ^ rows >> 7) & 0x00AA00AA00AA00AA;
  rows ^= t ^ t << 7;
  t = (rows ^ rows >> 14) & 0x0000CCCC0000CCCC;
  rows ^= t ^ t << 14;
  t = (rows ^ rows >> 28) & 0x00000000F0F0F0F0;
  return rows ^ t ^ t << 28;
}

}  // namespace

// Each of the eight words of a mark word gives its bits 7, 15 ... 63; moved
// down by 7 - k for word k and joined, they make byte j hold, in bit k,
// byte j of word k. Swapped, that is bit 8 k + j: the mark of byte 8 k + j.
// The bits are those of the ordinary bytes, turned over once at the end.
void MarkControlsPortable(const std::uint8_t* data, std::size_t first, std::size_t last,
                          std::uint64_t* marks) {
  for (std::size_t word = first; word < last; ++word) {
    const std::uint8_t* const at = data + word * 64;
    std::uint64_t columns = 0;
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) columns |= OrdinaryBytes(LoadWord(at + 8 * k)) >> (7 - k);
    marks[word] = ~Transposed(columns);
  }
}

}  // namespace nodebell
