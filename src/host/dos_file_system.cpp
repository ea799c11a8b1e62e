// Files on DOS, through its handles (int 21h).
#include <algorithm>
#include <string>

#include "host/dos_calls.h"
#include "host/dos_decisions.h"
#include "host/dos_host.h"

namespace nodebell {
namespace {

constexpr std::uint16_t kDenyNone = 0x40;
// The most one read or write asks for: within the data segment, and below
// FFFFh, which a short count could not be told from.
constexpr std::size_t kChunk = 0x8000;

// The name with the NUL that DOS ends it by, each '/' made the '\\' that
// DOS takes it for (some DOS emulators tell a missing directory from a
// missing file only with backslashes).
std::string DosName(std::string_view name) {
  std::string dosName(name);
  for (char& c : dosName) {
    if (c == '/') c = '\\';
  }
  return dosName;
}

FileError ErrorOf(const DosRegisters& r) { return FileErrorOfDos(r.ax); }

FileError CloseHandle(std::uint16_t handle) {
  DosRegisters r;
  r.ax = 0x3E00;
  r.bx = handle;
  NodebellDos(&r);
  return r.Carry() ? ErrorOf(r) : FileError::kNone;
}

class DosFile : public HostFile {
 public:
  explicit DosFile(std::uint16_t handle) : handle_(handle) {}
  // A file the run did not close is closed by DOS when the program ends.
  ~DosFile() override {
    if (open_) CloseHandle(handle_);
  }

  IoResult Read(std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      DosRegisters r;
      r.ax = 0x3F00;
      r.bx = handle_;
      r.cx = static_cast<std::uint16_t>(std::min(buffer.size() - done, kChunk));
      r.dx = NearOffset(buffer.data() + done);
      NodebellDos(&r);
      if (r.Carry()) return IoResult{done, ErrorOf(r)};
      done += r.ax;
      if (r.ax < r.cx) break;  // the end of the file
    }
    return IoResult{done, FileError::kNone};
  }

  IoResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (const FileError error = Seek(offset); error != FileError::kNone) return IoResult{0, error};
    return Read(buffer);
  }

  IoResult WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (const FileError error = Seek(offset); error != FileError::kNone) return IoResult{0, error};
    std::size_t done = 0;
    // A write of no bytes would cut the file at the position instead.
    while (done < bytes.size()) {
      DosRegisters r;
      r.ax = 0x4000;
      r.bx = handle_;
      r.cx = static_cast<std::uint16_t>(std::min(bytes.size() - done, kChunk));
      r.dx = NearOffset(bytes.data() + done);
      NodebellDos(&r);
      if (r.Carry()) return IoResult{done, ErrorOf(r)};
      done += r.ax;
      // DOS reports a full disk as a short count, with no error.
      if (r.ax < r.cx) return IoResult{done, FileError::kDiskFull};
    }
    return IoResult{done, FileError::kNone};
  }

  FileError Close() override {
    open_ = false;
    return CloseHandle(handle_);
  }

 private:
  FileError Seek(std::uint64_t offset) {
    // DOS's offsets have 32 bits; the run addresses only the node record.
    if (offset > 0xFFFFFFFFu) return FileError::kOther;
    DosRegisters r;
    r.ax = 0x4200;
    r.bx = handle_;
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    NodebellDos(&r);
    return r.Carry() ? ErrorOf(r) : FileError::kNone;
  }

  std::uint16_t handle_;
  bool open_ = true;
};

// DOS 3 brought the sharing modes; DOS 2 refuses an open that names one.
bool HasSharingModes() {
  DosRegisters r;
  r.ax = 0x3000;
  NodebellDos(&r);
  return (r.ax & 0xFF) >= 3;
}

// Opens with the access and "deny none"; the handle, or the error.
FileError OpenHandle(const std::string& name, std::uint16_t access, std::uint16_t& handle) {
  static const bool sharing = HasSharingModes();
  DosRegisters r;
  r.ax = static_cast<std::uint16_t>(0x3D00 | (sharing ? kDenyNone : 0) | access);
  r.dx = NearOffset(name.c_str());
  NodebellDos(&r);
  if (r.Carry()) return ErrorOf(r);
  handle = r.ax;
  return FileError::kNone;
}

}  // namespace

OpenResult DosFileSystem::Open(std::string_view name, FileAccess access) {
  // A name DOS would cut or misread fails as the other hosts fail a name
  // too long for them, as no error of its own.
  if (!IsNameDosTakes(name)) return OpenResult{nullptr, FileError::kOther};
  if (const FileError error = BlankEdgedPart(name); error != FileError::kNone) {
    return OpenResult{nullptr, error};
  }
  const std::uint16_t mode = access == FileAccess::kRead ? 0 : access == FileAccess::kWrite ? 1 : 2;
  std::uint16_t handle = 0;
  if (const FileError error = OpenHandle(DosName(name), mode, handle); error != FileError::kNone) {
    return OpenResult{nullptr, error};
  }
  return OpenResult{std::make_unique<DosFile>(handle), FileError::kNone};
}

FileError DosFileSystem::Create(std::string_view name) {
  if (!IsNameDosTakes(name)) return FileError::kOther;
  // A directory of such a name is not there; a file of one DOS would make
  // under another name, the blank dropped: refused.
  if (const FileError error = BlankEdgedPart(name); error != FileError::kNone) {
    return error == FileError::kPathNotFound ? error : FileError::kAccessDenied;
  }
  const std::string dosName = DosName(name);
  DosRegisters r;
  r.ax = 0x5B00;
  r.cx = 0;  // ordinary attributes
  r.dx = NearOffset(dosName.c_str());
  NodebellDos(&r);
  if (r.Carry() && r.ax == 0x50) return FileError::kNone;  // there by now: left as it is
  if (r.Carry() && r.ax == 0x01) {
    // DOS 2 has no Create New: a file that opens is there; else Create.
    std::uint16_t handle = 0;
    if (OpenHandle(dosName, 0, handle) == FileError::kNone) return CloseHandle(handle);
    r = DosRegisters{};
    r.ax = 0x3C00;
    r.dx = NearOffset(dosName.c_str());
    NodebellDos(&r);
  }
  if (r.Carry()) return ErrorOf(r);
  return CloseHandle(r.ax);
}

PathProbe DosFileSystem::Probe(std::string_view name) {
  PathProbe probe;
  probe.hostPath = std::string(name);
  if (!IsNameDosTakes(name)) {
    probe.readWrite = probe.create = FileError::kOther;
    return probe;
  }
  if (const FileError error = BlankEdgedPart(name); error != FileError::kNone) {
    probe.readWrite = error;
    probe.create = error == FileError::kPathNotFound ? error : FileError::kAccessDenied;
    return probe;
  }
  const std::string dosName = DosName(name);
  DosRegisters r;
  r.ax = 0x4300;
  r.dx = NearOffset(dosName.c_str());
  NodebellDos(&r);
  if (r.Carry()) {
    probe.readWrite = ErrorOf(r);
    probe.create = probe.readWrite == FileError::kFileNotFound ? FileError::kNone : probe.readWrite;
  } else if ((r.cx & 0x11) != 0) {  // read-only, or a directory
    probe.readWrite = FileError::kAccessDenied;
  }
  return probe;
}

}  // namespace nodebell
