#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "host/posix_host.h"

namespace nodebell {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

namespace {

// The two descriptors lead to one terminal: the same device, or both the
// controlling terminal (a descriptor of /dev/tty has a device number of its
// own, not that of the terminal it stands for).
bool SameTerminal(int a, int b) {
  if (isatty(a) != 1 || isatty(b) != 1) return false;
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev) {
    return true;
  }
  const pid_t session = getsid(0);
  return tcgetsid(a) == session && tcgetsid(b) == session;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  const char* type = std::getenv("TERM");
  const bool dumb = type != nullptr && std::string_view(type) == "dumb";
  form_ = dumb ? ScreenForm::kPlainText : ScreenForm::kSequences;
  if (isatty(STDOUT_FILENO) == 1) {
    route_ = ScreenRoute::kStandardOutput;
    fd_ = STDOUT_FILENO;
  } else if (const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); tty >= 0) {
    route_ = ScreenRoute::kControllingTerminal;
    fd_ = tty;
    ownsFd_ = true;
  }
  showsStandardError_ = fd_ >= 0 && SameTerminal(fd_, STDERR_FILENO);
  if (form_ == ScreenForm::kSequences) NoteSequenceScreen(fd_);
}

PosixTerminal::~PosixTerminal() {
  NoteSequenceScreen(-1);
  if (ownsFd_) close(fd_);
}

void PosixTerminal::WriteScreen(std::string_view bytes) {
  if (fd_ >= 0) WriteAll(fd_, bytes);
}

}  // namespace nodebell
