/*
 * Runs a program in a forked child, either on a new pseudo-terminal or with no terminal at all,
 * and gathers its output, its ending and the state of its screen. Both run functions prepare an
 * ExecImage, fork, let ExecChild set up and exec the program, and leave the parent in Supervise,
 * which drains the streams, reaps the child and enforces the deadline. The terminal run passes
 * Supervise a callback that watches the terminal mode and the output to decide when to send keys
 * or a signal. Its collected bytes are then replayed through libvterm, whose cells, cursor and pen
 * the tests query. The functions at the end instead judge the raw bytes, without a terminal
 * emulator.
 */
#include "terminal_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fakes/code_page_437_chart.h"

#ifndef NODEBELL_BINARY
#error "NODEBELL_BINARY must name the nodebell binary under test"
#endif
#ifndef NODEBELL_CLOCKED_BINARY
// With no separate binary named, frozen-clock runs execute the ordinary one.
#define NODEBELL_CLOCKED_BINARY NODEBELL_BINARY
#endif
#ifndef NODEBELL_LIBFAKETIME
#define NODEBELL_LIBFAKETIME ""
#endif

namespace nodebell::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno at the moment it is called, so it has to follow the failed call directly, with
// nothing between that could change errno.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// ---- Environment -----------------------------------------------------------

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Each name ends up in the list once: a later entry overwrites an earlier one in its place. With
// "TZ=CET" in the options, the base "TZ=UTC" becomes "TZ=CET", and a second TZ entry would replace
// that again.
std::vector<std::string> BuildEnvironment(const RunOptions& options) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=C", "TERM=xterm"};
  for (const std::string& entry : options.environment) {
    const std::string name = NameOf(entry);
    bool replaced = false;
    for (std::string& existing : environment) {
      if (NameOf(existing) == name) {
        existing = entry;
        replaced = true;
      }
    }
    if (!replaced) environment.push_back(entry);
  }
  return environment;
}

// The temporary directory of the tests: TMPDIR, or /tmp.
std::string TemporaryBase() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; taken as it is, it would put the test directories directly
  // under the root directory.
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// A program that a test runs as another user must be one that user can
// reach, and the build tree may lie where only its owner may enter (a clone
// under /root): such a run executes a copy of it, made once a process in a
// directory of its own under the temporary one, which every user may
// search, and removed when the process ends.
class ReachableCopies {
 public:
  // Keyed by the program's path, so later calls return the first copy, even if the program at that
  // path has changed since.
  const std::string& Of(const std::string& program) {
    auto found = copies_.find(program);
    if (found != copies_.end()) return found->second.path;
    Copy copy;
    copy.directory = std::make_unique<TempDir>();
    // mkdtemp creates the directory with mode 0700, which another user could not pass through to
    // reach the copy.
    if (chmod(copy.directory->Path().c_str(), 0755) != 0) Fail("chmod");
    const std::filesystem::path path =
        copy.directory->Path() / std::filesystem::path(program).filename();
    std::filesystem::copy_file(program, path);
    // The mode is set outright, because copy_file carries over the source's permissions, and those
    // may shut other users out.
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    copy.path = path.string();
    // A reference into a std::map element stays valid when more elements are added, so callers may
    // keep it across later calls.
    return copies_.emplace(program, std::move(copy)).first->second.path;
  }

 private:
  struct Copy {
    std::unique_ptr<TempDir> directory;
    std::string path;
  };
  std::map<std::string, Copy> copies_;
};

std::string ProgramToRun(const RunOptions& options) {
  const std::string program = options.program.empty() ? NodebellPath() : options.program;
  // A negative user means the test's own identity, which needs no copy.
  if (options.user < 0) return program;
  // Being static, the copies last until the process exits normally, when their TempDirs are
  // removed. A child that fails before exec leaves through _exit, which skips static destructors
  // and so does not delete them under the parent.
  static ReachableCopies copies;
  return copies.Of(program);
}

// argv and envp as execve wants them; the strings outlive the child's exec.
struct ExecImage {
  std::string path;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  // These pointers lead into the strings of `arguments` and `environment`. Changing those vectors
  // afterwards, or copying the whole object, would leave argv and envp pointing at the wrong
  // storage.
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string workingDirectory;

  explicit ExecImage(const RunOptions& options)
      : path(ProgramToRun(options)),
        environment(BuildEnvironment(options)),
        workingDirectory(options.workingDirectory.string()) {
    arguments.push_back(path);
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    // The pointers are taken once the list is complete: a push_back that reallocates would move
    // the short strings, whose characters lie inside the string object.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// In the child, after fork: only async-signal-safe calls from here on. An
// ignored signal stays ignored across exec, so every signal the program may
// meet is set back to its default action first.
[[noreturn]] void ExecChild(const ExecImage& image, const RunOptions& options, int in, int out,
                            int err) {
  // Each setup step that fails ends the child with a code of its own: 122 for the identity, 123
  // for a resource limit, 124 for the session, 125 for the descriptors, 126 for the working
  // directory and 127 for the exec. The parent sees it as an ordinary exit status, so a program
  // that returns one of these itself looks the same.
  for (const int number : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM})
    signal(number, SIG_DFL);
  // The blocked-signal mask also survives fork and exec, so the test process's mask has to be
  // cleared here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Comes after the reset above, so that a signal named in both lists ends up ignored.
  for (const int number : options.ignoredSignals) signal(number, SIG_IGN);
  if (options.signalAtKeyWait != 0) {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) _exit(123);
  }
  // A limit of 0 is a real limit that forbids any file growth; a negative value leaves the
  // inherited one. Passing it raises SIGXFSZ, which ends the program unless ignoredSignals names
  // it, in which case the write fails with EFBIG.
  if (options.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
  }
  // dup2 clears close-on-exec on the new descriptor, so 0, 1 and 2 survive the exec while the pipe
  // and terminal descriptors they come from are closed by it.
  if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
    _exit(125);
  // Has to follow the dup2 calls, which would open the descriptor again.
  if (options.closedDescriptor >= 0) close(options.closedDescriptor);
  if (options.user >= 0) {
    const auto id = static_cast<uid_t>(options.user);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 || setuid(id) != 0)
      _exit(122);
  }
  // Runs under the new identity, so the directory must be one that `user` can enter.
  if (!image.workingDirectory.empty() && chdir(image.workingDirectory.c_str()) != 0) _exit(126);
  execve(image.path.c_str(), image.argv.data(), image.envp.data());
  _exit(127);
}

// ---- Pipes and descriptors -------------------------------------------------

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps the program from inheriting the other ends. If it held the writing end
    // of its own standard input, it would never read end of file there.
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
    read = fds[0];
    write = fds[1];
  }
};

// Resetting to -1 makes a second call on the same variable harmless; several paths below rely on
// that, since a stream may already have been closed.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The flag belongs to the open file description, not to the descriptor. Setting it on a duplicate
// of the terminal master therefore makes the master itself non-blocking too.
void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Reads what is there; returns false once the descriptor is at its end (EOF,
// or EIO on a pseudo-terminal master whose slave side is closed).
bool ReadAvailable(int fd, std::string& into) {
  // Expects a non-blocking descriptor; on a blocking one the loop would wait in read after the
  // last available byte instead of returning.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;
  }
}

// Continues after partial writes. EAGAIN can occur on the terminal master once Supervise has made
// it non-blocking. Any other error, such as EPIPE from a child that stopped reading, drops the
// remaining bytes without a report.
void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One watched output stream of the child.
struct Stream {
  int fd = -1;
  // Points into the caller's result object, which must stay in place until Supervise returns.
  std::string* sink = nullptr;
  bool open() const { return fd >= 0; }
};

struct Ending {
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
};

// An exit with status 3 gives exitStatus 3 and signal 0; an end by SIGTERM gives exitStatus -1 and
// signal 15.
Ending Decode(int status) {
  Ending ending;
  if (WIFEXITED(status)) ending.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

// Collects the streams until the child has ended and they are drained, or the
// deadline passes (then the child is killed). `onTick` runs on every turn
// with whether the child has ended yet.
template <typename OnTick>
Ending Supervise(pid_t pid, std::vector<Stream> streams, std::chrono::milliseconds timeout,
                 OnTick onTick) {
  // Supervise owns the descriptors it is given and has closed them all by the time it returns.
  for (Stream& s : streams) SetNonBlocking(s.fd);
  const auto deadline = Clock::now() + timeout;
  bool ended = false;
  int status = 0;
  Ending ending;
  for (;;) {
    std::vector<pollfd> fds;
    for (const Stream& s : streams)
      if (s.open()) fds.push_back(pollfd{s.fd, POLLIN, 0});
    // The 5 ms cap keeps the loop turning while the child is silent, so that its end, the
    // callback's timers and the deadline are still noticed.
    if (!fds.empty()) poll(fds.data(), fds.size(), 5);
    for (Stream& s : streams)
      if (s.open() && !ReadAvailable(s.fd, *s.sink)) CloseFd(s.fd);
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      ending = Decode(status);
    }
    // Comes after the reading, so the callback sees all output collected this turn. It also runs
    // on the turn in which the end is noticed, with true.
    onTick(ended);
    if (ended) {
      // The child is gone: what it wrote is in the buffers. A stream still
      // held open by someone else reads EAGAIN and is left at that.
      for (Stream& s : streams) {
        // Picks up bytes written between this turn's read and the child's end.
        if (s.open()) ReadAvailable(s.fd, *s.sink);
        CloseFd(s.fd);
      }
      return ending;
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait reaps the child and leaves no zombie.
      waitpid(pid, &status, 0);
      for (Stream& s : streams) {
        if (s.open()) ReadAvailable(s.fd, *s.sink);
        CloseFd(s.fd);
      }
      ending = Decode(status);
      // Overrides the decoded status: a child that exited by itself just before the kill still
      // reports -1 along with timedOut.
      ending.exitStatus = -1;
      ending.timedOut = true;
      return ending;
    }
    // With every stream closed, poll was skipped, and without this sleep the loop would spin until
    // the child ends.
    if (fds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Line editing, echo and signal keys: the local flags that must match their start values for the
// mode to count as restored.
constexpr tcflag_t kCookedFlags = ICANON | ECHO | ISIG;

// Searched for in the raw output, so it has to match the program's text exactly and arrive with no
// escape sequence inside it.
constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

// Whether the child is blocked in a read of its standard input, as
// /proc/PID/syscall shows it ("<number> <first argument> ...", or "running");
// nullopt where the kernel does not show it.
std::optional<bool> ReadsStandardInput(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string firstArgument;
  // The file could not be opened or read, which says nothing about what the child is doing.
  if (!(file >> number)) return std::nullopt;
  file >> firstArgument;
  // The kernel prints arguments in hexadecimal, so descriptor 0 shows as "0x0". On x86-64, where
  // read is call 0, a line starting "0 0x0" gives true; "running" has no argument and gives false.
  return number == std::to_string(SYS_read) && firstArgument == "0x0";
}

// Where the kernel does not show the system call, the key wait is taken as
// begun this long after raw mode was first seen: past the program's pause.
constexpr std::chrono::milliseconds kAssumedPause{300};

// ---- UTF-8 -----------------------------------------------------------------

using testing::AppendUtf8;

// IBM colour order and ANSI colour order are the same permutation both ways.
constexpr std::array<int, 8> kAnsiToIbm = {0, 4, 2, 6, 1, 5, 3, 7};

// Printable ASCII passes through and every other byte becomes a hexadecimal escape, so ESC shows
// as \x1B. The loop variable is unsigned so that bytes from 0x80 up do not turn negative in the
// formatting.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string NodebellPath() { return NODEBELL_BINARY; }
std::string ClockedNodebellPath() { return NODEBELL_CLOCKED_BINARY; }
std::string LibFaketimePath() { return NODEBELL_LIBFAKETIME; }

std::vector<std::string> FakeTimeEnvironment(std::string_view localTime) {
  // The monotonic clock is left running so that pauses and timeouts in the child still elapse
  // while the date stands still.
  return {
      "LD_PRELOAD=" + LibFaketimePath(),
      "FAKETIME=" + std::string(localTime),  // no '@' or '+': the clock stands still
      "FAKETIME_NO_CACHE=1",
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
      "DONT_FAKE_MONOTONIC=1",
      // A sanitizer build wants its runtime first in the library list.
      "ASAN_OPTIONS=verify_asan_link_order=0",
  };
}

void FreezeClock(RunOptions& options, std::string_view localTime) {
  // Replaces any program the test has chosen. The entries appended below come last, so they also
  // win over entries of the same name already in the options; set such overrides after this call.
  options.program = ClockedNodebellPath();
  for (std::string& entry : FakeTimeEnvironment(localTime))
    options.environment.push_back(std::move(entry));
}

// ---- TempDir ---------------------------------------------------------------

TempDir::TempDir() {
  std::string pattern = TemporaryBase() + "/nodebell-e2e-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, which is why the string is not const.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error is swallowed because a destructor must not throw, for instance when a test has left
  // an entry that cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::filesystem::path& relative,
                                     std::string_view bytes) const {
  // `relative` must not start with a slash: joining with an absolute path discards path_ and would
  // write outside the directory.
  const std::filesystem::path full = path_ / relative;
  if (full.has_parent_path()) std::filesystem::create_directories(full.parent_path());
  std::ofstream file(full, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + full.string());
  return full;
}

std::string TempDir::Read(const std::filesystem::path& relative) const {
  std::ifstream file(path_ / relative, std::ios::binary);
  std::ostringstream content;
  // A missing or empty file inserts nothing, which sets a failure flag on `content` but leaves its
  // string empty.
  content << file.rdbuf();
  return content.str();
}

bool TempDir::Exists(const std::filesystem::path& relative) const {
  std::error_code ignored;
  // The error_code overload turns a failed lookup, such as a parent that may not be searched, into
  // false instead of an exception.
  return std::filesystem::exists(path_ / relative, ignored);
}

std::filesystem::path TempDir::MakeDirectory(const std::filesystem::path& relative) const {
  const std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full);
  return full;
}

bool GiveTo(const TempDir& dir, uid_t user) {
  bool given = lchown(dir.Path().c_str(), user, user) == 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    // The operator &= always evaluates the call, so one failure does not stop the remaining
    // entries from being changed. The group gets the same number as the user.
    given &= lchown(entry.path().c_str(), user, user) == 0;
  }
  return given;
}

// ---- Running ---------------------------------------------------------------

TerminalRun RunInTerminal(const RunOptions& options) {
  // Built before the fork because it allocates memory and may copy files, neither of which belongs
  // in the child between fork and exec.
  const ExecImage image(options);
  int master = -1;
  int slave = -1;
  winsize size{};
  // The size is given when the terminal is opened, so the program finds it right from its first
  // query.
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
  SetCloseOnExec(master);
  SetCloseOnExec(slave);
  termios initial{};
  // On Linux the master reports the slave's mode. Reading it before the fork ensures that the
  // program has not touched it yet.
  tcgetattr(master, &initial);

  Pipe err;
  Pipe out;
  Pipe in;
  // Closed before the fork so that no process holds a reading end; a write then raises SIGPIPE, or
  // fails with EPIPE where that signal is ignored.
  if (options.standardOutputClosed) CloseFd(out.read);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // A new session whose controlling terminal is the pseudo-terminal.
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
    ExecChild(image, options, options.standardInputIsTerminal ? slave : in.read,
              options.standardOutputIsTerminal ? slave : out.write,
              options.standardErrorIsTerminal ? slave : err.write);
  }
  // The parent must let go of the child's ends. While it held them, the pipes would never reach
  // end of file and the master would never report that the slave side is closed.
  CloseFd(slave);
  CloseFd(err.write);
  CloseFd(out.write);
  CloseFd(in.read);
  CloseFd(in.write);  // standard input as a pipe reads end of file at once
  WriteAllTo(master, options.typeAhead);

  // The master stays open past the child's end so that the terminal mode can
  // be read afterwards; Supervise reads and closes a duplicate of it.
  TerminalRun run;
  run.standardErrorIsTerminal = options.standardErrorIsTerminal;
  // The sinks point into `run`, so it must not be moved or replaced while Supervise is working.
  std::vector<Stream> streams = {{fcntl(master, F_DUPFD_CLOEXEC, 0), &run.output},
                                 {err.read, &run.standardError}};
  if (options.standardOutputIsTerminal || options.standardOutputClosed) {
    CloseFd(out.read);
  } else {
    streams.push_back({out.read, &run.standardOutput});
  }
  // The epoch value of these three time points stands for "not yet".
  Clock::time_point rawModeSeen{};
  Clock::time_point keyWaitSeen{};
  Clock::time_point keysLastSent{};
  // Notes whether the child was still running at the moment of sending, so a test can tell keys
  // the program could have read from keys sent on the final turn.
  const auto send = [&](const std::string& keys, bool ended, bool& sent, bool& running) {
    running = !ended;
    WriteAllTo(master, keys);
    sent = true;
  };
  const Ending ending = Supervise(pid, streams, options.timeout, [&](bool ended) {
    termios mode{};
    // Raw mode counts as seen when line editing and echo are both off. The first sighting is kept
    // for the rest of the run, so a mode restored later does not undo it.
    if (!run.sawKeyWait && !ended && tcgetattr(master, &mode) == 0 &&
        (mode.c_lflag & (ICANON | ECHO)) == 0) {
      run.sawKeyWait = true;
      rawModeSeen = Clock::now();
    }
    if (!options.keysAtPrompt.empty() && !run.keysAtPromptSent &&
        run.output.find(kKeyPrompt) != std::string::npos) {
      send(options.keysAtPrompt, ended, run.keysAtPromptSent, run.runningWhenKeysAtPromptSent);
    }
    // Raw mode alone is not enough, because the program may still be pausing. The wait begins when
    // the child is seen reading standard input or, where that cannot be observed, 300 ms after raw
    // mode was seen. With raw mode seen at 1000 ms and a keyDelay of 200 ms, the keys then go out
    // from about 1500 ms on. A keyRepeat skips this check.
    if (keyWaitSeen == Clock::time_point{} && run.sawKeyWait && !ended &&
        (options.keyRepeat.count() > 0 ||
         ReadsStandardInput(pid).value_or(Clock::now() - rawModeSeen >= kAssumedPause))) {
      keyWaitSeen = Clock::now();
    }
    // The signal goes out on the turn in which the key wait is noticed; keyDelay does not hold it
    // back.
    if (keyWaitSeen != Clock::time_point{} && !run.signalSent && !ended &&
        options.signalAtKeyWait != 0) {
      kill(pid, options.signalAtKeyWait);
      run.signalSent = true;
    }
    if (keyWaitSeen != Clock::time_point{} && !run.keysSent && !options.keys.empty() &&
        Clock::now() - keyWaitSeen >= options.keyDelay) {
      send(options.keys, ended, run.keysSent, run.runningWhenKeysSent);
      keysLastSent = Clock::now();
    }
    // The interval counts from the last sending, so the first repetition comes one keyRepeat after
    // the first keys.
    if (run.keysSent && !ended && options.keyRepeat.count() > 0 &&
        Clock::now() - keysLastSent >= options.keyRepeat) {
      WriteAllTo(master, options.keys);
      keysLastSent = Clock::now();
    }
  });
  run.exitStatus = ending.exitStatus;
  run.signal = ending.signal;
  run.timedOut = ending.timedOut;
  // The program is gone by now; the mode can still be read because the master was kept open.
  termios final{};
  run.terminalModeRestored = tcgetattr(master, &final) == 0 &&
                             (final.c_lflag & kCookedFlags) == (initial.c_lflag & kCookedFlags);
  // Stricter than the check above: a program that leaves output processing switched off passes
  // that one, which looks at three local flags, but fails here.
  run.terminalModeAsAtStart =
      final.c_iflag == initial.c_iflag && final.c_oflag == initial.c_oflag &&
      final.c_cflag == initial.c_cflag && final.c_lflag == initial.c_lflag &&
      std::equal(std::begin(final.c_cc), std::end(final.c_cc), std::begin(initial.c_cc));
  CloseFd(master);

  // The emulator gets the whole output at once after the run, so it shows the final screen and not
  // the ones in between.
  run.screen = std::make_shared<VirtualTerminal>(options.rows, options.columns);
  run.screen->Feed(run.output);
  return run;
}

PlainRun RunWithoutTerminal(const RunOptions& options) {
  const ExecImage image(options);
  Pipe in;
  Pipe out;
  Pipe err;
  // With the reading end closed, out.read is -1, and the stream list below leaves standard output
  // out.
  if (options.standardOutputClosed) CloseFd(out.read);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // A new session and no terminal opened: no controlling terminal at all.
    if (setsid() < 0) _exit(124);
    ExecChild(image, options, in.read, out.write, err.write);
  }
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  // A child may end without reading its input; the write would then raise SIGPIPE and kill the
  // test process. The setting stays in force for that process afterwards, and ExecChild resets it
  // in later children.
  signal(SIGPIPE, SIG_IGN);
  WriteAllTo(in.write, options.keys);
  // Closing the last writing end is what gives the child end of file after the keys.
  CloseFd(in.write);

  PlainRun run;
  std::vector<Stream> streams = {{err.read, &run.standardError}};
  if (out.read >= 0) streams.push_back({out.read, &run.standardOutput});
  const Ending ending = Supervise(pid, streams, options.timeout, [](bool) {});
  run.exitStatus = ending.exitStatus;
  run.signal = ending.signal;
  run.timedOut = ending.timedOut;
  return run;
}

// ---- VirtualTerminal -------------------------------------------------------

struct VirtualTerminal::Impl {
  // Owns the emulator; `screen` and `state` are parts of it and are released with it.
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  // libvterm keeps a pointer to this table instead of copying it, so it has to live as long as the
  // emulator, at a fixed address.
  VTermScreenCallbacks callbacks{};
  bool cursorVisible = true;
  int bells = 0;

  // A colour of libvterm back to the screen's colour numbers: -1 for the
  // default, 0-15 for the 16 palette colours, -2 for anything else.
  int Map(VTermColor colour, bool foreground) const {
    // Defaults are tested first because a default colour also carries a concrete value and could
    // pass for a palette entry.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
      return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      const int index = colour.indexed.idx;
      if (index >= 16) return -2;
      // Bit 3 is the brightness and stays as it is; the lower three bits are permuted. ANSI 9,
      // bright red, becomes 8 | 4 = 12.
      return (index & 8) | kAnsiToIbm[index & 7];
    }
    // A colour given as RGB is compared with the 16 palette entries, and the first equal one
    // supplies the number.
    for (int index = 0; index < 16; ++index) {
      VTermColor palette{};
      vterm_state_get_palette_color(state, index, &palette);
      vterm_state_convert_color_to_rgb(state, &palette);
      if (palette.rgb.red == colour.rgb.red && palette.rgb.green == colour.rgb.green &&
          palette.rgb.blue == colour.rgb.blue)
        return (index & 8) | kAnsiToIbm[index & 7];
    }
    return -2;
  }
};

namespace {

int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* impl = static_cast<VirtualTerminal::Impl*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) impl->cursorVisible = value->boolean != 0;
  return 1;
}

int OnBell(void* user) {
  ++static_cast<VirtualTerminal::Impl*>(user)->bells;
  return 1;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), impl_(std::make_unique<Impl>()) {
  impl_->vt = vterm_new(rows, columns);
  // Has to be on before any input, or multi-byte characters would be taken as separate bytes.
  vterm_set_utf8(impl_->vt, 1);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->state = vterm_obtain_state(impl_->vt);
  impl_->callbacks.settermprop = OnSetTermProp;
  impl_->callbacks.bell = OnBell;
  // Installed before the reset, so that whatever the reset reports about the cursor reaches impl_.
  vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, impl_.get());
  vterm_screen_reset(impl_->screen, 1);
}

// impl_ is destroyed after this body, so the callback table still exists while libvterm shuts
// down.
VirtualTerminal::~VirtualTerminal() { vterm_free(impl_->vt); }

// The parser keeps its state between calls, so a sequence may be split across two feeds.
void VirtualTerminal::Feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

VtCell VirtualTerminal::At(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts rows and columns from 0.
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(impl_->screen, pos, &cell);
  VtCell out;
  // An untouched cell holds 0 and is returned as a blank; of a character with combining marks, the
  // first code point is kept.
  out.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.foreground = impl_->Map(cell.fg, true);
  out.background = impl_->Map(cell.bg, false);
  out.blink = cell.attrs.blink != 0;
  out.bold = cell.attrs.bold != 0;
  return out;
}

std::string VirtualTerminal::Text(int row, int column, int length) const {
  std::string text;
  // Stops at the right edge: on 80 columns, 10 cells from column 78 yield just columns 78 to 80.
  for (int c = column; c < column + length && c <= columns_; ++c)
    AppendUtf8(text, At(row, c).character);
  return text;
}

std::string VirtualTerminal::Text(int row) const { return Text(row, 1, columns_); }

std::string VirtualTerminal::TrimmedText(int row) const {
  std::string text = Text(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found. An empty
// text matches row 1.
int VirtualTerminal::FindRow(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row)
    if (Text(row).find(utf8) != std::string::npos) return row;
  return 0;
}

int VirtualTerminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

bool VirtualTerminal::CursorVisible() const { return impl_->cursorVisible; }
int VirtualTerminal::Bells() const { return impl_->bells; }

// Looks at the pen, not at a cell: it shows whether colours or attributes would leak into whatever
// is written next.
bool VirtualTerminal::PenIsDefault() const {
  VTermValue value{};
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) return false;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BLINK, &value);
  if (value.boolean) return false;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BOLD, &value);
  return !value.boolean;
}

// ---- The presenter's alphabet ----------------------------------------------

namespace {

// True for an empty string as well; the caller handles that case before asking.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool AllowedSgrParameter(std::string_view p) {
  if (p.empty()) return true;  // an empty parameter is 0
  // The three-digit cap keeps atoi within range. Leading zeros pass, so "05" counts as 5.
  if (!AllDigits(p) || p.size() > 3) return false;
  const int n = std::atoi(std::string(p).c_str());
  // Extended colours are refused through their introducers: "38;5;1" fails at 38. Bold, parameter
  // 1, is not allowed either.
  return n == 0 || n == 5 || (n >= 30 && n <= 37) || (n >= 90 && n <= 97) || (n >= 40 && n <= 47);
}

// The length of the escape sequence at the start of `s` (which begins with
// ESC) when it is one of the presenter's; 0 otherwise.
std::size_t PresenterSequenceLength(std::string_view s) {
  if (s.size() < 3 || s[1] != '[') return 0;
  // Compared whole and first, because the '?' would stop the parameter scan below and be taken for
  // the final byte.
  for (std::string_view dectcem : {"\x1B[?25l", "\x1B[?25h"})
    if (s.substr(0, dectcem.size()) == dectcem) return dectcem.size();
  std::size_t end = 2;
  while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
  // The output ends before the final byte, so the sequence is incomplete and counts as foreign.
  if (end >= s.size()) return 0;
  const std::string_view parameters = s.substr(2, end - 2);
  const char final = s[end];
  std::vector<std::string_view> list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = parameters.find(';', start);
    // Without a further semicolon the subtraction gives a huge count, which substr cuts to the
    // rest. Empty parts are kept: "" yields one empty parameter and "5;" yields two.
    list.push_back(parameters.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  bool ok = false;
  if (final == 'H') {
    ok = list.size() <= 2;  // CUP: ESC [ row ; col H
  } else if (final == 'J') {
    ok = parameters == "2";
  } else if (final == 'm') {
    ok = true;
    for (std::string_view p : list) ok = ok && AllowedSgrParameter(p);
  }
  // Adds the final byte to the length: in ESC [ 2 J it stands at index 3, so the result is 4.
  return ok ? end + 1 : 0;
}

// The length of the well-formed UTF-8 character at the start of `s`, and the
// code point; 0 when the bytes are not one.
std::size_t Utf8Length(std::string_view s, char32_t& codePoint) {
  // Expects at least one byte in `s`. The code point is meaningful only when the returned length
  // is not 0.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t length = 0;
  char32_t min = 0;
  // Leads C0 and C1 are left out because they could only begin overlong forms. For C3 A9 the lead
  // gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (b(i) & 0x3F);
  }
  // The minimum rejects overlong forms such as E0 80 80, which decodes to 0, below 0x800. The
  // surrogate range is not valid in UTF-8 either, so ED A0 80 fails as D800.
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string CheckPresenterOutput(std::string_view output) {
  std::size_t i = 0;
  const auto foreign = [&](const char* what) {
    // Shows up to 16 bytes on each side of the offending one, which stands in brackets.
    const std::size_t from = i >= 16 ? i - 16 : 0;
    std::ostringstream message;
    message << what << " at offset " << i << ": \"" << Printable(output.substr(from, i - from))
            << "[" << Printable(output.substr(i, 1)) << "]" << Printable(output.substr(i + 1, 16))
            << "\"";
    return message.str();
  };
  while (i < output.size()) {
    const unsigned char c = static_cast<unsigned char>(output[i]);
    if (c == 0x1B) {
      const std::size_t length = PresenterSequenceLength(output.substr(i));
      if (length == 0) return foreign("foreign escape sequence");
      i += length;
    } else if (c == 0x07) {
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      // Line feeds and carriage returns are refused too, so output that passes moves between rows
      // without them.
      return foreign("raw control byte");
    } else if (c < 0x80) {
      ++i;
    } else {
      char32_t codePoint = 0;
      const std::size_t length = Utf8Length(output.substr(i), codePoint);
      if (length == 0) return foreign("malformed UTF-8");
      // Needs a check of its own: C2 80 to C2 9F are well-formed UTF-8, yet decode to control
      // characters.
      if (codePoint >= 0x80 && codePoint <= 0x9F) return foreign("C1 control character");
      i += length;
    }
  }
  return {};
}

// Takes sequences of any kind, not just the presenter's. After ESC [ it runs to the final byte;
// any other ESC is recorded with the single byte that follows it.
std::vector<std::string> EscapeSequences(std::string_view output) {
  std::vector<std::string> sequences;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1B') continue;
    std::size_t end = i + 1;
    if (end < output.size() && output[end] == '[') {
      // The '[' lies within the final-byte range itself and would end the scan at once if it were
      // not skipped.
      ++end;
      while (end < output.size() && (static_cast<unsigned char>(output[end]) < 0x40 ||
                                     static_cast<unsigned char>(output[end]) > 0x7E))
        ++end;
    }
    // For a sequence cut off by the end of the output, the length reaches past it and substr trims
    // it.
    sequences.emplace_back(output.substr(i, end - i + 1));
    // Leaves i on the last byte taken; the loop's own increment then moves past it.
    i = end;
  }
  return sequences;
}

}  // namespace nodebell::e2e
