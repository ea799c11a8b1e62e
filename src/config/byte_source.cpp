/*
 * Hands out a file's bytes one at a time from a block that is filled again once position_ reaches
 * count_, with moreData_ as the latch for the end.
 */
#include "config/byte_source.h"

#include "run_error.h"

namespace nodebell {

// An empty block could receive no bytes, and Refill would take that for the end of the file.
ByteSource::ByteSource(HostFile& file, std::size_t blockSize)
    : file_(file), block_(blockSize == 0 ? 1 : blockSize) {}

bool ByteSource::Refill() {
  const IoResult result = file_.Read(block_);
  if (result.error != FileError::kNone) {
    RaiseError(result.error == FileError::kSharingViolation ? kPermissionDenied
                                                            : kPathFileAccessError);
  }
  position_ = 0;
  count_ = result.count;
  // Clearing the flag keeps later calls from reading the file again.
  if (count_ == 0) moreData_ = false;
  return count_ != 0;
}

int ByteSource::Take() {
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
