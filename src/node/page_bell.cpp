#include "node/page_bell.h"

#include "channel.h"
#include "node/node_record.h"
#include "run_error.h"
#include "text.h"
#include "textfile/file_channels.h"
#include "textfile/file_errors.h"
#include "textfile/file_name.h"

namespace nodebell {
namespace {

bool IsRefusal(FileError error) {
  return error == FileError::kAccessDenied || error == FileError::kSharingViolation;
}

// What the open step asks the host, in its order. The update asks by opening
// and creating; the inspection answers from what the host foresees.
class OpenQuestions {
 public:
  // Open(name, access); the file is null where only the answer is known.
  virtual OpenResult Open(FileAccess access) = 0;
  virtual FileError Create() = 0;

 protected:
  ~OpenQuestions() = default;
};

// The one decision of the open step. The file is opened for reading and
// writing, created empty when it does not exist and opened again. When
// reading and writing is refused, writing alone and then reading alone are
// tried; the read or the write that needs the missing access then fails on
// its own. Raises 76, 67 or 75 for a create that fails, 70 or 75 when every
// open is refused, and the open errors of the node file for any other
// failure.
OpenResult DecideOpen(OpenQuestions& host) {
  OpenResult opened = host.Open(FileAccess::kReadWrite);
  if (opened.error == FileError::kFileNotFound) {
    if (const FileError created = host.Create(); created != FileError::kNone) {
      RaiseError(NodeFileCreateErrorNumber(created));
    }
    opened = host.Open(FileAccess::kReadWrite);
  }
  bool sharingConflict = false;
  for (const FileAccess fallback : {FileAccess::kWrite, FileAccess::kRead}) {
    if (!IsRefusal(opened.error)) break;
    sharingConflict = sharingConflict || opened.error == FileError::kSharingViolation;
    opened = host.Open(fallback);
  }
  if (IsRefusal(opened.error)) {
    sharingConflict = sharingConflict || opened.error == FileError::kSharingViolation;
    RaiseError(sharingConflict ? kPermissionDenied : kPathFileAccessError);
  }
  if (opened.error != FileError::kNone) RaiseError(NodeFileOpenErrorNumber(opened.error));
  return opened;
}

class OpeningHost final : public OpenQuestions {
 public:
  OpeningHost(FileSystem& files, std::string_view nodePath) : files_(files), nodePath_(nodePath) {}
  OpenResult Open(FileAccess access) override { return files_.Open(nodePath_, access); }
  FileError Create() override { return files_.Create(nodePath_); }

 private:
  FileSystem& files_;
  std::string_view nodePath_;
};

// Answers from the host's probe of the name. The first open for reading and
// writing meets what the probe says of it, the one after a create what the
// probe says of that; a refused open for reading and writing leaves the
// update a file that cannot be both read and written, whichever fall-back
// opens it, so the fall-backs are answered with the same refusal.
class ForeseeingHost final : public OpenQuestions {
 public:
  explicit ForeseeingHost(const PathProbe& probe) : probe_(probe) {}
  OpenResult Open(FileAccess access) override {
    OpenResult answer;
    if (access != FileAccess::kReadWrite) {
      answer.error = probe_.readWrite;
    } else {
      answer.error = created_ ? probe_.afterCreate : probe_.readWrite;
    }
    return answer;
  }
  FileError Create() override {
    created_ = true;
    return probe_.create;
  }
  bool created() const { return created_; }

 private:
  const PathProbe& probe_;
  bool created_ = false;
};

// Reads the first bytes of the file into `image` and returns how many the
// file holds, up to a whole record. A read may deliver fewer bytes than asked
// without the file being at its end, so reading goes on until the record is
// whole or a read yields nothing: taking a short read for a short file would
// write zeros over the rest of the record.
std::size_t ReadRecord(HostFile& file, NodeRecord& image) {
  std::size_t held = 0;
  while (held < image.size()) {
    const IoResult read = file.ReadAt(held, std::span<std::uint8_t>(image).subspan(held));
    if (read.error != FileError::kNone) RaiseError(TransferErrorNumber(read.error));
    if (read.count == 0) break;
    held += read.count;
  }
  return held;
}

}  // namespace

SwitchWord ReadSwitchWord(std::string_view word) {
  const Text folded = UpperCased(word);
  if (folded == "ON") return SwitchWord::kOn;
  return folded == "OFF" ? SwitchWord::kOff : SwitchWord::kOther;
}

std::int16_t FlagFromSwitchWord(std::string_view word) {
  return ReadSwitchWord(word) == SwitchWord::kOn ? 1 : 0;
}

void UpdatePageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag) {
  if (IsBadFileName(nodePath)) RaiseError(kBadFileName);
  channels.CheckChannelFree(kMainChannel);
  OpeningHost host(channels.fileSystem(), nodePath);
  channels.AttachBinary(kMainChannel, DecideOpen(host).file);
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
  if (written.error != FileError::kNone) RaiseError(TransferErrorNumber(written.error));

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
  ForeseeingHost host(probe);
  DecideOpen(host);
  NodeFileView view;
  if (host.created()) return view;
  OpenResult opened = files.Open(nodePath, FileAccess::kRead);
  if (opened.error != FileError::kNone) RaiseError(NodeFileOpenErrorNumber(opened.error));
  channels.AttachBinary(kMainChannel, std::move(opened.file));
  view.exists = true;
  view.held = ReadRecord(channels.BinaryFile(kMainChannel), view.record);
  channels.CloseChannel(kMainChannel);
  return view;
}

void UpdatingNodeFile::SetPageBell(FileChannels& channels, std::string_view nodePath,
                                   std::int16_t flag) {
  UpdatePageBell(channels, nodePath, flag);
}

void InspectingNodeFile::SetPageBell(FileChannels& channels, std::string_view nodePath,
                                     std::int16_t) {
  view_ = InspectNodeFile(channels, nodePath);
}

}  // namespace nodebell
