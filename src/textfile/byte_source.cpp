#include "textfile/byte_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "run_error.h"
#include "textfile/file_errors.h"

namespace nodebell {
namespace {

constexpr std::size_t kPageSize = 4096;
// Words marked at least at a time, once a reader looks past the marks.
constexpr std::size_t kMarkedAtATime = 64;

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t MarksOffset(std::size_t blockSize) {
  return RoundUp(blockSize, 64) + RoundUp(kScanReadsPast, 64);
}

std::size_t WordsOfMarks(std::size_t blockSize) { return (blockSize + 63) / 64 + 1; }

std::size_t StorageBytes(std::size_t blockSize) {
  return MarksOffset(blockSize) + 2 * WordsOfMarks(blockSize) * sizeof(std::uint64_t);
}

}  // namespace

// Left uncleared but for the room past the block, which a scan may read
// before any read has reached it.
BlockStorage::BlockStorage(std::size_t blockSize)
    : blockSize_(blockSize),
      memory_(static_cast<std::uint8_t*>(
          ::operator new (StorageBytes(blockSize), std::align_val_t{kPageSize}))),
      marks_(reinterpret_cast<std::uint64_t*>(memory_.get() + MarksOffset(blockSize))),
      candidates_(reinterpret_cast<CandidateWord*>(marks_ + WordsOfMarks(blockSize))),
      candidateRoom_(WordsOfMarks(blockSize) / 2) {
  std::memset(memory_.get() + blockSize, 0, MarksOffset(blockSize) - blockSize);
}

void BlockStorage::Release::operator()(std::uint8_t* memory) const {
  ::operator delete (memory, std::align_val_t{kPageSize});
}

ByteSource::ByteSource(HostFile& file, BlockStorage storage, const ScanLevel& level)
    : file_(file),
      storage_(std::move(storage)),
      block_(storage_.Bytes()),
      controls_(storage_.Marks()),
      level_(&level) {}

bool ByteSource::Refill() {
  blockStart_ += count_;
  position_ = 0;
  markedWords_ = 0;
  if (lastBlock_) {
    // The host said the last block reached the end: nothing to ask for.
    count_ = 0;
    moreData_ = false;
    return false;
  }
  const IoResult result = file_.Read({block_, storage_.BlockSize()});
  if (result.error != FileError::kNone) {
    count_ = 0;
    RaiseError(TransferErrorNumber(result.error), site_);
  }
  count_ = result.count;
  if (count_ == 0) moreData_ = false;
  lastBlock_ = result.reachedEnd;
  return count_ != 0;
}

bool ByteSource::CarryOver() {
  // Only once for the start of a line: a line that a read in behind it does
  // not complete is left to be read one byte run at a time.
  const std::size_t carried = count_ - position_;
  if (position_ == 0 || lastBlock_ || carried > storage_.BlockSize() / 2) return false;
  std::memmove(block_, block_ + position_, carried);
  blockStart_ += position_;
  const IoResult result = file_.Read({block_ + carried, storage_.BlockSize() - carried});
  position_ = 0;
  markedWords_ = 0;
  count_ = carried;
  if (result.error != FileError::kNone) {
    RaiseError(TransferErrorNumber(result.error), site_);
  }
  count_ += result.count;
  // A read of nothing is the end of the file: the carried bytes are the last.
  lastBlock_ = result.count == 0 || result.reachedEnd;
  return result.count != 0;
}

void ByteSource::MarkWords(std::size_t words) {
  const std::size_t inBlock = WordsInBlock();
  std::size_t word = markedWords_;
  if (word > inBlock) return;
  const std::size_t last = std::min(inBlock, std::max(words, word + kMarkedAtATime));
  const std::uint8_t* const data = block_;
  const std::size_t wholeWords = std::min(last, count_ / 64);
  if (word < wholeWords) {
    level_->mark(data, word, wholeWords, controls_);
    word = wholeWords;
  }
  // The part of a word at the end of the block.
  for (; word < last; ++word) {
    std::uint64_t bits = 0;
    for (std::size_t i = word * 64; i < count_ && i < word * 64 + 64; ++i) {
      bits |= static_cast<std::uint64_t>(data[i] <= kLastControl) << (i % 64);
    }
    controls_[word] = bits;
  }
  if (word == inBlock) {
    controls_[word] = 0;
    ++word;
  }
  markedWords_ = word;
}

ScanResult ByteSource::ScanOn(const ScanKeys& keys, std::size_t longest) {
  return ScanBlock(*level_, block_, position_, count_, longest, keys,
                   {storage_.Candidates(), storage_.CandidateRoom()});
}

int ByteSource::TakeSlow() {
  if (!moreData_) return kEndOfData;
  if (position_ == count_ && !Refill()) return kEndOfData;
  const std::uint8_t byte = block_[position_++];
  if (byte == kCtrlZ) {
    --position_;
    moreData_ = false;
    return kEndOfData;
  }
  return byte;
}

}  // namespace nodebell
