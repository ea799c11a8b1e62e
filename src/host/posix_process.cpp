#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/posix_host.h"

namespace nodebell {

ClockReading PosixClock::Read() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  reading.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return reading;
}

PosixProcess::PosixProcess(int argc, char** argv) {
  // No signal ends a run because of where its output goes or how large a
  // file may grow: a write to a pipe nobody reads fails with EPIPE, one past
  // the file-size limit with EFBIG, and the run handles the failed write.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) argumentText_.push_back(' ');
    argumentText_ += argv[i];
    arguments_.emplace_back(argv[i]);
  }
}

// Nothing to test on this host: report a version that passes.
OsVersion PosixProcess::Version() const { return OsVersion{5, 0}; }

bool PosixProcess::StandardInputIsConsole() const { return isatty(STDIN_FILENO) == 1; }
bool PosixProcess::StandardOutputIsConsole() const { return isatty(STDOUT_FILENO) == 1; }

void PosixProcess::WriteStandardOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }
void PosixProcess::WriteStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

void PosixProcess::Pause() {
  timespec pause{0, 100 * 1000 * 1000};
  while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
  }
}

// Raw mode for one key: no echo, no line editing, no signal keys, so Ctrl-C
// is a key like any other. Setting the mode with TCSAFLUSH discards whatever
// was typed before; the saved mode is restored after the key.
void PosixProcess::WaitForKey() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_oflag = saved.c_oflag;  // output stays as the screen was drawn
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return;
  unsigned char key = 0;
  while (read(STDIN_FILENO, &key, 1) == -1 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
}

}  // namespace nodebell
