/*
 * Runs file operations against maps and sets that a test fills in, so an outcome follows from the
 * path, the requested access and the faults still queued. Names are normalised and logged before
 * anything is decided, which puts failed attempts in the log too. Open hands out a handle that
 * keeps only a path and a reference back to the file system, so the bytes stay in the shared map
 * and two handles on one path see each other's writes. The file system must therefore outlive its
 * handles.
 */
#include "fakes/fake_host.h"

#include <algorithm>

namespace nodebell::testing {
namespace {

// "node/a.txt" gives "node", while a name without a slash gives an empty string, the current
// directory. Callers test for empty first because that directory is never looked up in the set.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const char* AccessName(FileAccess access) {
  switch (access) {
    case FileAccess::kRead: return "r";
    case FileAccess::kWrite: return "w";
    default: return "rw";
  }
}

class MemoryFile : public HostFile {
 public:
  MemoryFile(MemoryFileSystem& fs, std::string path, FileAccess access)
      : fs_(fs), path_(std::move(path)), access_(access) {}
  // Close clears the flag, so a file closed before its destruction lowers the open count once, not
  // twice.
  ~MemoryFile() override {
    if (open_) --fs_.openFiles;
  }

  IoResult Read(std::span<std::uint8_t> buffer) override {
    IoResult result = ReadAt(position_, buffer);
    position_ += result.count;
    // The end is reported together with the last bytes, not by an empty read. With a 5-byte file,
    // a readCap of 3 and a large buffer, the first read returns 3 bytes, the second returns 2 with
    // the flag set, and a third returns 0 without it.
    result.reachedEnd = fs_.reportsEnd && result.error == FileError::kNone && result.count != 0 &&
                        position_ >= fs_.files[path_].size();
    return result;
  }

  IoResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    fs_.log.push_back("read " + path_);
    if (auto fault = fs_.TakeFault(FileOperation::kRead, path_)) return {0, fault->error};
    if (access_ == FileAccess::kWrite) return {0, FileError::kAccessDenied};
    const auto& data = fs_.files[path_];
    std::size_t count = offset < data.size() ? data.size() - offset : 0;
    count = std::min(count, buffer.size());
    if (fs_.readCap != 0) count = std::min(count, fs_.readCap);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return {count, FileError::kNone};
  }

  IoResult WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    fs_.log.push_back("write " + path_ + " " + std::to_string(offset) + " " +
                      std::to_string(bytes.size()));
    // The hook runs before the file's size is looked at, so bytes it adds to the same file are
    // already there when this write is laid over them. It also runs for a write that then fails.
    if (fs_.beforeWrite) fs_.beforeWrite(path_);
    std::size_t count = bytes.size();
    FileError error = FileError::kNone;
    if (auto fault = fs_.TakeFault(FileOperation::kWrite, path_)) {
      count = std::min(fault->transfer, bytes.size());
      error = fault->error;
    } else if (access_ == FileAccess::kRead) {
      return {0, FileError::kAccessDenied};
    }
    auto& data = fs_.files[path_];
    // A write past the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file
    // make it 7 long. A write inside the file never shortens it.
    if (data.size() < offset + count) data.resize(offset + count);
    std::copy_n(bytes.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(offset));
    return {count, error};
  }

  FileError Close() override {
    fs_.log.push_back("close " + path_);
    // The count drops before a fault is considered, so a Close that reports an error still leaves
    // the file closed.
    if (open_) --fs_.openFiles;
    open_ = false;
    if (auto fault = fs_.TakeFault(FileOperation::kClose, path_)) return fault->error;
    return FileError::kNone;
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  FileAccess access_;
  std::uint64_t position_ = 0;
  bool open_ = true;
};

}  // namespace

std::vector<std::string> FakeProcess::Arguments() const {
  if (argumentList) return *argumentList;
  std::vector<std::string> words;
  std::size_t start = 0;
  // An empty stretch between two spaces yields no word: "a  b" gives "a" and "b". Moving start one
  // past the end of the text is what stops the loop.
  while (start <= arguments.size()) {
    std::size_t end = arguments.find(' ', start);
    if (end == std::string::npos) end = arguments.size();
    if (end > start) words.push_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string MemoryFileSystem::Normalise(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string MemoryFileSystem::Contents(const std::string& path) const {
  const auto found = files.find(Normalise(path));
  if (found == files.end()) return {};
  return std::string(found->second.begin(), found->second.end());
}

// Faults are tried in list order. One that still has skips left uses one up and lets the search go
// on, so a later entry can fail the same operation.
std::optional<FileFault> MemoryFileSystem::TakeFault(FileOperation operation,
                                                     const std::string& path,
                                                     std::optional<FileAccess> access) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->operation != operation) continue;
    if (!it->path.empty() && Normalise(it->path) != path) continue;
    if (it->access && access && *it->access != *access) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    // Copied first, because erasing the entry would leave the iterator invalid.
    FileFault fault = *it;
    if (fault.once) faults.erase(it);
    return fault;
  }
  return std::nullopt;
}

OpenResult MemoryFileSystem::Open(std::string_view name, FileAccess access) {
  const std::string path = Normalise(name);
  log.push_back("open " + path + " " + AccessName(access));
  OpenResult result;
  if (auto fault = TakeFault(FileOperation::kOpen, path, access)) {
    result.error = fault->error;
    return result;
  }
  const std::string parent = ParentOf(path);
  if (Refused(path)) {
    result.error = FileError::kAccessDenied;
    return result;
  }
  if (!parent.empty() && directories.count(parent) == 0) {
    result.error = FileError::kPathNotFound;
    return result;
  }
  if (files.count(path) == 0 || danglingLinks.count(path)) {
    // A path that names a directory is refused, not reported as missing.
    result.error = directories.count(path) ? FileError::kAccessDenied : FileError::kFileNotFound;
    return result;
  }
  if (access != FileAccess::kRead && readOnly.count(path)) {
    result.error = FileError::kAccessDenied;
    return result;
  }
  // Counted only after the checks above have passed, so a failed open changes neither number.
  ++openFiles;
  ++opened;
  result.file = std::make_unique<MemoryFile>(*this, path, access);
  return result;
}

FileError MemoryFileSystem::Create(std::string_view name) {
  const std::string path = Normalise(name);
  log.push_back("create " + path);
  if (auto fault = TakeFault(FileOperation::kCreate, path)) return fault->error;
  if (Refused(path)) return FileError::kAccessDenied;
  const std::string parent = ParentOf(path);
  if (!parent.empty() && directories.count(parent) == 0) return FileError::kPathNotFound;
  if (danglingLinks.count(path)) return FileError::kNone;
  // Only a new name is refused here; creating a file that exists in such a directory succeeds.
  if (files.count(path) == 0 && readOnlyDirectories.count(parent)) return FileError::kAccessDenied;
  // An existing entry keeps its bytes, since emplace does nothing when the key is present.
  files.emplace(path, std::vector<std::uint8_t>{});
  return FileError::kNone;
}

PathProbe MemoryFileSystem::Probe(std::string_view name) {
  const std::string path = Normalise(name);
  log.push_back("probe " + path);
  PathProbe probe;
  probe.hostPath = path;
  // Filled in before the parent check, so twins are reported even when the directory is missing.
  if (const auto twins = caseTwins.find(path); twins != caseTwins.end()) {
    probe.caseTwins = twins->second;
  }
  probe.driveLetterUnknown =
      !knowsDrives && name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  const std::string parent = ParentOf(path);
  if (!parent.empty() && directories.count(parent) == 0) {
    probe.readWrite = FileError::kPathNotFound;
    probe.create = FileError::kPathNotFound;
    return probe;
  }
  if (danglingLinks.count(path)) {
    probe.readWrite = FileError::kFileNotFound;
    probe.afterCreate = FileError::kFileNotFound;
  } else if (files.count(path) == 0) {
    probe.readWrite = directories.count(path) ? FileError::kAccessDenied : FileError::kFileNotFound;
  } else if (readOnly.count(path)) {
    probe.readWrite = FileError::kAccessDenied;
  }
  if (readOnlyDirectories.count(parent)) probe.create = FileError::kAccessDenied;
  if (const auto met = links.find(path); met != links.end()) probe.links = met->second;
  // Comes last so that a refused link overrides the results set above.
  if (Refused(path)) {
    probe.readWrite = FileError::kAccessDenied;
    probe.create = FileError::kAccessDenied;
  }
  return probe;
}

// Expects a normalised path, as the keys are compared exactly. One refused link among several is
// enough.
bool MemoryFileSystem::Refused(const std::string& path) const {
  const auto met = links.find(path);
  if (met == links.end()) return false;
  for (const PathProbe::Link& link : met->second) {
    if (link.refused) return true;
  }
  return false;
}

}  // namespace nodebell::testing
