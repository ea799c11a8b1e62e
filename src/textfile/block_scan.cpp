#include "textfile/block_scan.h"

#include <algorithm>
#include <array>
#include <bit>

#include "textfile/processor_features.h"

// NODEBELL_NO_WIDE_SCAN leaves the wide scans out, as on a processor
// without them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(NODEBELL_NO_WIDE_SCAN)
#include <immintrin.h>
#define NODEBELL_WIDE_SCAN 1
#endif

namespace nodebell {
namespace {

constexpr std::uint8_t kLastControl = 0x1A;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kCaseBit = 0x20;

}  // namespace

ScanKeys::ScanKeys(std::initializer_list<std::string_view> texts) {
  // A text is looked for by its length, its first and its last byte.
  const auto add = [this](std::size_t length, char firstByte, char lastByte) {
    const auto first = static_cast<std::uint8_t>(firstByte | kCaseBit);
    const auto last = static_cast<std::uint8_t>(lastByte | kCaseBit);
    for (int i = 0; i < count_; ++i) {
      if (length_[i] == length && first_[i] == first && last_[i] == last) return;
    }
    if (count_ == 2) {
      allLines_ = true;
      return;
    }
    length_[count_] = length;
    first_[count_] = first;
    last_[count_] = last;
    ++count_;
    short_ |= length <= 2;
  };
  for (const std::string_view text : texts) {
    if (text.empty()) {
      // An empty line is found by its CR at the start of a line; a line of
      // spaces by a space followed by a space or its CR, which is a short
      // text of one space as the scan looks for it.
      empty_ = true;
      add(1, ' ', ' ');
      continue;
    }
    bool control = false;
    for (const char c : text) control |= static_cast<std::uint8_t>(c) <= kLastControl;
    if (control) continue;  // never equals a plain line
    if (text.size() > kLongestKey) {
      allLines_ = true;
      continue;
    }
    add(text.size(), text.front(), text.back());
  }
}

#if NODEBELL_WIDE_SCAN

namespace {

// The bit sets of one word, each within the word's valid bytes.
struct WordBits {
  std::uint64_t crs;
  std::uint64_t lfs;
  std::uint64_t others;  // the control bytes other than CR and LF, where looked for
  std::uint64_t candidates;
  bool lineEnd;  // the word holds a CR (or any control byte)
};

// What carries from one word to the next.
struct Carries {
  std::uint64_t cr = 0;  // the byte before the word is a CR
  std::uint64_t lf = 0;  // ... an LF
  std::size_t run = 0;   // words without a control byte, up to this one
  std::size_t candidateWords = 0;
};

// Where the plain lines end in an unusual word (one with a bad byte, the
// end of a long run, or candidates, which go into the list); ~0 when they
// go on past it.
struct Unusual {
  std::size_t end;
  std::size_t candidateWords;
};

[[gnu::noinline]] Unusual JudgeUnusual(std::size_t w, std::uint64_t bad, std::size_t run,
                                       std::size_t longRun, std::uint64_t candidates,
                                       std::size_t candidateWords, ScanOutput output) {
  std::size_t end = ~std::size_t{0};
  if (bad != 0) end = w * 64 + static_cast<std::size_t>(std::countr_zero(bad));
  if (run >= longRun) end = std::min(end, (w + 1 - run) * 64);
  if (candidates != 0) {
    if (candidateWords == output.candidateRoom) {
      end = std::min(end, w * 64);  // the rest in the next scan
    } else {
      output.candidates[candidateWords] = {w, candidates};
      ++candidateWords;
    }
  }
  return {end, candidateWords};
}

// Judges word `w`; false where the plain lines end in it (`end` set).
[[gnu::always_inline]] inline bool Judge(std::size_t w, std::uint64_t valid, WordBits bits,
                                         std::uint64_t startBit, std::uint64_t emptyLines,
                                         std::size_t longRun, Carries& carries, ScanOutput output,
                                         std::size_t& end) {
  // An empty line: a CR at the start of a line (the empty text only).
  if (emptyLines != 0) {
    bits.candidates |= bits.crs & (bits.lfs << 1 | carries.lf | startBit);
    carries.lf = bits.lfs >> 63;
  }
  // Every control byte a CR or an LF, every CR followed by an LF, every LF
  // following a CR. A CR as the very last byte is judged after the words.
  const std::uint64_t expectedLfs = (bits.crs << 1 | carries.cr) & valid;
  carries.cr = bits.crs >> 63;
  const std::uint64_t bad = bits.others | (bits.lfs ^ expectedLfs);
  carries.run = bits.lineEnd ? 0 : carries.run + 1;
  if ((bad | bits.candidates) == 0 && carries.run < longRun) [[likely]] {
    return true;
  }
  const Unusual unusual =
      JudgeUnusual(w, bad, carries.run, longRun, bits.candidates, carries.candidateWords, output);
  carries.candidateWords = unusual.candidateWords;
  end = unusual.end;
  return unusual.end == ~std::size_t{0};
}

// Most words of a name list are quiet: no byte in them breaks the plain
// lines and no candidate stands in them. With 64 bytes a step they are
// passed over a group of kGroupWords words at a time (QUIET_RUN(w, limit):
// the first word from w on, up to `limit`, that is not in a quiet group):
// the group's tests are folded into a few vectors and looked at once,
// instead of moving each word's bits out of the vector unit and judging
// them. A group counts as quiet only where judging its words one by one
// would have let every one of them pass: no byte in it breaks the plain
// lines (each byte is tested against the byte before it, so a CR at the end
// of the word before is seen), no candidate stands in it, and its first word
// ends a line, so that no run of words without a line end can reach longRun
// within it (the groups are taken only where longRun is more than a group).
// Every other word is judged one by one (Judge), with the carries it would
// have had: they are brought up to date after quiet groups from the byte
// before the word and the words before it that end no line, which reach
// back at most to the first word of the last quiet group (LINE_END(w): word
// w ends a line as its width's Judge counts it). So the result is the one of
// judging every word.
constexpr std::size_t kGroupWords = 8;

// The words of the scan, the same for both widths: the first is `from`'s,
// the last may end before its 64 bytes do, and those two are judged only
// within their valid bytes; the whole words between them in quiet groups
// (where GROUPS) or one by one. BITS(w, valid) gives the WordBits of word w.
#define NODEBELL_SCAN_WORDS(BITS, EMPTY_LINES, GROUPS, QUIET_RUN, LINE_END)                       \
  const std::uint64_t emptyLines = (EMPTY_LINES) ? ~std::uint64_t{0} : 0;                         \
  const std::size_t words = (count + 63) / 64;                                                    \
  const std::uint64_t tail =                                                                      \
      count % 64 == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (64 - count % 64);               \
  Carries carries;                                                                                \
  /* Where the plain lines end: at `from` at the earliest, also where a run                       \
     of words without a line end reaches back to `from`'s word. */                                \
  std::size_t end = 0;                                                                            \
  std::size_t w = from / 64;                                                                      \
  std::uint64_t valid = ~std::uint64_t{0} << (from % 64);                                         \
  if (w == words - 1) valid &= tail;                                                              \
  if (!Judge(w, valid, BITS(w, valid), std::uint64_t{1} << (from % 64), emptyLines, longRun,      \
             carries, output, end)) {                                                             \
    return {std::max(end, from), carries.candidateWords};                                         \
  }                                                                                               \
  const bool grouped = (GROUPS) && longRun > kGroupWords;                                         \
  /* The groups end before the last word. */                                                      \
  const std::size_t groupsEnd = (words - 1) / kGroupWords * kGroupWords;                          \
  bool stale = false; /* the carries, after quiet groups */                                       \
  const auto refresh = [&]() NODEBELL_SCAN_LAMBDA {                                               \
    const std::uint8_t before = data[w * 64 - 1];                                                 \
    carries.cr = before == kCr;                                                                   \
    carries.lf = before == kLf;                                                                   \
    carries.run = 0;                                                                              \
    while (!LINE_END(w - 1 - carries.run)) ++carries.run;                                         \
    stale = false;                                                                                \
  };                                                                                              \
  for (++w; w + 1 < words; ++w) {                                                                 \
    if (grouped && w % kGroupWords == 0) {                                                        \
      if (const std::size_t past = QUIET_RUN(w, groupsEnd); past != w) {                          \
        w = past;                                                                                 \
        stale = true;                                                                             \
        if (w + 1 == words) break;                                                                \
      }                                                                                           \
    }                                                                                             \
    if (stale) refresh();                                                                         \
    if (!Judge(w, ~std::uint64_t{0}, BITS(w, ~std::uint64_t{0}), 0, emptyLines, longRun, carries, \
               output, end)) {                                                                    \
      return {std::max(end, from), carries.candidateWords};                                       \
    }                                                                                             \
  }                                                                                               \
  if (w + 1 == words) {                                                                           \
    if (stale) refresh();                                                                         \
    if (!Judge(w, tail, BITS(w, tail), 0, emptyLines, longRun, carries, output, end)) {           \
      return {std::max(end, from), carries.candidateWords};                                       \
    }                                                                                             \
  }                                                                                               \
  return {data[count - 1] == kCr ? count - 1 : count, carries.candidateWords};

// ---- 64 bytes a step, AVX-512BW --------------------------------------------

#define NODEBELL_AVX512 [[gnu::target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt")]]
#define NODEBELL_AVX512_LAMBDA \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"), always_inline))

// The constants of the scan with 64 bytes a step.
struct Bytes512 {
  __m512i cr, lf, space, first0, last0, first1, last1, kinds, highBits, quietKinds, lastKind, one;
  std::size_t length0, length1;
};

// The bytes of the word at `at` where a key may start: its first byte
// there, its last byte at its distance, and with a short key a space or a
// control byte after it; `folded` is the word with bit 5 set.
template <bool Short>
NODEBELL_AVX512 [[gnu::always_inline]] inline __mmask64 KeyStarts512(const std::uint8_t* at,
                                                                     __m512i folded, __m512i first,
                                                                     __m512i last,
                                                                     std::size_t length,
                                                                     __m512i space) {
  __mmask64 starts = _mm512_cmpeq_epi8_mask(folded, first);
  starts = _mm512_mask_cmpeq_epi8_mask(
      starts, _mm512_or_si512(_mm512_loadu_si512(at + length - 1), space), last);
  if constexpr (Short) {
    starts = _mm512_mask_cmple_epu8_mask(starts, _mm512_loadu_si512(at + length), space);
  }
  return starts;
}

// The bits of a word with 64 bytes a step. The control bytes other than CR
// and LF are not looked for word by word (a mask moved out of the vector
// unit costs more than all the rest): each byte is given a kind, 0 for such
// a byte and more for any other, from a table of 64 (and the top two bits
// of the byte), and `least` keeps the least kind seen. `controls` is then
// just whether the word holds a CR.
template <int Keys, bool Short>
NODEBELL_AVX512 [[gnu::always_inline]] inline WordBits Bits512(const Bytes512& b,
                                                               const std::uint8_t* data,
                                                               std::size_t w, std::uint64_t valid,
                                                               __m512i& least) {
  const std::uint8_t* const p = data + w * 64;
  const __m512i v = _mm512_load_si512(p);
  WordBits bits;
  bits.crs = _mm512_cmpeq_epi8_mask(v, b.cr) & valid;
  bits.lfs = _mm512_cmpeq_epi8_mask(v, b.lf) & valid;
  bits.others = 0;
  bits.lineEnd = bits.crs != 0;
  // kind = table[byte % 64] | (byte & C0h)
  // (The zero-masking form, whose unmasked twin trips GCC 12's
  // uninitialised-use warning in its own header.)
  const __m512i tableKind = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, v, b.kinds);
  __m512i kind = _mm512_ternarylogic_epi64(tableKind, v, b.highBits, 0xF8);
  if (valid != ~std::uint64_t{0})
    kind = _mm512_mask_blend_epi8(_cvtu64_mask64(valid), b.space, kind);
  least = _mm512_min_epu8(least, kind);
  bits.candidates = 0;
  if constexpr (Keys > 0) {
    // The keys' starts joined while they are masks: one move out of them.
    const __m512i folded = _mm512_or_si512(v, b.space);
    __mmask64 starts = KeyStarts512<Short>(p, folded, b.first0, b.last0, b.length0, b.space);
    if constexpr (Keys > 1) {
      starts = _kor_mask64(starts,
                           KeyStarts512<Short>(p, folded, b.first1, b.last1, b.length1, b.space));
    }
    bits.candidates = _cvtmask64_u64(starts) & valid;
  }
  return bits;
}

// The kind table: 0 for the control bytes other than CR and LF.
alignas(64) constexpr std::uint8_t kKinds[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The kinds of the quiet groups' test, for the bytes up to 3Fh (a higher
// byte is taken as 3Fh): 0 for an LF, 1 for any byte that may follow a byte
// other than CR (CR included), and 80h for the control bytes that are never
// in a plain line.
constexpr std::array<std::uint8_t, 64> QuietKinds() {
  std::array<std::uint8_t, 64> kinds{};
  for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
    kinds[byte] = byte <= kLastControl ? 0x80 : 1;
  }
  kinds[kLf] = 0;
  kinds[kCr] = 1;
  return kinds;
}
alignas(64) constexpr std::array<std::uint8_t, 64> kQuietKinds = QuietKinds();

// Whether the kGroupWords whole words at `group` are a quiet group (see
// NODEBELL_SCAN_WORDS), in vectors only. A byte keeps the plain lines
// exactly when its kind equals 1 if the byte before is not a CR, 0 if it
// is: an LF after a CR, any other byte of kind 1 after anything but a CR; a
// byte of kind 80h never does. `bad` gathers kind xor that. `unmatched`
// keeps the least, over the keys, of (the byte folded xor the key's first)
// | (the byte at the key's last place folded xor the key's last) | (with a
// short key, how far the byte after it is above a space), and of (byte xor
// CR) | (byte before xor LF) with the empty text: 0 exactly where Bits512
// sets a candidate.
template <int Keys, bool Short>
NODEBELL_AVX512 [[gnu::always_inline]] inline bool Quiet512(const Bytes512& b,
                                                            const std::uint8_t* group,
                                                            bool emptyLines) {
  __m512i bad = _mm512_setzero_si512();
  __m512i unmatched = _mm512_set1_epi8(-1);
  // ternary logic: A | (B ^ C), (A | B) ^ C, (A ^ B) | C.
  constexpr int kOrXor = 0xF6, kXorOfOr = 0x56, kOrOfXor = 0xBE;
  const auto key = [&](const std::uint8_t* p, __m512i folded, __m512i first, __m512i last,
                       std::size_t length) NODEBELL_AVX512_LAMBDA {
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
NODEBELL_AVX512 [[gnu::noinline]] std::size_t QuietRun512(const Bytes512& b,
                                                          const std::uint8_t* data, std::size_t w,
                                                          std::size_t limit, bool emptyLines) {
  while (w < limit && Quiet512<Keys, Short>(b, data + w * 64, emptyLines)) w += kGroupWords;
  return w;
}

NODEBELL_AVX512 [[gnu::always_inline]] inline bool LineEnd512(const Bytes512& b,
                                                              const std::uint8_t* data,
                                                              std::size_t w) {
  return _mm512_cmpeq_epi8_mask(_mm512_load_si512(data + w * 64), b.cr) != 0;
}

// Scans as the other widths do, as long as no control byte other than CR
// and LF is met; where one is, `others` is set and the result is not to be
// used.
template <int Keys, bool Short>
NODEBELL_AVX512 ScanResult Scan512(const std::uint8_t* data, std::size_t from, std::size_t count,
                                   std::size_t longRun, const ScanKeys& keys, ScanOutput output,
                                   bool& others) {
  const Bytes512 b{_mm512_set1_epi8(static_cast<char>(kCr)),
                   _mm512_set1_epi8(static_cast<char>(kLf)),
                   _mm512_set1_epi8(static_cast<char>(kSpace)),
                   _mm512_set1_epi8(static_cast<char>(keys.First(0))),
                   _mm512_set1_epi8(static_cast<char>(keys.Last(0))),
                   _mm512_set1_epi8(static_cast<char>(keys.First(1))),
                   _mm512_set1_epi8(static_cast<char>(keys.Last(1))),
                   _mm512_load_si512(kKinds),
                   _mm512_set1_epi8(static_cast<char>(0xC0)),
                   _mm512_load_si512(kQuietKinds.data()),
                   _mm512_set1_epi8(0x3F),
                   _mm512_set1_epi8(1),
                   keys.Length(0),
                   keys.Length(1)};
  __m512i least = _mm512_set1_epi8(1);
  const ScanResult result = [&]() NODEBELL_AVX512_LAMBDA -> ScanResult {
#define NODEBELL_BITS(W, VALID) Bits512<Keys, Short>(b, data, W, VALID, least)
#define NODEBELL_QUIET_RUN(W, LIMIT) QuietRun512<Keys, Short>(b, data, W, LIMIT, emptyLines != 0)
#define NODEBELL_LINE_END(W) LineEnd512(b, data, W)
#define NODEBELL_SCAN_LAMBDA NODEBELL_AVX512_LAMBDA
    NODEBELL_SCAN_WORDS(NODEBELL_BITS, Short && keys.Empty(), true, NODEBELL_QUIET_RUN,
                        NODEBELL_LINE_END)
#undef NODEBELL_SCAN_LAMBDA
#undef NODEBELL_LINE_END
#undef NODEBELL_QUIET_RUN
#undef NODEBELL_BITS
  }();
  others = _mm512_cmpeq_epi8_mask(least, _mm512_setzero_si512()) != 0;
  return result;
}

// ---- 32 bytes a step, AVX2 -------------------------------------------------

#define NODEBELL_AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt")]]
#define NODEBELL_AVX2_LAMBDA __attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline))

NODEBELL_AVX2 [[gnu::always_inline]] inline std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// A byte at or below a bound is its own minimum with it.
NODEBELL_AVX2 [[gnu::always_inline]] inline __m256i AtMost(__m256i bytes, __m256i bound) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, bound), bytes);
}

struct Bytes256 {
  __m256i lastControl, cr, lf, space, first0, last0, first1, last1;
  std::size_t length0, length1;
};

// KeyStarts512 for 32 bytes.
template <bool Short>
NODEBELL_AVX2 [[gnu::always_inline]] inline __m256i KeyStarts256(const std::uint8_t* at,
                                                                 __m256i folded, __m256i first,
                                                                 __m256i last, std::size_t length,
                                                                 __m256i space) {
  const __m256i ending =
      _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + length - 1)), space);
  __m256i starts =
      _mm256_and_si256(_mm256_cmpeq_epi8(folded, first), _mm256_cmpeq_epi8(ending, last));
  if constexpr (Short) {
    starts = _mm256_and_si256(
        starts, AtMost(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + length)), space));
  }
  return starts;
}

template <int Keys, bool Short>
NODEBELL_AVX2 [[gnu::always_inline]] inline WordBits Bits256(const Bytes256& b,
                                                             const std::uint8_t* data,
                                                             std::size_t w, std::uint64_t valid) {
  const std::uint8_t* const p = data + w * 64;
  const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 32));
  WordBits bits;
  const std::uint64_t controls =
      Bits(AtMost(low, b.lastControl), AtMost(high, b.lastControl)) & valid;
  bits.crs = Bits(_mm256_cmpeq_epi8(low, b.cr), _mm256_cmpeq_epi8(high, b.cr)) & valid;
  bits.lfs = Bits(_mm256_cmpeq_epi8(low, b.lf), _mm256_cmpeq_epi8(high, b.lf)) & valid;
  bits.others = controls ^ (bits.crs | bits.lfs);
  bits.lineEnd = controls != 0;
  bits.candidates = 0;
  if constexpr (Keys > 0) {
    const __m256i lowFolded = _mm256_or_si256(low, b.space);
    const __m256i highFolded = _mm256_or_si256(high, b.space);
    __m256i lowStarts = KeyStarts256<Short>(p, lowFolded, b.first0, b.last0, b.length0, b.space);
    __m256i highStarts =
        KeyStarts256<Short>(p + 32, highFolded, b.first0, b.last0, b.length0, b.space);
    if constexpr (Keys > 1) {
      lowStarts = _mm256_or_si256(
          lowStarts, KeyStarts256<Short>(p, lowFolded, b.first1, b.last1, b.length1, b.space));
      highStarts = _mm256_or_si256(highStarts, KeyStarts256<Short>(p + 32, highFolded, b.first1,
                                                                   b.last1, b.length1, b.space));
    }
    bits.candidates = Bits(lowStarts, highStarts) & valid;
  }
  return bits;
}

template <int Keys, bool Short>
NODEBELL_AVX2 ScanResult Scan256(const std::uint8_t* data, std::size_t from, std::size_t count,
                                 std::size_t longRun, const ScanKeys& keys, ScanOutput output) {
  const Bytes256 b{_mm256_set1_epi8(static_cast<char>(kLastControl)),
                   _mm256_set1_epi8(static_cast<char>(kCr)),
                   _mm256_set1_epi8(static_cast<char>(kLf)),
                   _mm256_set1_epi8(static_cast<char>(kSpace)),
                   _mm256_set1_epi8(static_cast<char>(keys.First(0))),
                   _mm256_set1_epi8(static_cast<char>(keys.Last(0))),
                   _mm256_set1_epi8(static_cast<char>(keys.First(1))),
                   _mm256_set1_epi8(static_cast<char>(keys.Last(1))),
                   keys.Length(0),
                   keys.Length(1)};
#define NODEBELL_BITS(W, VALID) Bits256<Keys, Short>(b, data, W, VALID)
// No quiet groups with 32 bytes a step: without AVX-512's table lookup and
// three-input logic, a group's tests folded into vectors take as many
// operations as judging its words (some 40 a word either way).
#define NODEBELL_QUIET_RUN(W, LIMIT) ((void)(LIMIT), (W))
#define NODEBELL_LINE_END(W) true
#define NODEBELL_SCAN_LAMBDA NODEBELL_AVX2_LAMBDA
  NODEBELL_SCAN_WORDS(NODEBELL_BITS, Short && keys.Empty(), false, NODEBELL_QUIET_RUN,
                      NODEBELL_LINE_END)
#undef NODEBELL_SCAN_LAMBDA
#undef NODEBELL_LINE_END
#undef NODEBELL_QUIET_RUN
#undef NODEBELL_BITS
}

using Scanner = ScanResult (*)(const std::uint8_t*, std::size_t, std::size_t, std::size_t,
                               const ScanKeys&, ScanOutput);
using WideScanner = ScanResult (*)(const std::uint8_t*, std::size_t, std::size_t, std::size_t,
                                   const ScanKeys&, ScanOutput, bool&);

// The instances for the keys: how many, and whether one is short.
int InstanceFor(const ScanKeys& keys) { return keys.Count() + (keys.Short() ? 3 : 0); }

constexpr WideScanner kWide[] = {&Scan512<0, false>, &Scan512<1, false>, &Scan512<2, false>,
                                 &Scan512<0, true>,  &Scan512<1, true>,  &Scan512<2, true>};
constexpr Scanner kNarrow[] = {&Scan256<0, false>, &Scan256<1, false>, &Scan256<2, false>,
                               &Scan256<0, true>,  &Scan256<1, true>,  &Scan256<2, true>};

}  // namespace

bool HasScanWidth(ScanWidth width) {
  switch (width) {
    case ScanWidth::kAvx512: return FeaturesOfThisProcessor().avx512Bytes;
    case ScanWidth::kAvx2: return FeaturesOfThisProcessor().avx2;
    default: return true;
  }
}

ScanResult ScanBlock(ScanWidth width, const std::uint8_t* data, std::size_t from, std::size_t count,
                     std::size_t longest, const ScanKeys& keys, ScanOutput output) {
  // A line longer than `longest` holds at least this many whole words
  // without a control byte.
  const std::size_t longRun = longest >= 128 ? (longest + 1 - 64) / 64 : 1;
  const int instance = InstanceFor(keys);
  if (width == ScanWidth::kAvx512) {
    bool others = false;
    const ScanResult wide = kWide[instance](data, from, count, longRun, keys, output, others);
    if (!others) return wide;
    // Where other control bytes are, the narrow scan, which stops at them.
  }
  return kNarrow[instance](data, from, count, longRun, keys, output);
}

#else

bool HasScanWidth(ScanWidth width) { return width == ScanWidth::kNone; }

ScanResult ScanBlock(ScanWidth, const std::uint8_t*, std::size_t from, std::size_t, std::size_t,
                     const ScanKeys&, ScanOutput) {
  return {from, 0};
}

#endif

ScanWidth BestScanWidth() {
  if (HasScanWidth(ScanWidth::kAvx512)) return ScanWidth::kAvx512;
  if (HasScanWidth(ScanWidth::kAvx2)) return ScanWidth::kAvx2;
  return ScanWidth::kNone;
}

}  // namespace nodebell
