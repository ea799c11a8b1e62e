// The table of open channels, shared by text files and the node file.
//
// A channel (1 to 255) is in use while a file is open on it. A text channel
// carries a byte source over its file; a binary channel carries the file
// alone. The table owns every open file and closes them all on request. The
// memory of a closed text channel's block goes to the next text file opened,
// so a run reads all its text files through at most two blocks.
//
// Every operation that can fail takes the place in the program that asked
// for it (`where`, the caller's own place by default) and raises its errors
// there, so that the report's address names the calling place.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "channel.h"
#include "host/host.h"
#include "run_error.h"
#include "textfile/byte_source.h"

namespace nodebell {

class FileChannels {
 public:
  // `level` marks and scans the text channels' blocks (the widest this
  // processor runs, by default).
  explicit FileChannels(FileSystem& fileSystem, std::size_t blockSize = kDefaultBlockSize,
                        const ScanLevel& level = BestScanLevel());
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  FileSystem& fileSystem() { return fileSystem_; }

  // Raises 52 "Bad file name or number" for a channel outside 1-255 and
  // 55 "File already open" for a channel in use.
  void CheckChannelFree(ChannelNumber channel,
                        SourceLocation where = SourceLocation::current()) const;

  // Takes ownership of an open file on a free channel.
  void AttachText(ChannelNumber channel, std::unique_ptr<HostFile> file,
                  SourceLocation where = SourceLocation::current());
  void AttachBinary(ChannelNumber channel, std::unique_ptr<HostFile> file,
                    SourceLocation where = SourceLocation::current());

  // The byte source of a text channel, its read errors to be raised at
  // `where` until the next call; raises 52 when the channel is out of range
  // or not open as a text file.
  ByteSource& TextSource(ChannelNumber channel, SourceLocation where = SourceLocation::current());
  // The file of a binary channel; raises 52 the same way.
  HostFile& BinaryFile(ChannelNumber channel, SourceLocation where = SourceLocation::current());

  bool IsOpen(ChannelNumber channel) const;

  // Closes one channel and reports how the host's close went; a channel that
  // is not open is passed over.
  FileError CloseChannel(ChannelNumber channel);
  // Closes every open channel, text and binary alike.
  void CloseAllFiles();

 private:
  struct OpenChannel {
    std::unique_ptr<HostFile> file;
    std::unique_ptr<ByteSource> text;  // null on a binary channel
  };
  OpenChannel& Slot(ChannelNumber channel, SourceLocation where);

  FileSystem& fileSystem_;
  std::size_t blockSize_;
  const ScanLevel& level_;
  std::array<OpenChannel, kLastChannel + 1> channels_;
  int openChannels_ = 0;
  std::vector<BlockStorage> spareBlocks_;  // of closed text channels
};

}  // namespace nodebell
