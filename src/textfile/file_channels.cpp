/*
 * Keeps one slot for each channel number and turns misuse of a channel into an error raised at the
 * caller's place. A slot is in use while its file pointer is set, and the presence of a byte
 * source tells a text channel from a binary one. Attaching counts a channel in; closing counts it
 * out and keeps a text channel's block for the next text file.
 */
#include "textfile/file_channels.h"

#include "run_error.h"

namespace nodebell {
namespace {

bool InRange(ChannelNumber channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

}  // namespace

FileChannels::FileChannels(FileSystem& fileSystem, std::size_t blockSize, const ScanLevel& level)
    : fileSystem_(fileSystem), blockSize_(blockSize == 0 ? 1 : blockSize), level_(level) {}

FileChannels::~FileChannels() { CloseAllFiles(); }

void FileChannels::CheckChannelFree(ChannelNumber channel, SourceLocation where) const {
  // The range is tested first because the number indexes channels_ directly: 256 would fall past
  // its last entry, 255.
  if (!InRange(channel)) RaiseError(kBadFileNameOrNumber, where);
  if (channels_[channel].file) RaiseError(kFileAlreadyOpen, where);
}

void FileChannels::AttachText(ChannelNumber channel, std::unique_ptr<HostFile> file,
                              SourceLocation where) {
  CheckChannelFree(channel, where);
  OpenChannel& slot = channels_[channel];
  // The source is built over *file before the slot takes ownership. Moving the unique_ptr leaves
  // the file object where it is, so the source still reads the same object.
  if (spareBlocks_.empty()) {
    slot.text = std::make_unique<ByteSource>(*file, BlockStorage(blockSize_), level_);
  } else {
    slot.text = std::make_unique<ByteSource>(*file, std::move(spareBlocks_.back()), level_);
    spareBlocks_.pop_back();
  }
  slot.file = std::move(file);
  ++openChannels_;
}

void FileChannels::AttachBinary(ChannelNumber channel, std::unique_ptr<HostFile> file,
                                SourceLocation where) {
  CheckChannelFree(channel, where);
  channels_[channel].file = std::move(file);
  ++openChannels_;
}

FileChannels::OpenChannel& FileChannels::Slot(ChannelNumber channel, SourceLocation where) {
  if (!InRange(channel) || !channels_[channel].file) RaiseError(kBadFileNameOrNumber, where);
  return channels_[channel];
}

ByteSource& FileChannels::TextSource(ChannelNumber channel, SourceLocation where) {
  OpenChannel& slot = Slot(channel, where);
  if (!slot.text) RaiseError(kBadFileNameOrNumber, where);
  slot.text->RaiseReadErrorsAt(where);
  return *slot.text;
}

HostFile& FileChannels::BinaryFile(ChannelNumber channel, SourceLocation where) {
  OpenChannel& slot = Slot(channel, where);
  if (slot.text) RaiseError(kBadFileNameOrNumber, where);
  return *slot.file;
}

bool FileChannels::IsOpen(ChannelNumber channel) const {
  return InRange(channel) && channels_[channel].file != nullptr;
}

FileError FileChannels::CloseChannel(ChannelNumber channel) {
  if (!IsOpen(channel)) return FileError::kNone;
  OpenChannel& slot = channels_[channel];
  if (slot.text) {
    // The block is taken out before the source is destroyed, and the source goes before the file
    // it reads.
    spareBlocks_.push_back(std::move(*slot.text).TakeStorage());
    slot.text.reset();
  }
  const FileError error = slot.file->Close();
  slot.file.reset();
  --openChannels_;
  return error;
}

void FileChannels::CloseAllFiles() {
  // The count ends the walk early: with channel 3 alone open, it stops after three passes. The
  // results of the closes are dropped here.
  for (ChannelNumber channel = kFirstChannel; openChannels_ > 0 && channel <= kLastChannel;
       ++channel) {
    CloseChannel(channel);
  }
}

}  // namespace nodebell
