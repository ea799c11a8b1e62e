// The bulk scan of a block: one pass over its bytes that finds where its
// plain lines end and points out the places where a line may equal one of at
// most two texts.
//
// A plain line is ordinary bytes (no control byte 00h-1Ah among them) ended
// by CR LF. Scanned from `from` on, the plain lines of a block end at the
// first byte that is not part of one: a control byte other than the CR and
// LF of a line end, a CR not followed by LF, an LF not following a CR, or a
// byte within a line that may be longer than the longest one allowed. Where a block ends in the
// middle of a line, its plain lines end there too; telling that line apart is the caller's part (a
// CR as the very last byte is not yet a line end).
//
// The texts are looked for the way the caller list compares its entries:
// spaces trimmed from both ends of the line, the letters a-z folded to upper
// case. The scan marks, for every line that would then equal a text, at
// least one byte of that line as a candidate: the first byte of the text in
// it, or its CR for the empty text. It may mark bytes of other lines too,
// and bytes past the end of the plain lines; a candidate means only "look
// at this line". Looking for the first and the last byte of each text at
// their distance (and at the byte after a text of one or two bytes), it
// marks few bytes in lists of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace nodebell {

// How the scan runs on this processor: 64 bytes a step with AVX-512BW, 32
// with AVX2, or not at all (the caller then takes the plain lines one by
// one).
enum class ScanWidth { kNone, kAvx2, kAvx512 };

// The widest scan the processor has.
ScanWidth BestScanWidth();
// Whether the processor has this width (kNone it always has).
bool HasScanWidth(ScanWidth width);

// The texts to look for, each as the caller list's matching leaves a name:
// spaces trimmed at both ends, a-z folded to upper case.
class ScanKeys {
 public:
  // The longest text the scan looks for; a longer one makes every line a
  // candidate (AllLines).
  static constexpr std::size_t kLongestKey = 255;

  explicit ScanKeys(std::initializer_list<std::string_view> texts);

  // No text can be looked for by the scan: every plain line must be seen.
  bool AllLines() const { return allLines_; }

  // For the scan: the texts that are not empty and hold no control byte (one
  // with a control byte never equals a plain line), at most two, and the
  // bytes that locate them.
  int Count() const { return count_; }
  std::size_t Length(int i) const { return length_[i]; }
  // The first and the last byte with bit 5 set, which a letter of either
  // case has too.
  std::uint8_t First(int i) const { return first_[i]; }
  std::uint8_t Last(int i) const { return last_[i]; }
  // The empty text is among them: lines of spaces only, looked for as the
  // CR at the start of a line and, as a short text of one space, a space
  // followed by a space or a CR.
  bool Empty() const { return empty_; }
  // A text so short (one or two bytes) that the byte after it is looked at
  // too, to keep the candidates few.
  bool Short() const { return short_; }

 private:
  int count_ = 0;
  std::size_t length_[2] = {0, 0};
  std::uint8_t first_[2] = {0, 0};
  std::uint8_t last_[2] = {0, 0};
  bool empty_ = false;
  bool short_ = false;
  bool allLines_ = false;
};

// A word of the block that holds candidates: bit i of `bits` stands for byte
// 64 word + i.
struct CandidateWord {
  std::uint64_t word;
  std::uint64_t bits;
};

// Where the scan writes the words with candidates, in order.
struct ScanOutput {
  CandidateWord* candidates;
  std::size_t candidateRoom;
};

struct ScanResult {
  // Where the plain lines from `from` on end: the first byte that is not
  // part of one, or `count`. When the candidates fill their room, the plain
  // lines are ended early, at the start of a word.
  std::size_t plainEnd;
  // The candidate words written.
  std::size_t candidateWords;
};

// Scans bytes [from, count) of `data` (from < count), which must be 64-byte
// aligned and readable kScanReadsPast bytes past count rounded up to 64.
// `from` is the start of a line. No candidate is set below `from` or at or
// after `count`. A line longer than `longest` ends the plain lines within
// it or before it (a line somewhat shorter may too). `width` must not be
// kNone.
ScanResult ScanBlock(ScanWidth width, const std::uint8_t* data, std::size_t from, std::size_t count,
                     std::size_t longest, const ScanKeys& keys, ScanOutput output);

// Bytes past the end of the data the scan may read.
inline constexpr std::size_t kScanReadsPast = 64 + ScanKeys::kLongestKey + 1;

}  // namespace nodebell
