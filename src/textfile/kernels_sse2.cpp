// The marks 16 bytes a step, with SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include "textfile/scan_kernels.h"

namespace nodebell {

void MarkControlsSse2(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks) {
  // A byte at or below the last control byte is its own minimum with it.
  const __m128i lastControl = _mm_set1_epi8(static_cast<char>(kLastControl));
  const auto controlBits = [&](const std::uint8_t* at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk))));
  };
  for (std::size_t word = first; word < last; ++word) {
    const std::uint8_t* const at = data + word * 64;
    marks[word] = controlBits(at) | controlBits(at + 16) << 16 | controlBits(at + 32) << 32 |
                  controlBits(at + 48) << 48;
  }
}

}  // namespace nodebell
