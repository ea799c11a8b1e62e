// The block scan and the marks 16 bytes a step, with the Advanced SIMD
// (NEON) instructions that every 64-bit ARM processor has.
#include <arm_neon.h>

#include "textfile/scan_kernels.h"
#include "textfile/scan_words.h"

namespace nodebell {
namespace {

// The bits of 64 comparison results, four vectors of bytes 00h or FFh, bit
// i for byte i: each byte kept as its own bit within its eight, then added
// pairwise until the sixteen bytes of each vector are two.
[[gnu::always_inline]] inline std::uint64_t Mask(uint8x16_t a, uint8x16_t b, uint8x16_t c,
                                                 uint8x16_t d) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
  const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
  const uint8x16_t abcd = vpaddq_u8(ab, cd);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
}

// The four quarters of a word.
struct Quarters {
  uint8x16_t q[4];
};

[[gnu::always_inline]] inline Quarters Load(const std::uint8_t* at) {
  return {{vld1q_u8(at), vld1q_u8(at + 16), vld1q_u8(at + 32), vld1q_u8(at + 48)}};
}

[[gnu::always_inline]] inline std::uint64_t AtMost(const Quarters& v, uint8x16_t bound) {
  return Mask(vcleq_u8(v.q[0], bound), vcleq_u8(v.q[1], bound), vcleq_u8(v.q[2], bound),
              vcleq_u8(v.q[3], bound));
}

[[gnu::always_inline]] inline std::uint64_t Equal(const Quarters& v, uint8x16_t byte) {
  return Mask(vceqq_u8(v.q[0], byte), vceqq_u8(v.q[1], byte), vceqq_u8(v.q[2], byte),
              vceqq_u8(v.q[3], byte));
}

struct Bytes128 {
  uint8x16_t lastControl, cr, lf, space, first0, last0, first1, last1;
  std::size_t length0, length1;
};

// The bytes of the 16 at `at` where a key may start: its first byte there,
// its last byte at its distance, and with a short key a space or a control
// byte after it; `folded` is the bytes with bit 5 set.
template <bool Short>
[[gnu::always_inline]] inline uint8x16_t KeyStarts(const std::uint8_t* at, uint8x16_t folded,
                                                   uint8x16_t first, uint8x16_t last,
                                                   std::size_t length, uint8x16_t space) {
  const uint8x16_t ending = vorrq_u8(vld1q_u8(at + length - 1), space);
  uint8x16_t starts = vandq_u8(vceqq_u8(folded, first), vceqq_u8(ending, last));
  if constexpr (Short) starts = vandq_u8(starts, vcleq_u8(vld1q_u8(at + length), space));
  return starts;
}

// The words in four quarters, judged as the 32-byte scan judges its halves;
// no quiet groups.
template <int Keys, bool Short>
class Words128 {
 public:
  static constexpr bool kShort = Short;
  static constexpr bool kGroups = false;

  Words128(const Bytes128& b, const ScanJob& job) : b_(b), data_(job.data) {}

  [[gnu::always_inline]] WordBits Bits(std::size_t w, std::uint64_t valid) const {
    const std::uint8_t* const p = data_ + w * 64;
    const Quarters v = Load(p);
    WordBits bits;
    const std::uint64_t controls = AtMost(v, b_.lastControl) & valid;
    bits.crs = Equal(v, b_.cr) & valid;
    bits.lfs = Equal(v, b_.lf) & valid;
    bits.others = controls ^ (bits.crs | bits.lfs);
    bits.lineEnd = controls != 0;
    bits.candidates = 0;
    if constexpr (Keys > 0) {
      uint8x16_t starts[4];
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t* const at = p + 16 * i;
        const uint8x16_t folded = vorrq_u8(v.q[i], b_.space);
        starts[i] = KeyStarts<Short>(at, folded, b_.first0, b_.last0, b_.length0, b_.space);
        if constexpr (Keys > 1) {
          starts[i] = vorrq_u8(
              starts[i], KeyStarts<Short>(at, folded, b_.first1, b_.last1, b_.length1, b_.space));
        }
      }
      bits.candidates = Mask(starts[0], starts[1], starts[2], starts[3]) & valid;
    }
    return bits;
  }

  static ScanResult Scan(const ScanJob& job) {
    const KeyBytes& keys = job.keys;
    const Bytes128 b{vdupq_n_u8(kLastControl),
                     vdupq_n_u8(kCr),
                     vdupq_n_u8(kLf),
                     vdupq_n_u8(kSpace),
                     vdupq_n_u8(keys.first[0]),
                     vdupq_n_u8(keys.last[0]),
                     vdupq_n_u8(keys.first[1]),
                     vdupq_n_u8(keys.last[1]),
                     keys.length[0],
                     keys.length[1]};
    Words128 words(b, job);
    return ScanWords(words, job);
  }

 private:
  const Bytes128& b_;
  const std::uint8_t* data_;
};

}  // namespace

ScanResult ScanBlockNeon(const ScanJob& job) { return ScanForKeys<Words128>(job); }

void MarkControlsNeon(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks) {
  const uint8x16_t lastControl = vdupq_n_u8(kLastControl);
  for (std::size_t word = first; word < last; ++word) {
    marks[word] = AtMost(Load(data + word * 64), lastControl);
  }
}

}  // namespace nodebell
