#include "node/page_bell.h"

#include "channel.h"
#include "console/status_screen.h"
#include "node_record.h"
#include "run_error.h"
#include "text.h"
#include "textfile/file_channels.h"
#include "textfile/file_name.h"

namespace nodebell {
namespace {

int AccessErrorNumber(FileError error) {
  return error == FileError::kSharingViolation ? kPermissionDenied : kPathFileAccessError;
}

int CreateErrorNumber(FileError error) {
  switch (error) {
    case FileError::kPathNotFound:
      return kPathNotFound;
    case FileError::kDirectoryFull:
      return kTooManyFiles;
    default:
      return kPathFileAccessError;
  }
}

int OpenErrorNumber(FileError error) {
  return error == FileError::kPathNotFound ? kPathNotFound : AccessErrorNumber(error);
}

bool IsRefusal(FileError error) {
  return error == FileError::kAccessDenied || error == FileError::kSharingViolation;
}

// Opens the node file for reading and writing, creating it empty when it does
// not exist. When reading and writing is refused, writing alone and then
// reading alone are tried; the read or the write that needs the missing
// access then fails on its own.
std::unique_ptr<HostFile> OpenNodeFile(FileSystem& files, std::string_view nodePath) {
  OpenResult opened = files.Open(nodePath, FileAccess::kReadWrite);
  if (opened.error == FileError::kFileNotFound) {
    if (const FileError created = files.Create(nodePath); created != FileError::kNone) {
      RaiseError(CreateErrorNumber(created));
    }
    opened = files.Open(nodePath, FileAccess::kReadWrite);
  }
  bool sharingConflict = false;
  for (const FileAccess fallback : {FileAccess::kWrite, FileAccess::kRead}) {
    if (!IsRefusal(opened.error)) break;
    sharingConflict = sharingConflict || opened.error == FileError::kSharingViolation;
    opened = files.Open(nodePath, fallback);
  }
  if (IsRefusal(opened.error)) {
    sharingConflict = sharingConflict || opened.error == FileError::kSharingViolation;
    RaiseError(sharingConflict ? kPermissionDenied : kPathFileAccessError);
  }
  if (opened.error != FileError::kNone) RaiseError(OpenErrorNumber(opened.error));
  return std::move(opened.file);
}

// Reads the first bytes of the file into `image` and returns how many the
// file holds, up to a whole record. A read may deliver fewer bytes than asked
// without the file being at its end, so reading goes on until the record is
// whole or a read yields nothing: taking a short read for a short file would
// write zeros over the rest of the record.
std::size_t ReadRecord(HostFile& file, NodeRecord& image) {
  std::size_t held = 0;
  while (held < image.size()) {
    const IoResult read = file.ReadAt(held, std::span<std::uint8_t>(image).subspan(held));
    if (read.error != FileError::kNone) RaiseError(AccessErrorNumber(read.error));
    if (read.count == 0) break;
    held += read.count;
  }
  return held;
}

}  // namespace

std::int16_t FlagFromSwitchWord(std::string_view word) { return UpperCased(word) == "ON" ? 1 : 0; }

void UpdatePageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag) {
  if (IsBadFileName(nodePath)) RaiseError(kBadFileName);
  channels.CheckChannelFree(kMainChannel);
  channels.AttachBinary(kMainChannel, OpenNodeFile(channels.fileSystem(), nodePath));
  HostFile& file = channels.BinaryFile(kMainChannel);

  NodeRecord image{};
  const std::size_t held = ReadRecord(file, image);

  StorePageBell(image, flag);
  // A file that already holds a whole record gets only its two flag bytes.
  const bool wholeRecord = held >= kNodeRecordSize;
  const std::span<const std::uint8_t> bytes =
      wholeRecord ? std::span<const std::uint8_t>(image).subspan(kPageBellOffset, 2)
                  : std::span<const std::uint8_t>(image);
  const std::uint64_t offset = wholeRecord ? kPageBellOffset : 0;
  const IoResult written = file.WriteAt(offset, bytes);
  if (written.error == FileError::kDiskFull ||
      (written.error == FileError::kNone && written.count < bytes.size())) {
    channels.CloseChannel(kMainChannel);
    RaiseError(kDiskFull);
  }
  if (written.error != FileError::kNone) RaiseError(AccessErrorNumber(written.error));

  // A close that fails may have lost the write: it is not reported as done.
  const FileError closed = channels.CloseChannel(kMainChannel);
  channels.CloseAllFiles();
  if (closed == FileError::kDiskFull) RaiseError(kDiskFull);
  if (closed != FileError::kNone) RaiseError(kPathFileAccessError);
}

NodeFileView InspectNodeFile(FileChannels& channels, std::string_view nodePath) {
  if (IsBadFileName(nodePath)) RaiseError(kBadFileName);
  channels.CheckChannelFree(kMainChannel);
  FileSystem& files = channels.fileSystem();
  const PathProbe probe = files.Probe(nodePath);
  NodeFileView view;
  if (probe.readWrite == FileError::kFileNotFound) {
    if (probe.create != FileError::kNone) RaiseError(CreateErrorNumber(probe.create));
    return view;
  }
  // A refused open for reading and writing leaves the update a file that
  // cannot be both read and written, whichever fall-back opens it.
  if (IsRefusal(probe.readWrite)) {
    RaiseError(probe.readWrite == FileError::kSharingViolation ? kPermissionDenied
                                                               : kPathFileAccessError);
  }
  if (probe.readWrite != FileError::kNone) RaiseError(OpenErrorNumber(probe.readWrite));
  OpenResult opened = files.Open(nodePath, FileAccess::kRead);
  if (opened.error != FileError::kNone) RaiseError(OpenErrorNumber(opened.error));
  channels.AttachBinary(kMainChannel, std::move(opened.file));
  view.exists = true;
  view.held = ReadRecord(channels.BinaryFile(kMainChannel), view.record);
  channels.CloseChannel(kMainChannel);
  return view;
}

void RunSwitchMode(Screen& screen, FileChannels& channels, std::string_view word,
                   std::string_view nodePath) {
  ShowSwitchLine(screen, word, nodePath);
  UpdatePageBell(channels, nodePath, FlagFromSwitchWord(word));
}

}  // namespace nodebell
