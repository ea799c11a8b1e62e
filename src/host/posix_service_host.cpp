#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/posix_host.h"

namespace nodebell {
namespace {

constexpr const char* kRecordName = "last-read";
// More than any record holds (a path and a line of numbers): a larger file
// under the record's name is no record of this program.
constexpr std::size_t kRecordLimit = 8192;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

PosixServiceHost::PosixServiceHost()
    : triggerPath_(Environment("TRIGGER_PATH")),
      // systemd lists several runtime directories separated by colons;
      // the service has one.
      recordDirectory_(Environment("RUNTIME_DIRECTORY")) {
  recordDirectory_.resize(std::min(recordDirectory_.size(), recordDirectory_.find(':')));
}

FileStamp PosixServiceHost::Stamp(std::string_view path) {
  struct stat info {};
  FileStamp stamp;
  if (stat(std::string(path).c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = Nanoseconds(info.st_mtim);
  stamp.changed = Nanoseconds(info.st_ctim);
  return stamp;
}

void PosixServiceHost::Sleep(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::string PosixServiceHost::ReadRecord() {
  if (recordDirectory_.empty()) return {};
  const std::string path = recordDirectory_ + "/" + kRecordName;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[1024];
    for (;;) {
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
      if (text.size() > kRecordLimit) {
        text.clear();
        break;
      }
    }
  }
  close(fd);
  return text;
}

bool PosixServiceHost::WriteRecord(std::string_view text) {
  if (recordDirectory_.empty()) return false;
  const std::string path = recordDirectory_ + "/" + kRecordName;
  std::string temporary = recordDirectory_ + "/." + kRecordName + ".XXXXXX";
  // mkstemp creates the file with O_EXCL: a name that exists, a symbolic
  // link included, is never opened, and another name is tried.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, text);
  written = close(fd) == 0 && written;
  // The rename replaces the name itself: a symbolic link planted there is
  // replaced, never followed.
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace nodebell
