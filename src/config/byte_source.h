// The byte source of a text channel: the one place that reads a text file.
//
// Bytes come from the file in blocks. The end of the data is the physical end
// of the file or the first Ctrl-Z (1Ah) byte, whichever comes first; a Ctrl-Z
// stays unread, and once the end is met the more-data flag stays clear for
// good. One byte can be put back. The block size changes nothing of what is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/host.h"

namespace nodebell {

inline constexpr std::size_t kDefaultBlockSize = 64 * 1024;

class ByteSource {
 public:
  static constexpr int kEndOfData = -1;
  static constexpr std::uint8_t kCtrlZ = 0x1A;

  ByteSource(HostFile& file, std::size_t blockSize);

  // The next byte (0-255), or kEndOfData. A failing read raises 70 for a
  // sharing or lock conflict and 75 otherwise.
  int Take();
  // Moves the read position back by one, so the next Take returns the byte
  // the last Take returned. Valid once after a Take that returned a byte.
  void PutBack() { --position_; }

  bool MoreData() const { return moreData_; }

  // The unread bytes of the current block, read in when the block is used
  // up; empty at the end of the data. They may include a Ctrl-Z, which the
  // caller must leave to Take.
  std::span<const std::uint8_t> Available() {
    if (!moreData_) return {};
    if (position_ < count_) return {block_.data() + position_, count_ - position_};
    if (!Refill()) return {};
    return {block_.data(), count_};
  }
  // Consumes n bytes of those Available returned.
  void Skip(std::size_t n) { position_ += n; }

 private:
  bool Refill();

  HostFile& file_;
  std::vector<std::uint8_t> block_;
  std::size_t count_ = 0;
  std::size_t position_ = 0;
  bool moreData_ = true;
};

}  // namespace nodebell
