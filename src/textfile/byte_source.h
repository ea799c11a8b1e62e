// The byte source of a text channel: the one place that reads a text file.
//
// Bytes come from the file in blocks. The end of the data is the physical end
// of the file or the first Ctrl-Z (1Ah) byte, whichever comes first; a Ctrl-Z
// stays unread, and once the end is met the more-data flag stays clear for
// good. One byte can be put back. The block size changes nothing of what is
// read.
//
// Each block is marked with one bit per byte for the control bytes 00h-1Ah,
// among them every byte that the text rules treat specially (NUL, LF, CR,
// Ctrl-Z), as far as a reader has looked into it. A reader then finds the end
// of a run of ordinary bytes in a few word operations instead of looking at
// every byte.
//
// The caller list is read in bulk (TakeCrLfLinesFor): one pass of the block
// scan (block_scan.h) over each block finds where its plain lines end and
// points out the few lines that may equal a name; only those are handed
// out. A line cut by the end of a block is moved to the front of the block,
// and the next bytes are read in behind it, so that the bulk reading goes on
// from block to block. The marks and the scan are those of the source's
// processor level (scan_level.h); a level without a scan hands out every
// plain line.
//
// The memory of a block (BlockStorage) is never cleared: only the bytes read
// into it, and the marks made for them, are ever looked at, so a small file
// costs only the pages its bytes fill. The channel table hands the same
// storage from one file to the next.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "host/host.h"
#include "run_error.h"
#include "textfile/block_scan.h"
#include "textfile/scan_level.h"

namespace nodebell {

// 128 KiB a read: larger blocks read a long list faster, for memory that a
// short run pays too (docs/performance.md has the figures). The POSIX host
// keeps a block of this size on the heap rather than in a mapping of its
// own (posix_system_host.cpp).
inline constexpr std::size_t kDefaultBlockSize = 128 * 1024;

// The memory of one block: page-aligned room for its bytes and for what the
// block scan may read past them (never taken as data), then the marks and
// the candidates of the scan.
class BlockStorage {
 public:
  explicit BlockStorage(std::size_t blockSize);

  std::size_t BlockSize() const { return blockSize_; }
  std::uint8_t* Bytes() const { return memory_.get(); }
  // One word for each 64 bytes of the block, and one more.
  std::uint64_t* Marks() const { return marks_; }
  // Room for a candidate word of the scan for each two words of marks.
  CandidateWord* Candidates() const { return candidates_; }
  std::size_t CandidateRoom() const { return candidateRoom_; }

 private:
  struct Release {
    void operator()(std::uint8_t* memory) const;
  };
  std::size_t blockSize_;
  std::unique_ptr<std::uint8_t[], Release> memory_;
  std::uint64_t* marks_;
  CandidateWord* candidates_;
  std::size_t candidateRoom_;
};

class ByteSource {
 public:
  static constexpr int kEndOfData = -1;

  // `level` marks the blocks and scans them for the bulk reading; it must
  // run on this processor.
  ByteSource(HostFile& file, BlockStorage storage, const ScanLevel& level = BestScanLevel());
  ByteSource(HostFile& file, std::size_t blockSize, const ScanLevel& level = BestScanLevel())
      : ByteSource(file, BlockStorage(blockSize == 0 ? 1 : blockSize), level) {}

  // Gives up the block's memory, for another source to use; the source is
  // not read again.
  BlockStorage TakeStorage() && { return std::move(storage_); }

  // The place in the program whose operation the next reads serve: a read
  // of the file that fails raises its error there.
  void RaiseReadErrorsAt(SourceLocation where) { site_ = where; }

  // The next byte (0-255), or kEndOfData. A failing read raises 70 for a
  // sharing or lock conflict and 75 otherwise. A byte of the current block
  // costs a buffer access; the rest is out of line.
  int Take() {
    if (moreData_ && position_ < count_ && block_[position_] != kCtrlZ) return block_[position_++];
    return TakeSlow();
  }
  // Moves the read position back by one, so the next Take returns the byte
  // the last Take returned. Valid once after a Take that returned a byte.
  void PutBack() { --position_; }

  bool MoreData() const { return moreData_; }

  // How many bytes of the file have been taken (read and consumed) so far.
  std::uint64_t Consumed() const { return blockStart_ + position_; }

  // The unread bytes of the current block, read in when the block is used
  // up; empty at the end of the data. They may include a Ctrl-Z, which the
  // caller must leave to Take.
  std::span<const std::uint8_t> Available() {
    if (!moreData_) return {};
    if (position_ < count_) return {block_ + position_, count_ - position_};
    if (!Refill()) return {};
    return {block_, count_};
  }
  // Consumes n bytes of those Available returned.
  void Skip(std::size_t n) { position_ += n; }

  // The offset, within what Available returned last, of the first control
  // byte (00h-1Ah) at or after `offset`; the size of Available when there is
  // none. Valid until the next Take, Skip or Available.
  std::size_t NextControl(std::size_t offset) {
    return NextControlAt(position_ + offset) - position_;
  }

  // Takes, one after another, the lines that follow in the current block for
  // as long as the next one is at most `longest` ordinary bytes (none of them
  // a control byte) ended by CR LF, both in the block, handing each to
  // `visit` as a view into the block; stops before the first line that is
  // not such a line and leaves it unread. Reading those lines one at a time
  // would give the same lines and leave the same position.
  template <typename Visit>
  void TakeCrLfLines(std::size_t longest, Visit&& visit) {
    if (!moreData_ || position_ >= count_) return;
    MarkWords(WordsInBlock() + 1);
    const std::uint8_t* const data = block_;
    const std::uint64_t* const controls = controls_;
    const std::size_t count = count_;
    std::size_t start = position_;
    // The marks from `start` on, taken lowest first and cleared as they are
    // passed, so that finding the next line does not wait on the last one.
    std::size_t word = start / 64;
    std::uint64_t marks = controls[word] & (~std::uint64_t{0} << (start % 64));
    for (;;) {
      while (marks == 0) {
        if (++word * 64 >= count) {
          position_ = start;
          return;
        }
        marks = controls[word];
      }
      const std::size_t end = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
      if (end + 1 >= count || data[end] != 0x0D || data[end + 1] != 0x0A ||
          end - start > longest) {
        break;
      }
      visit(std::string_view(reinterpret_cast<const char*>(data + start), end - start));
      // Pass the marks of the CR and of the LF, the next control byte.
      marks &= marks - 1;
      if (marks == 0) marks = controls[++word];
      marks &= marks - 1;
      start = end + 2;
    }
    position_ = start;
  }

  // The same lines, block after block, handing to `visit` only those that
  // `keys` cannot rule out: every line that, trimmed of spaces at both ends
  // and with a-z folded to upper case, equals one of the keys, and maybe a
  // few others. Stops before the first line that is not such a line, or at
  // the end of the data; a line cut by the end of a block is read on into
  // the next one when it fills at most half a block. Reading the lines one
  // at a time would give the same lines, in the same order, among those
  // passed over, and leave the same position. A failing read raises its
  // error as Take does.
  template <typename Visit>
  void TakeCrLfLinesFor(const ScanKeys& keys, std::size_t longest, Visit&& visit) {
    if (level_->scan == nullptr || keys.AllLines()) {
      TakeCrLfLines(longest, visit);
      return;
    }
    while (moreData_ && (position_ < count_ || Refill())) {
      const ScanResult scan = ScanOn(keys, longest);
      const std::size_t stop = LineStartBefore(scan.plainEnd);
      if (scan.candidateWords != 0) VisitCandidates(stop, scan.candidateWords, visit);
      position_ = stop;
      if (stop == count_) continue;
      // Only a line cut by the end of the block is read on.
      if (scan.plainEnd + 1 < count_ || !CarryOver()) return;
    }
  }

 private:
  // Hands to `visit` the lines before `stop` that hold a candidate of the
  // last scan, each once.
  template <typename Visit>
  void VisitCandidates(std::size_t stop, std::size_t candidateWords, Visit&& visit) {
    const CandidateWord* const candidates = storage_.Candidates();
    std::size_t lastStart = count_;
    for (std::size_t i = 0; i < candidateWords; ++i) {
      const std::size_t word = candidates[i].word;
      std::uint64_t bits = candidates[i].bits;
      if (word * 64 >= stop) return;
      if (stop < word * 64 + 64) bits &= ~(~std::uint64_t{0} << (stop - word * 64));
      for (; bits != 0; bits &= bits - 1) {
        // The line the candidate byte is in; an LF or a CR there (which a
        // name's first byte, bit 5 set, may look like) is its line's end.
        const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        const std::size_t start = LineStartBefore(at);
        if (start == lastStart) continue;
        lastStart = start;
        const std::size_t end = LineEndAfter(start);
        visit(std::string_view(reinterpret_cast<const char*>(block_ + start), end - start));
      }
    }
  }

  // The start of the line that holds the byte at `at` (or that its CR or LF
  // ends), among the plain lines from position_ on: after the last LF before
  // `at` (every LF there ends a line).
  std::size_t LineStartBefore(std::size_t at) const {
    while (at > position_ && block_[at - 1] != 0x0A) --at;
    return at;
  }

  // The CR that ends the plain line from `start`.
  std::size_t LineEndAfter(std::size_t start) const {
    return static_cast<const std::uint8_t*>(std::memchr(block_ + start, 0x0D, count_ - start)) -
           block_;
  }

  // The index in the block of the first control byte at or after `at`;
  // count_ when there is none.
  std::size_t NextControlAt(std::size_t at) {
    if (at >= count_) return count_;
    // First the 64 bytes from `at` on, across two words, so that a line
    // shorter than that ends without a loop.
    std::size_t word = at / 64;
    if (word + 2 > markedWords_) MarkWords(word + 2);
    const unsigned shift = at % 64;
    const std::uint64_t window =
        controls_[word] >> shift | (controls_[word + 1] << 1) << (63 - shift);
    if (window != 0) return at + static_cast<std::size_t>(std::countr_zero(window));
    for (++word; word * 64 < count_; ++word) {
      if (word >= markedWords_) MarkWords(word + 1);
      if (const std::uint64_t bits = controls_[word]; bits != 0) {
        return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      }
    }
    return count_;
  }

  std::size_t WordsInBlock() const { return (count_ + 63) / 64; }

  bool Refill();
  // Moves the unread bytes of the block, the start of a line, to its front
  // and reads in behind them; false when there is nothing more to read or
  // they would fill more than half the block.
  bool CarryOver();
  int TakeSlow();
  // Marks the words of the block up to `words` at least (and the word after
  // the last, which stays clear).
  void MarkWords(std::size_t words);
  // Runs the block scan from position_ on.
  ScanResult ScanOn(const ScanKeys& keys, std::size_t longest);

  HostFile& file_;
  BlockStorage storage_;
  std::uint8_t* block_;  // the storage's bytes
  // Bit i of word i / 64 is set when block_[i] is a control byte, in the
  // first markedWords_ words; no bit is set at or beyond count_, up to the
  // end of the word after the last one that holds a byte (there is always
  // one more word than the block needs). Bits before position_ may be
  // missing.
  std::uint64_t* controls_;
  std::size_t markedWords_ = 0;
  std::size_t count_ = 0;
  std::size_t position_ = 0;
  std::uint64_t blockStart_ = 0;  // where in the file block_[0] is
  bool moreData_ = true;
  bool lastBlock_ = false;  // the host said this block reaches the end
  const ScanLevel* level_;
  SourceLocation site_ = SourceLocation::current();
};

}  // namespace nodebell
