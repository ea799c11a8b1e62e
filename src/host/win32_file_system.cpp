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
  // `size` is the file's size as it was opened.
  Win32File(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // A read that gives fewer bytes than asked and reaches the size the file
  // had when it was opened has met the end: the read after it would give
  // nothing, and is saved. A file that has grown since reads on.
  IoResult Read(std::span<std::uint8_t> buffer) override {
    IoResult got = ReadOnce(position_, buffer);
    position_ += got.count;
    got.reachedEnd = got.count != 0 && got.count < buffer.size() && position_ >= size_;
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
  std::uint64_t size_;
  std::uint64_t position_ = 0;  // of the sequential reads
};

// The directory a name lies in, as a name of its own: "." for a bare name,
// the drive's current directory for "C:name", the root kept as "\".
std::wstring ParentOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  const bool drive = path.size() >= 2 && path[1] == L':';
  if (separator == std::wstring::npos) return drive ? path.substr(0, 2) : L".";
  if (separator == 0 || (drive && separator == 2)) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The name with every component that exists spelt as it is on disk, the
// separators as given. A drive ("C:"), the server and share of a network
// name, ".", ".." and a component with a wildcard stay as they are; so does
// everything from the first component that does not exist.
std::wstring OnDiskSpelling(const std::wstring& name) {
  std::wstring spelt;
  std::size_t at = 0;
  int keep = 0;  // leading components kept as they are
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    spelt = name.substr(0, 2);
    at = 2;
    keep = 2;
  } else if (name.size() >= 2 && name[1] == L':') {
    spelt = name.substr(0, 2);
    at = 2;
  }
  bool found = true;
  while (at < name.size()) {
    if (IsSeparator(name[at])) {
      spelt.push_back(name[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::wstring component = name.substr(at, end - at);
    std::wstring shown = component;
    if (keep > 0) {
      --keep;
    } else if (found && component != L"." && component != L".." &&
               component.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW entry{};
      HANDLE search = FindFirstFileW((spelt + component).c_str(), &entry);
      if (search == INVALID_HANDLE_VALUE) {
        found = false;
      } else {
        shown = entry.cFileName;
        FindClose(search);
      }
    }
    spelt += shown;
    at = end;
  }
  return spelt;
}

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
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) size.QuadPart = 0;
  result.file = std::make_unique<Win32File>(handle, static_cast<std::uint64_t>(size.QuadPart));
  return result;
}

// From the attributes alone, so that nothing is opened: a sharing conflict
// with the BBS cannot be foreseen this way.
PathProbe Win32FileSystem::Probe(std::string_view name) {
  PathProbe probe;
  const std::wstring path = WideFromText(name, TextCodePage());
  probe.hostPath = TextFromWide(OnDiskSpelling(path), TextCodePage());
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    probe.readWrite = FileErrorOf(GetLastError());
  } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    probe.readWrite = FileError::kAccessDenied;
  }
  const DWORD parent = GetFileAttributesW(ParentOf(path).c_str());
  if (parent == INVALID_FILE_ATTRIBUTES || !(parent & FILE_ATTRIBUTE_DIRECTORY)) {
    probe.create = FileError::kPathNotFound;
  }
  return probe;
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
