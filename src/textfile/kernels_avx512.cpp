// The block scan 64 bytes a step, with AVX-512BW and the byte permutes of
// VBMI. Compiled for them alone (the build gives this source its flags);
// the dispatch runs it only where the processor has them.
#include <immintrin.h>

#include "textfile/scan_kernels.h"
#include "textfile/scan_words.h"

namespace nodebell {
namespace {

// The constants of the scan.
struct Bytes512 {
  __m512i cr, lf, space, first0, last0, first1, last1, kinds, highBits, quietKinds, lastKind, one;
  std::size_t length0, length1;
};

// The bytes of the word at `at` where a key may start: its first byte
// there, its last byte at its distance, and with a short key a space or a
// control byte after it; `folded` is the word with bit 5 set.
template <bool Short>
[[gnu::always_inline]] inline __mmask64 KeyStarts(const std::uint8_t* at, __m512i folded,
                                                  __m512i first, __m512i last, std::size_t length,
                                                  __m512i space) {
  __mmask64 starts = _mm512_cmpeq_epi8_mask(folded, first);
  starts = _mm512_mask_cmpeq_epi8_mask(
      starts, _mm512_or_si512(_mm512_loadu_si512(at + length - 1), space), last);
  if constexpr (Short) {
    starts = _mm512_mask_cmple_epu8_mask(starts, _mm512_loadu_si512(at + length), space);
  }
  return starts;
}

// The kind table: 0 for the control bytes other than CR and LF.
alignas(64) constexpr std::uint8_t kKinds[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The kinds of the quiet groups' test, for the bytes up to 3Fh (a higher
// byte is taken as 3Fh): 0 for an LF, 1 for any byte that may follow a byte
// other than CR (CR included), and 80h for the control bytes that are never
// in a plain line.
struct KindTable {
  alignas(64) std::uint8_t kinds[64];
};
constexpr KindTable QuietKinds() {
  KindTable table{};
  for (std::size_t byte = 0; byte < 64; ++byte) {
    table.kinds[byte] = byte <= kLastControl ? 0x80 : 1;
  }
  table.kinds[kLf] = 0;
  table.kinds[kCr] = 1;
  return table;
}
constexpr KindTable kQuietKinds = QuietKinds();

// Whether the kGroupWords whole words at `group` are a quiet group (see
// scan_words.h), in vectors only. A byte keeps the plain lines exactly when
// its kind equals 1 if the byte before is not a CR, 0 if it is: an LF after
// a CR, any other byte of kind 1 after anything but a CR; a byte of kind
// 80h never does. `bad` gathers kind xor that. `unmatched` keeps the least,
// over the keys, of (the byte folded xor the key's first) | (the byte at
// the key's last place folded xor the key's last) | (with a short key, how
// far the byte after it is above a space), and of (byte xor CR) | (byte
// before xor LF) with the empty text: 0 exactly where Bits sets a
// candidate.
template <int Keys, bool Short>
[[gnu::always_inline]] inline bool Quiet(const Bytes512& b, const std::uint8_t* group,
                                         bool emptyLines) {
  __m512i bad = _mm512_setzero_si512();
  __m512i unmatched = _mm512_set1_epi8(-1);
  // ternary logic: A | (B ^ C), (A | B) ^ C, (A ^ B) | C.
  constexpr int kOrXor = 0xF6, kXorOfOr = 0x56, kOrOfXor = 0xBE;
  const auto key = [&](const std::uint8_t* p, __m512i folded, __m512i first, __m512i last,
                       std::size_t length) __attribute__((always_inline)) {
    const __m512i lastBytes =
        _mm512_ternarylogic_epi64(_mm512_loadu_si512(p + length - 1), b.space, last, kXorOfOr);
    __m512i miss = _mm512_ternarylogic_epi64(folded, first, lastBytes, kOrOfXor);
    if constexpr (Short) {
      miss = _mm512_or_si512(miss, _mm512_subs_epu8(_mm512_loadu_si512(p + length), b.space));
    }
    unmatched = _mm512_min_epu8(unmatched, miss);
  };
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kGroupWords; ++i) {
    const std::uint8_t* const p = group + i * 64;
    const __m512i v = _mm512_load_si512(p);
    const __m512i before = _mm512_loadu_si512(p - 1);
    const __m512i kind =
        _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_min_epu8(v, b.lastKind), b.quietKinds);
    const __m512i afterOther = _mm512_min_epu8(_mm512_xor_si512(before, b.cr), b.one);
    bad = _mm512_ternarylogic_epi64(bad, kind, afterOther, kOrXor);
    if constexpr (Keys > 0) {
      const __m512i folded = _mm512_or_si512(v, b.space);
      key(p, folded, b.first0, b.last0, b.length0);
      if constexpr (Keys > 1) key(p, folded, b.first1, b.last1, b.length1);
    }
    // An empty line: a CR after an LF.
    if (emptyLines) {
      unmatched = _mm512_min_epu8(
          unmatched, _mm512_ternarylogic_epi64(v, b.cr, _mm512_xor_si512(before, b.lf), kOrOfXor));
    }
  }
  const __mmask64 firstCrs = _mm512_cmpeq_epi8_mask(_mm512_load_si512(group), b.cr);
  const __mmask64 unquiet = _kor_mask64(_mm512_test_epi8_mask(bad, bad),
                                        _mm512_cmpeq_epi8_mask(unmatched, _mm512_setzero_si512()));
  return _ktestz_mask64_u8(unquiet, unquiet) && !_ktestz_mask64_u8(firstCrs, firstCrs);
}

// The first word from w on that is not in a quiet group, up to `limit`
// (a multiple of kGroupWords).
template <int Keys, bool Short>
[[gnu::noinline]] std::size_t PassQuietGroups(const Bytes512& b, const std::uint8_t* data,
                                              std::size_t w, std::size_t limit, bool emptyLines) {
  while (w < limit && Quiet<Keys, Short>(b, data + w * 64, emptyLines)) w += kGroupWords;
  return w;
}

// The words with 64 bytes a step. The control bytes other than CR and LF
// are not looked for word by word (a mask moved out of the vector unit
// costs more than all the rest): each byte is given a kind, 0 for such a
// byte and more for any other, from a table of 64 (and the top two bits of
// the byte), and `least_` keeps the least kind seen. `lineEnd` is then just
// whether the word holds a CR, and where the least kind is 0 at the end,
// the scan is done again 32 bytes a step, which stops at those bytes.
template <int Keys, bool Short>
class Words512 {
 public:
  static constexpr bool kShort = Short;
  static constexpr bool kGroups = true;

  Words512(const Bytes512& b, const ScanJob& job)
      : b_(b), data_(job.data), emptyLines_(Short && job.keys.empty) {}

  [[gnu::always_inline]] WordBits Bits(std::size_t w, std::uint64_t valid) {
    const std::uint8_t* const p = data_ + w * 64;
    const __m512i v = _mm512_load_si512(p);
    WordBits bits;
    bits.crs = _mm512_cmpeq_epi8_mask(v, b_.cr) & valid;
    bits.lfs = _mm512_cmpeq_epi8_mask(v, b_.lf) & valid;
    bits.others = 0;
    bits.lineEnd = bits.crs != 0;
    // kind = table[byte % 64] | (byte & C0h)
    // (The zero-masking form, whose unmasked twin trips GCC 12's
    // uninitialised-use warning in its own header.)
    const __m512i tableKind = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, v, b_.kinds);
    __m512i kind = _mm512_ternarylogic_epi64(tableKind, v, b_.highBits, 0xF8);
    if (valid != ~std::uint64_t{0})
      kind = _mm512_mask_blend_epi8(_cvtu64_mask64(valid), b_.space, kind);
    least_ = _mm512_min_epu8(least_, kind);
    bits.candidates = 0;
    if constexpr (Keys > 0) {
      // The keys' starts joined while they are masks: one move out of them.
      const __m512i folded = _mm512_or_si512(v, b_.space);
      __mmask64 starts = KeyStarts<Short>(p, folded, b_.first0, b_.last0, b_.length0, b_.space);
      if constexpr (Keys > 1) {
        starts = _kor_mask64(
            starts, KeyStarts<Short>(p, folded, b_.first1, b_.last1, b_.length1, b_.space));
      }
      bits.candidates = _cvtmask64_u64(starts) & valid;
    }
    return bits;
  }

  std::size_t QuietRun(std::size_t w, std::size_t limit) {
    return PassQuietGroups<Keys, Short>(b_, data_, w, limit, emptyLines_);
  }

  [[gnu::always_inline]] bool LineEnd(std::size_t w) const {
    return _mm512_cmpeq_epi8_mask(_mm512_load_si512(data_ + w * 64), b_.cr) != 0;
  }

  bool SawOtherControls() const {
    return _mm512_cmpeq_epi8_mask(least_, _mm512_setzero_si512()) != 0;
  }

  static ScanResult Scan(const ScanJob& job) {
    const KeyBytes& keys = job.keys;
    const Bytes512 b{_mm512_set1_epi8(static_cast<char>(kCr)),
                     _mm512_set1_epi8(static_cast<char>(kLf)),
                     _mm512_set1_epi8(static_cast<char>(kSpace)),
                     _mm512_set1_epi8(static_cast<char>(keys.first[0])),
                     _mm512_set1_epi8(static_cast<char>(keys.last[0])),
                     _mm512_set1_epi8(static_cast<char>(keys.first[1])),
                     _mm512_set1_epi8(static_cast<char>(keys.last[1])),
                     _mm512_load_si512(kKinds),
                     _mm512_set1_epi8(static_cast<char>(0xC0)),
                     _mm512_load_si512(kQuietKinds.kinds),
                     _mm512_set1_epi8(0x3F),
                     _mm512_set1_epi8(1),
                     keys.length[0],
                     keys.length[1]};
    Words512 words(b, job);
    const ScanResult result = ScanWords(words, job);
    // Where other control bytes are, the narrow scan, which stops at them.
    return words.SawOtherControls() ? ScanBlockAvx2(job) : result;
  }

 private:
  const Bytes512& b_;
  const std::uint8_t* data_;
  bool emptyLines_;
  __m512i least_ = _mm512_set1_epi8(1);
};

}  // namespace

ScanResult ScanBlockAvx512(const ScanJob& job) { return ScanForKeys<Words512>(job); }

}  // namespace nodebell
