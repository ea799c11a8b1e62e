// The bulk scan of a block: one pass over its bytes that finds where its
// plain lines end and points out the places where a line may equal one of at
// most two texts.
//
// A plain line is ordinary bytes (no control byte 00h-1Ah among them) ended
// by CR LF. Scanned from `from` on, the plain lines of a block end at the
// first byte that is not part of one: a control byte other than the CR and
// LF of a line end, a CR not followed by LF, an LF not following a CR, or a
// byte within a line that may be longer than the longest one allowed. Where
// a block ends in the middle of a line, its plain lines end there too;
// telling that line apart is the caller's part (a CR as the very last byte
// is not yet a line end).
//
// What counts as a candidate, the contract the caller list relies on: the
// texts are looked for the way the caller list compares its entries, spaces
// trimmed from both ends of the line and the letters a-z folded to upper
// case. Every plain line before the end of the plain lines that would then
// equal a text holds at least one candidate: the byte where the text starts
// in it or, for the empty text (a line empty or of spaces only), its CR or
// one of its spaces. A candidate
// says no more than "look at this line": the scan may mark bytes of other
// lines too, and bytes past the end of the plain lines, but never a byte
// before `from` or at or after the end of the block. A line without a
// candidate needs no look. Looking for the first and the last byte of each
// text at their distance (and at the byte after a text of one or two
// bytes), the scan marks few bytes in lists of names.
//
// The processor variants of the scan (scan_level.h) set the same
// candidates, byte for byte, in every word they look at, so they differ in
// speed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace nodebell {

// Ctrl-Z, which ends a text file's data where it stands, and the highest
// byte that the scan marks as a control byte (00h up to it).
inline constexpr std::uint8_t kCtrlZ = 0x1A;
inline constexpr std::uint8_t kLastControl = kCtrlZ;

struct ScanLevel;

// The bytes by which the scan finds the texts, as ScanKeys leaves them.
struct KeyBytes {
  int count = 0;  // at most two
  std::size_t length[2] = {0, 0};
  // The first and the last byte with bit 5 set, which a letter of either
  // case has too.
  std::uint8_t first[2] = {0, 0};
  std::uint8_t last[2] = {0, 0};
  // The empty text is among them: lines of spaces only, looked for as the
  // CR at the start of a line and, as a short text of one space, a space
  // followed by a space or a CR.
  bool empty = false;
  // A text so short (one or two bytes) that the byte after it is looked at
  // too, to keep the candidates few.
  bool shortKey = false;
};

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
  const KeyBytes& Bytes() const { return bytes_; }
  int Count() const { return bytes_.count; }
  std::size_t Length(int i) const { return bytes_.length[i]; }
  std::uint8_t First(int i) const { return bytes_.first[i]; }
  std::uint8_t Last(int i) const { return bytes_.last[i]; }
  bool Empty() const { return bytes_.empty; }
  bool Short() const { return bytes_.shortKey; }

 private:
  KeyBytes bytes_;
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
// it or before it (a line somewhat shorter may too). `level` must have a
// scan and run on this processor.
ScanResult ScanBlock(const ScanLevel& level, const std::uint8_t* data, std::size_t from,
                     std::size_t count, std::size_t longest, const ScanKeys& keys,
                     ScanOutput output);

// Bytes past the end of the data the scan may read.
inline constexpr std::size_t kScanReadsPast = 64 + ScanKeys::kLongestKey + 1;

}  // namespace nodebell
