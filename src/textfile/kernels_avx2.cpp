// The block scan and the marks 32 bytes a step, with AVX2. Compiled for it
// alone (the build gives this source its flags); the dispatch runs it only
// where the processor has it.
#include <immintrin.h>

#include "textfile/scan_kernels.h"
#include "textfile/scan_words.h"

namespace nodebell {
namespace {

[[gnu::always_inline]] inline std::uint64_t Mask(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// A byte at or below a bound is its own minimum with it.
[[gnu::always_inline]] inline __m256i AtMost(__m256i bytes, __m256i bound) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, bound), bytes);
}

[[gnu::always_inline]] inline __m256i Load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

struct Bytes256 {
  __m256i lastControl, cr, lf, space, first0, last0, first1, last1;
  std::size_t length0, length1;
};

// The bytes of the 32 at `at` where a key may start: its first byte there,
// its last byte at its distance, and with a short key a space or a control
// byte after it; `folded` is the bytes with bit 5 set.
template <bool Short>
[[gnu::always_inline]] inline __m256i KeyStarts(const std::uint8_t* at, __m256i folded,
                                                __m256i first, __m256i last, std::size_t length,
                                                __m256i space) {
  const __m256i ending = _mm256_or_si256(Load(at + length - 1), space);
  __m256i starts =
      _mm256_and_si256(_mm256_cmpeq_epi8(folded, first), _mm256_cmpeq_epi8(ending, last));
  if constexpr (Short) starts = _mm256_and_si256(starts, AtMost(Load(at + length), space));
  return starts;
}

// The words in two halves of 32 bytes. No quiet groups: without AVX-512's
// table lookup and three-input logic, a group's tests folded into vectors
// take as many operations as judging its words.
template <int Keys, bool Short>
class Words256 {
 public:
  static constexpr bool kShort = Short;
  static constexpr bool kGroups = false;

  Words256(const Bytes256& b, const ScanJob& job) : b_(b), data_(job.data) {}

  [[gnu::always_inline]] WordBits Bits(std::size_t w, std::uint64_t valid) const {
    const std::uint8_t* const p = data_ + w * 64;
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 32));
    WordBits bits;
    const std::uint64_t controls =
        Mask(AtMost(low, b_.lastControl), AtMost(high, b_.lastControl)) & valid;
    bits.crs = Mask(_mm256_cmpeq_epi8(low, b_.cr), _mm256_cmpeq_epi8(high, b_.cr)) & valid;
    bits.lfs = Mask(_mm256_cmpeq_epi8(low, b_.lf), _mm256_cmpeq_epi8(high, b_.lf)) & valid;
    bits.others = controls ^ (bits.crs | bits.lfs);
    bits.lineEnd = controls != 0;
    bits.candidates = 0;
    if constexpr (Keys > 0) {
      const __m256i lowFolded = _mm256_or_si256(low, b_.space);
      const __m256i highFolded = _mm256_or_si256(high, b_.space);
      __m256i lowStarts = KeyStarts<Short>(p, lowFolded, b_.first0, b_.last0, b_.length0, b_.space);
      __m256i highStarts =
          KeyStarts<Short>(p + 32, highFolded, b_.first0, b_.last0, b_.length0, b_.space);
      if constexpr (Keys > 1) {
        lowStarts = _mm256_or_si256(
            lowStarts, KeyStarts<Short>(p, lowFolded, b_.first1, b_.last1, b_.length1, b_.space));
        highStarts = _mm256_or_si256(highStarts, KeyStarts<Short>(p + 32, highFolded, b_.first1,
                                                                  b_.last1, b_.length1, b_.space));
      }
      bits.candidates = Mask(lowStarts, highStarts) & valid;
    }
    return bits;
  }

  static ScanResult Scan(const ScanJob& job) {
    const KeyBytes& keys = job.keys;
    const Bytes256 b{_mm256_set1_epi8(static_cast<char>(kLastControl)),
                     _mm256_set1_epi8(static_cast<char>(kCr)),
                     _mm256_set1_epi8(static_cast<char>(kLf)),
                     _mm256_set1_epi8(static_cast<char>(kSpace)),
                     _mm256_set1_epi8(static_cast<char>(keys.first[0])),
                     _mm256_set1_epi8(static_cast<char>(keys.last[0])),
                     _mm256_set1_epi8(static_cast<char>(keys.first[1])),
                     _mm256_set1_epi8(static_cast<char>(keys.last[1])),
                     keys.length[0],
                     keys.length[1]};
    Words256 words(b, job);
    return ScanWords(words, job);
  }

 private:
  const Bytes256& b_;
  const std::uint8_t* data_;
};

}  // namespace

ScanResult ScanBlockAvx2(const ScanJob& job) { return ScanForKeys<Words256>(job); }

void MarkControlsAvx2(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks) {
  const __m256i lastControl = _mm256_set1_epi8(static_cast<char>(kLastControl));
  for (std::size_t word = first; word < last; ++word) {
    const std::uint8_t* const at = data + word * 64;
    marks[word] = Mask(AtMost(Load(at), lastControl), AtMost(Load(at + 32), lastControl));
  }
}

}  // namespace nodebell
