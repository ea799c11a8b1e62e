#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "host/posix_host.h"

namespace nodebell {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `directory` that equals `component` without regard to case,
// the first in byte order; empty when there is none.
std::string FindIgnoringCase(const std::string& directory, std::string_view component) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (EqualIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
  }
  closedir(dir);
  return best;
}

// Every entry of `directory` that equals `component` without regard to case,
// in byte order.
std::vector<std::string> EntriesIgnoringCase(const std::string& directory,
                                             std::string_view component) {
  std::vector<std::string> entries;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir)) {
    if (EqualIgnoringCase(entry->d_name, component)) entries.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool StartsWithDriveLetter(std::string_view name) {
  return name.size() >= 2 &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
         name[1] == ':';
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FileError ErrnoToFileError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return IsDirectory(ParentOf(path)) ? FileError::kFileNotFound : FileError::kPathNotFound;
    case ENOTDIR:
      return FileError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:  // a socket, or a FIFO opened for writing that has no reader
      return FileError::kAccessDenied;
    case EAGAIN:
    case ETXTBSY:
      return FileError::kSharingViolation;
    case EMFILE:
    case ENFILE:
      return FileError::kNoFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit (ulimit -f, LimitFSIZE=)
      return FileError::kDiskFull;
    default:
      return FileError::kOther;
  }
}

// ---- Links in a run with the rights to override file permissions ---------

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~Descriptor() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The components of a path, without empty ones and ".".
std::deque<std::string> ComponentsOf(std::string_view path) {
  std::deque<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = end + 1;
  }
  return components;
}

// The way to a path taken component by component, each directory held open
// (O_PATH) before the next is looked at, and each symbolic link read from a
// descriptor of the link itself: nothing can be swapped in between the look
// and the step. The last component is left to the caller to open from
// `directory` with O_NOFOLLOW, so that a link put there meanwhile fails.
struct LinkWalk {
  Descriptor directory;  // holds `last`
  std::string last;      // no link (or a link, when the last one is not followed)
  int error = 0;         // a step failed with this errno; `directory` is then closed
  bool refused = false;  // a link that root does not own, in a run that refuses them
  std::vector<PathProbe::Link> links;
};

constexpr int kMaxLinks = 40;  // as the kernel's own limit (ELOOP)

// `refuse`: stop at a link that root does not own. `followLast`: follow a
// link that is the last component too (an open does, a create does not).
LinkWalk WalkLinks(std::string_view path, bool refuse, bool followLast) {
  LinkWalk walk;
  const bool absolute = !path.empty() && path.front() == '/';
  walk.directory.Reset(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string shown = absolute ? "/" : "";
  std::deque<std::string> rest = ComponentsOf(path);
  int followed = 0;
  const auto fail = [&walk](int error) {
    walk.error = error;
    walk.directory.Reset(-1);
  };
  if (walk.directory.Get() < 0) {
    fail(errno);
    return walk;
  }
  if (rest.empty()) rest.emplace_back(".");
  while (!rest.empty()) {
    const std::string component = std::move(rest.front());
    rest.pop_front();
    const bool isLast = rest.empty();
    struct stat info {};
    if (fstatat(walk.directory.Get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && isLast) {
        walk.last = component;
        return walk;
      }
      fail(errno);
      return walk;
    }
    if (S_ISLNK(info.st_mode)) {
      const Descriptor link(
          openat(walk.directory.Get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat owned {};
      char target[PATH_MAX];
      ssize_t length = -1;
      if (link.Get() >= 0 && fstat(link.Get(), &owned) == 0 && S_ISLNK(owned.st_mode)) {
        length = readlinkat(link.Get(), "", target, sizeof target);
      }
      if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
        fail(length < 0 ? errno : ENAMETOOLONG);
        return walk;
      }
      PathProbe::Link met;
      met.path = shown + component;
      met.target.assign(target, static_cast<std::size_t>(length));
      met.owner = owned.st_uid;
      met.refused = refuse && owned.st_uid != 0;
      walk.links.push_back(met);
      if (met.refused) {
        walk.refused = true;
        walk.directory.Reset(-1);
        return walk;
      }
      if (isLast && !followLast) {
        walk.last = component;
        return walk;
      }
      if (++followed > kMaxLinks) {
        fail(ELOOP);
        return walk;
      }
      std::deque<std::string> via = ComponentsOf(met.target);
      rest.insert(rest.begin(), via.begin(), via.end());
      if (!met.target.empty() && met.target.front() == '/') {
        walk.directory.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        shown = "/";
        if (walk.directory.Get() < 0) {
          fail(errno);
          return walk;
        }
      }
      if (rest.empty()) rest.emplace_back(".");
      continue;
    }
    if (isLast) {
      walk.last = component;
      return walk;
    }
    const int next = openat(walk.directory.Get(), component.c_str(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      fail(errno);
      return walk;
    }
    walk.directory.Reset(next);
    shown += component + "/";
  }
  return walk;
}

// Where a link leads in the end, and whether that is outside `folder` (a
// path without links, as realpath gives it).
void Destination(PathProbe::Link& link, const std::string& folder) {
  std::string leadsTo;
  if (char* real = realpath(link.path.c_str(), nullptr)) {
    leadsTo = real;
    std::free(real);
  } else if (!link.target.empty() && link.target.front() == '/') {
    leadsTo = link.target;
  } else {
    const std::size_t slash = link.path.find_last_of('/');
    leadsTo =
        (slash == std::string::npos ? std::string() : link.path.substr(0, slash + 1)) + link.target;
    if (char* real = realpath(leadsTo.substr(0, leadsTo.find_last_of('/') + 1).c_str(), nullptr)) {
      leadsTo = std::string(real) + leadsTo.substr(leadsTo.find_last_of('/'));
      std::free(real);
    }
  }
  link.leadsTo = leadsTo;
  const bool inside = !folder.empty() &&
                      (leadsTo == folder || leadsTo.rfind(folder + "/", 0) == 0 || folder == "/");
  link.leavesFolder = !folder.empty() && !inside;
}

class PosixFile : public HostFile {
 public:
  // `size` is the size of a regular file as it was opened, or 0 when there
  // is none to go by.
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // A read that gives fewer bytes than asked and reaches the size the file
  // had when it was opened has met the end: the read after it would give
  // nothing, and is saved. A file that has grown since reads on.
  IoResult Read(std::span<std::uint8_t> buffer) override {
    for (;;) {
      const ssize_t got = read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        const auto count = static_cast<std::size_t>(got);
        offset_ += count;
        return IoResult{count, FileError::kNone,
                        count != 0 && count < buffer.size() && size_ != 0 && offset_ >= size_};
      }
      if (errno != EINTR) return Failure();
    }
  }

  IoResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + done));
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        return Failure(done);
      }
      done += static_cast<std::size_t>(got);
    }
    return IoResult{done, FileError::kNone};
  }

  IoResult WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
      if (put == 0) break;
      if (put < 0) {
        if (errno == EINTR) continue;
        return Failure(done);
      }
      done += static_cast<std::size_t>(put);
    }
    return IoResult{done, FileError::kNone};
  }

  FileError Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) == 0 || errno == EINTR) return FileError::kNone;
    return ErrnoToFileError(errno, {});
  }

 private:
  IoResult Failure(std::size_t done = 0) const {
    // A descriptor opened without the access asked for is refused access.
    const FileError error = errno == EBADF ? FileError::kAccessDenied : ErrnoToFileError(errno, {});
    return IoResult{done, error};
  }

  int fd_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;  // of the sequential reads
};

// The lookup of ResolveHostPath; with `twins`, also the choices it had
// between entries that differ only in letter case.
std::string Resolve(std::string_view name, std::vector<PathProbe::CaseTwins>* twins) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string resolved;
  std::size_t start = 0;
  while (start < path.size() && path[start] == '/') resolved.push_back(path[start++]);
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    std::string chosen = component;
    const bool named = !component.empty() && component != "." && component != "..";
    const bool asNamed = named && Exists(resolved + component);
    if (named && !asNamed) {
      if (std::string match = FindIgnoringCase(resolved, component); !match.empty()) {
        chosen = std::move(match);
      }
    }
    if (named && twins != nullptr) {
      const std::vector<std::string> entries = EntriesIgnoringCase(resolved, component);
      if (entries.size() > 1) {
        PathProbe::CaseTwins choice;
        choice.taken = resolved + chosen;
        choice.asNamed = asNamed;
        for (const std::string& entry : entries) {
          if (entry != chosen) choice.others.push_back(resolved + entry);
        }
        twins->push_back(std::move(choice));
      }
    }
    resolved += chosen;
    if (end < path.size()) resolved.push_back('/');
    start = end + 1;
  }
  return resolved;
}

}  // namespace

std::string ResolveHostPath(std::string_view name) { return Resolve(name, nullptr); }

PosixFileSystem::PosixFileSystem() : PosixFileSystem(OverridesPermissions()) {}

OpenResult PosixFileSystem::Open(std::string_view name, FileAccess access) {
  const int mode = access == FileAccess::kRead    ? O_RDONLY
                   : access == FileAccess::kWrite ? O_WRONLY
                                                  : O_RDWR;
  // O_NONBLOCK keeps a FIFO or a device from waiting for its other end or
  // its carrier: it opens at once for reading (a FIFO fails with ENXIO for
  // writing), and the check below refuses it. A regular file is not
  // affected by it.
  const int flags = mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const auto openPath = [flags](const std::string& path) { return open(path.c_str(), flags); };
  // The name as written is tried first: when it opens, every component
  // exists in exactly that spelling, and the lookup would choose the same
  // path. Only a name that does not is looked up component by component.
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  int fd = -1;
  int error = 0;
  if (refusesForeignLinks_) {
    // The path the lookup resolves, taken step by step.
    path = ResolveHostPath(name);
    LinkWalk walk = WalkLinks(path, true, true);
    if (walk.refused) {
      OpenResult failed;
      failed.error = FileError::kAccessDenied;
      return failed;
    }
    fd = walk.error != 0 ? -1 : openat(walk.directory.Get(), walk.last.c_str(), flags | O_NOFOLLOW);
    error = walk.error != 0 ? walk.error : errno;
    // A link put in the last place since the walk looked.
    if (fd < 0 && error == ELOOP) error = EACCES;
  } else {
    fd = openPath(path);
    error = errno;
  }
  if (fd < 0 && !refusesForeignLinks_ && (error == ENOENT || error == ENOTDIR)) {
    if (std::string resolved = ResolveHostPath(name); resolved != path) {
      path = std::move(resolved);
      fd = openPath(path);
      error = errno;
    }
  }
  if (fd < 0) {
    OpenResult failed;
    failed.error = ErrnoToFileError(error, path);
    return failed;
  }
  // Only a regular file is a file to read or write: a directory is none, and
  // a FIFO, a socket or a device (/dev/zero, a terminal) may give bytes
  // without end or wait for them for ever.
  struct stat info{};
  const bool known = fstat(fd, &info) == 0;
  if (known && !S_ISREG(info.st_mode)) {
    close(fd);
    OpenResult failed;
    failed.error = FileError::kAccessDenied;
    return failed;
  }
  const bool sized = known && info.st_size > 0;
  OpenResult opened;
  opened.file =
      std::make_unique<PosixFile>(fd, sized ? static_cast<std::uint64_t>(info.st_size) : 0);
  return opened;
}

// Asks with the effective ids, as open does: root may write a file of mode
// 0444, but nobody may write on a read-only file system.
PathProbe PosixFileSystem::Probe(std::string_view name) {
  PathProbe probe;
  probe.hostPath = Resolve(name, &probe.caseTwins);
  probe.driveLetterUnknown = StartsWithDriveLetter(name);
  const std::string& path = probe.hostPath;
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) {
    probe.readWrite = ErrnoToFileError(errno, path);
    // A link to nothing: the create finds the link and leaves it, and the
    // open after it follows the link to nothing again.
    if (probe.readWrite == FileError::kFileNotFound && Exists(path)) {
      probe.afterCreate = FileError::kFileNotFound;
    }
  } else if (!S_ISREG(info.st_mode)) {
    probe.readWrite = FileError::kAccessDenied;  // a directory, a FIFO, a socket, a device
  } else if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    probe.readWrite = ErrnoToFileError(errno, path);
  } else if (IsAppendOnly(path)) {
    // The access check passes, but an open for writing anywhere but at the
    // end is refused (EPERM).
    probe.readWrite = FileError::kAccessDenied;
  }
  const std::string parent = ParentOf(path);
  if (!IsDirectory(parent)) {
    probe.create = FileError::kPathNotFound;
  } else if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    probe.create = ErrnoToFileError(errno, parent);
  }
  // Every link on the way, followed whoever owns it, and those this run
  // refuses marked: then the open and the create are refused too.
  LinkWalk walk = WalkLinks(path, false, true);
  std::string folder;
  if (char* real = realpath(".", nullptr)) {
    folder = real;
    std::free(real);
  }
  for (PathProbe::Link& link : walk.links) {
    link.refused = refusesForeignLinks_ && link.owner != 0;
    Destination(link, folder);
    if (link.refused) {
      probe.readWrite = FileError::kAccessDenied;
      probe.create = FileError::kAccessDenied;
      probe.afterCreate = FileError::kNone;
    }
  }
  probe.links = std::move(walk.links);
  return probe;
}

FileError PosixFileSystem::Create(std::string_view name) {
  const std::string path = ResolveHostPath(name);
  constexpr int kFlags = O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY;
  int fd = -1;
  if (refusesForeignLinks_) {
    // The name's own last component is not followed: a link there, root's,
    // counts as a file made meanwhile, as O_EXCL finds it.
    LinkWalk walk = WalkLinks(path, true, false);
    if (walk.refused) return FileError::kAccessDenied;
    if (walk.error != 0) return ErrnoToFileError(walk.error, path);
    fd = openat(walk.directory.Get(), walk.last.c_str(), kFlags, 0666);
  } else {
    fd = open(path.c_str(), kFlags, 0666);
  }
  if (fd < 0) {
    if (errno == EEXIST) return FileError::kNone;  // made meanwhile: open it as it is
    if (errno == ENOSPC || errno == EDQUOT || errno == EMLINK) return FileError::kDirectoryFull;
    return ErrnoToFileError(errno, path);
  }
  close(fd);
  return FileError::kNone;
}

}  // namespace nodebell
