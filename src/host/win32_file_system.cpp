#include <windows.h>

#include <algorithm>
#include <limits>

#include "host/win32_host.h"

namespace nodebell {
namespace {

// Every open shares reading and writing: the BBS may hold the node file and
// go on using it while the flag is written, as DOS programs opened in the
// deny-none sharing mode do. A BBS that holds a file denying others the
// access asked for makes the open fail with a sharing violation.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

// One transfer never asks for more than a DWORD can count.
DWORD Chunk(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Every transfer gives its offset (OVERLAPPED on a handle opened for
// synchronous use), so sequential reads and reads and writes at an offset
// never move each other's place.
class Win32File : public HostFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  IoResult Read(std::span<std::uint8_t> buffer) override {
    const IoResult got = ReadOnce(position_, buffer);
    position_ += got.count;
    return got;
  }

  IoResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const IoResult got = ReadOnce(offset + done, buffer.subspan(done));
      done += got.count;
      if (got.error != FileError::kNone) return IoResult{done, got.error};
      if (got.count == 0) break;
    }
    return IoResult{done, FileError::kNone};
  }

  IoResult WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      OVERLAPPED where = At(offset + done);
      DWORD put = 0;
      if (!WriteFile(handle_, bytes.data() + done, Chunk(bytes.size() - done), &put, &where)) {
        return IoResult{done, FileErrorOf(GetLastError())};
      }
      if (put == 0) break;
      done += put;
    }
    return IoResult{done, FileError::kNone};
  }

  FileError Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) ? FileError::kNone : FileErrorOf(GetLastError());
  }

 private:
  IoResult ReadOnce(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    OVERLAPPED where = At(offset);
    DWORD got = 0;
    if (ReadFile(handle_, buffer.data(), Chunk(buffer.size()), &got, &where)) {
      return IoResult{got, FileError::kNone};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return IoResult{0, FileError::kNone};  // at or past the end
    return IoResult{0, FileErrorOf(error)};
  }

  HANDLE handle_;
  std::uint64_t position_ = 0;
};

}  // namespace

FileError FileErrorOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return FileError::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return FileError::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileError::kSharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::kNoFreeHandle;
    default:
      return FileError::kOther;
  }
}

OpenResult Win32FileSystem::Open(std::string_view name, FileAccess access) {
  const DWORD desired = access == FileAccess::kRead    ? GENERIC_READ
                        : access == FileAccess::kWrite ? GENERIC_WRITE
                                                       : GENERIC_READ | GENERIC_WRITE;
  const std::wstring path = WideFromText(name, TextCodePage());
  HANDLE handle = CreateFileW(path.c_str(), desired, kShareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  OpenResult result;
  if (handle == INVALID_HANDLE_VALUE) {
    result.error = FileErrorOf(GetLastError());
    return result;
  }
  // A device (CON, NUL, COM1, a pipe) is no file: reading the console would
  // wait for the keyboard for ever. Refused at once, like a FIFO on POSIX.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    result.error = FileError::kAccessDenied;
    return result;
  }
  result.file = std::make_unique<Win32File>(handle);
  return result;
}

FileError Win32FileSystem::Create(std::string_view name) {
  const std::wstring path = WideFromText(name, TextCodePage());
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareMode, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return FileError::kNone;  // made meanwhile: open it as it is
      case ERROR_CANNOT_MAKE:
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return FileError::kDirectoryFull;
      default:
        return FileErrorOf(error);
    }
  }
  CloseHandle(handle);
  return FileError::kNone;
}

}  // namespace nodebell
