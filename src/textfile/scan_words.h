// The word loop of the vector kernels of the block scan (block_scan.h),
// for the kernels' sources alone.
//
// A kernel looks at the block 64 bytes (a word) at a time and gives, for
// each word, the bit sets of WordBits; the loop here judges them in order
// and keeps what carries from one word to the next. The first word is
// `from`'s, the last may end before its 64 bytes do, and those two are
// judged only within their valid bytes; the whole words between them are
// judged one by one, or passed over in quiet groups where the kernel has a
// test for those.
//
// A kernel is a class with
//   static constexpr bool kShort;   its keys include a short one
//   static constexpr bool kGroups;  it has the quiet groups' test
//   WordBits Bits(std::size_t w, std::uint64_t valid);
// and, with kGroups,
//   std::size_t QuietRun(std::size_t w, std::size_t limit);
//   bool LineEnd(std::size_t w);
// (see ScanWords).
#pragma once

#include <cstddef>
#include <cstdint>

#include "textfile/block_scan.h"
#include "textfile/scan_level.h"

namespace nodebell {
// Each kernel's source compiles its own copy of what follows, for its own
// instruction set: a definition shared between the sources could be merged
// by the linker into the copy compiled for another processor.
namespace {

constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kSpace = 0x20;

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

constexpr std::size_t Lesser(std::size_t a, std::size_t b) { return a < b ? a : b; }
constexpr std::size_t Greater(std::size_t a, std::size_t b) { return a < b ? b : a; }

[[gnu::noinline]] Unusual JudgeUnusual(std::size_t w, std::uint64_t bad, std::size_t run,
                                       std::size_t longRun, std::uint64_t candidates,
                                       std::size_t candidateWords, ScanOutput output) {
  std::size_t end = ~std::size_t{0};
  if (bad != 0) end = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bad));
  if (run >= longRun) end = Lesser(end, (w + 1 - run) * 64);
  if (candidates != 0) {
    if (candidateWords == output.candidateRoom) {
      end = Lesser(end, w * 64);  // the rest in the next scan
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
// lines and no candidate stands in them. A kernel with kGroups passes them
// over a group of kGroupWords words at a time (QuietRun(w, limit): the
// first word from w on, up to `limit`, that is not in a quiet group). A
// group counts as quiet only where judging its words one by one would have
// let every one of them pass: no byte in it breaks the plain lines (each
// byte is tested against the byte before it, so a CR at the end of the word
// before is seen), no candidate stands in it, and its first word ends a
// line, so that no run of words without a line end can reach longRun
// within it (the groups are taken only where longRun is more than a group).
// Every other word is judged one by one, with the carries it would have
// had: they are brought up to date after quiet groups from the byte before
// the word and the words before it that end no line, which reach back at
// most to the first word of the last quiet group (LineEnd(w): word w ends a
// line as the kernel's Bits counts it). So the result is the one of judging
// every word.
constexpr std::size_t kGroupWords = 8;

template <typename Kernel>
[[gnu::always_inline]] inline ScanResult ScanWords(Kernel& kernel, const ScanJob& job) {
  const std::uint8_t* const data = job.data;
  const std::size_t from = job.from;
  const std::size_t count = job.count;
  const std::size_t longRun = job.longRun;
  const ScanOutput output = job.output;
  const std::uint64_t emptyLines = Kernel::kShort && job.keys.empty ? ~std::uint64_t{0} : 0;
  const std::size_t words = (count + 63) / 64;
  const std::uint64_t tail =
      count % 64 == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (64 - count % 64);
  Carries carries;
  // Where the plain lines end: at `from` at the earliest, also where a run
  // of words without a line end reaches back to `from`'s word.
  std::size_t end = 0;
  std::size_t w = from / 64;
  std::uint64_t valid = ~std::uint64_t{0} << (from % 64);
  if (w == words - 1) valid &= tail;
  if (!Judge(w, valid, kernel.Bits(w, valid), std::uint64_t{1} << (from % 64), emptyLines, longRun,
             carries, output, end)) {
    return {Greater(end, from), carries.candidateWords};
  }
  const bool grouped = Kernel::kGroups && longRun > kGroupWords;
  // The groups end before the last word.
  const std::size_t groupsEnd = (words - 1) / kGroupWords * kGroupWords;
  bool stale = false;  // the carries, after quiet groups
  const auto refresh = [&]() __attribute__((always_inline)) {
    if constexpr (Kernel::kGroups) {
      const std::uint8_t before = data[w * 64 - 1];
      carries.cr = before == kCr;
      carries.lf = before == kLf;
      carries.run = 0;
      while (!kernel.LineEnd(w - 1 - carries.run)) ++carries.run;
      stale = false;
    }
  };
  for (++w; w + 1 < words; ++w) {
    if constexpr (Kernel::kGroups) {
      if (grouped && w % kGroupWords == 0) {
        if (const std::size_t past = kernel.QuietRun(w, groupsEnd); past != w) {
          w = past;
          stale = true;
          if (w + 1 == words) break;
        }
      }
    }
    if (stale) refresh();
    if (!Judge(w, ~std::uint64_t{0}, kernel.Bits(w, ~std::uint64_t{0}), 0, emptyLines, longRun,
               carries, output, end)) {
      return {Greater(end, from), carries.candidateWords};
    }
  }
  if (w + 1 == words) {
    if (stale) refresh();
    if (!Judge(w, tail, kernel.Bits(w, tail), 0, emptyLines, longRun, carries, output, end)) {
      return {Greater(end, from), carries.candidateWords};
    }
  }
  return {data[count - 1] == kCr ? count - 1 : count, carries.candidateWords};
}

// A kernel's scan for the keys of the job, from one instance of it for each
// number of keys, with and without a short one: Kernel<Keys, Short>::Scan.
template <template <int, bool> class Kernel>
ScanResult ScanForKeys(const ScanJob& job) {
  using Scan = ScanResult (*)(const ScanJob&);
  static constexpr Scan kInstances[] = {&Kernel<0, false>::Scan, &Kernel<1, false>::Scan,
                                        &Kernel<2, false>::Scan, &Kernel<0, true>::Scan,
                                        &Kernel<1, true>::Scan,  &Kernel<2, true>::Scan};
  return kInstances[job.keys.count + (job.keys.shortKey ? 3 : 0)](job);
}

}  // namespace
}  // namespace nodebell
