#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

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

namespace {

// What a signal during a key wait puts back before it ends the program. Set
// before the handlers are installed and read by them alone.
termios gKeyWaitMode{};
volatile sig_atomic_t gKeyWaitModeSaved = 0;
volatile sig_atomic_t gSequenceScreen = -1;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

// The end of a screen as the presenter's final frame leaves it.
constexpr char kScreenEnd[] = "\x1B[0m\x1B[?25h";

// Only async-signal-safe calls. The signal, blocked while its handler runs,
// is delivered again at its default action once unblocked.
extern "C" void EndAtSignal(int number) {
  if (gKeyWaitModeSaved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gKeyWaitMode);
  if (const int fd = gSequenceScreen; fd >= 0) {
    const ssize_t ignored = write(fd, kScreenEnd, sizeof kScreenEnd - 1);
    (void)ignored;
  }
  signal(number, SIG_DFL);
  raise(number);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, number);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
}

}  // namespace

void NoteSequenceScreen(int fd) { gSequenceScreen = fd; }

void OpenClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is fd itself when those below are open;
    // moved there otherwise. Where even the null device does not open there
    // is nothing better to do than to run on.
    const int null = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0 || null == fd) continue;
    dup2(null, fd);
    close(null);
  }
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

PosixProcess::~PosixProcess() { EndKeyWait(); }

// Raw mode as cfmakeraw sets it, but with the output flags and the character
// size left as they are: the screen is drawn in this mode too. Flow control
// is off as well, so that Ctrl-S and Ctrl-Q are keys like the others.
void PosixProcess::BeginKeyWait() {
  if (keyWaitSavedMode_) return;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  // The way out by a signal is in place before the mode changes.
  gKeyWaitMode = saved;
  gKeyWaitModeSaved = 1;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction ending {};
    ending.sa_handler = EndAtSignal;
    sigfillset(&ending.sa_mask);
    signalsReplaced_[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &signalsBefore_[i]) == 0 &&
        signalsBefore_[i].sa_handler != SIG_IGN) {
      signalsReplaced_[i] = sigaction(kEndingSignals[i], &ending, nullptr) == 0;
    }
  }
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  keyWaitSavedMode_ = saved;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) EndKeyWait();
}

// The pause comes first, then whatever was typed up to its end is discarded,
// so that only a key pressed after the prompt was seen ends the wait.
void PosixProcess::WaitForKey() {
  timespec pause{0, 100 * 1000 * 1000};
  while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
  }
  if (!keyWaitSavedMode_) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  unsigned char key = 0;
  while (read(STDIN_FILENO, &key, 1) == -1 && errno == EINTR) {
  }
  EndKeyWait();
}

// TCSAFLUSH drops what a key sent after its first byte (the rest of an arrow
// key's sequence), so that it does not reach the shell.
void PosixProcess::EndKeyWait() {
  if (!keyWaitSavedMode_) return;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &*keyWaitSavedMode_);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (signalsReplaced_[i]) sigaction(kEndingSignals[i], &signalsBefore_[i], nullptr);
    signalsReplaced_[i] = false;
  }
  gKeyWaitModeSaved = 0;
  keyWaitSavedMode_.reset();
}

}  // namespace nodebell
