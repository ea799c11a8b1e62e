// End-to-end harness: runs the built nodebell binary for real and reads back
// what it showed.
//
// What it offers, for any test of the binary (tests/e2e/*_test.cpp are picked
// up by a glob and linked with this harness):
//
//   TempDir           a fresh directory under $TMPDIR (or /tmp), unique per
//                     test, removed with everything in it when it goes away;
//                     Write/Read/Exists/MakeDirectory take paths relative to it.
//   RunInTerminal     the binary in a pseudo-terminal of its own (80 x 25 by
//                     default), as the leader of a new session whose
//                     controlling terminal is that pseudo-terminal. The
//                     developer's terminal is never touched. Every byte the
//                     child writes is collected; standard error goes to a pipe
//                     of its own so that a test can hold it to "nothing".
//                     Keys given in RunOptions::keys are sent once the program
//                     waits for a key (it reads standard input, the terminal
//                     in raw mode: no echo, no line editing), after
//                     RunOptions::keyDelay; RunOptions::keysAtPrompt as soon
//                     as the key prompt shows, while the program pauses.
//   RunWithoutTerminal the binary in a new session with no controlling
//                     terminal at all (cron, CI): standard input from a pipe,
//                     standard output and standard error captured.
//   VirtualTerminal   libvterm fed with the bytes: every cell's character
//                     (Unicode), colours mapped back to the screen's own colour
//                     numbers (0-15 foreground, 0-7 background, IBM order),
//                     blink, bold, the cursor and its visibility, the bells.
//   CheckPresenterOutput
//                     holds raw terminal bytes to the presenter's alphabet:
//                     CUP, ED 2, SGR 0/5/30-37/90-97/40-47, DECTCEM ?25l/?25h,
//                     BEL, and well-formed UTF-8 without C0, C1 or DEL.
//   FreezeClock       freezes the child's clock at a local time through
//                     libfaketime (FakeTimeEnvironment), running the
//                     dynamically linked twin of nodebell when nodebell itself
//                     is linked fully statically (preloading cannot reach it).
//
// screen_expectations.h builds the expected status screen cell by cell and
// the DOS text files of a run; run_checks.h holds what every run must pass.
//
// Every wait has a timeout: a child that hangs is killed (by its own process
// id only) and the run reports timedOut, so a test fails instead of hanging.
// The child gets a small fixed environment (PATH, TZ=UTC, LC_ALL=C, TERM),
// not the developer's, plus RunOptions::environment, and starts with every
// signal at its default action and none blocked, whatever the test process
// itself has set.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nodebell::e2e {

inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

// The path of the nodebell binary under test.
std::string NodebellPath();
// The binary whose clock libfaketime can drive: nodebell itself when it is
// linked dynamically, else a dynamically linked twin built from the same
// main and libraries.
std::string ClockedNodebellPath();

// ---- Files ---------------------------------------------------------------

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes `bytes` exactly (binary) to `relative`, creating parent directories.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const;
  // The whole file; empty when it does not exist.
  std::string Read(const std::filesystem::path& relative) const;
  bool Exists(const std::filesystem::path& relative) const;
  std::filesystem::path MakeDirectory(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// The user that a test run as root runs the program as where root's rights
// would hide what it tests (nobody's number).
constexpr uid_t kOtherUser = 65534;

// Gives the directory and everything in it to `user` (a symbolic link
// itself, not what it leads to); false when a change of owner failed.
bool GiveTo(const TempDir& dir, uid_t user);

// ---- Running the binary --------------------------------------------------

struct RunOptions {
  // The binary to run; empty: NodebellPath().
  std::string program;
  // The arguments after the program name, passed as they are (no shell).
  std::vector<std::string> arguments;
  // The child's working directory; empty keeps the test's own.
  std::filesystem::path workingDirectory;
  // "NAME=value" entries added to the base environment (replacing an entry
  // of the same name).
  std::vector<std::string> environment;
  // RunInTerminal: bytes sent once the program waits for a key (it reads
  // standard input with its terminal in raw mode), keyDelay after that was
  // first seen. Empty: none.
  // RunWithoutTerminal: the whole of standard input (then end of file).
  std::string keys;
  std::chrono::milliseconds keyDelay{0};
  // RunInTerminal: bytes typed as soon as the key prompt "Hit any key to
  // return to system" has reached the terminal, during the pause before the
  // program reads the key.
  std::string keysAtPrompt;
  // RunInTerminal: when set, the keys are sent keyDelay after raw mode was
  // first seen, without waiting to see the program read, and again at this
  // interval until the program ends: for a program whose terminal is raw
  // from its start and that reads it through another process (a Windows
  // program under Wine's console), which discards what came before its wait.
  std::chrono::milliseconds keyRepeat{0};
  // RunInTerminal: a signal sent to the program (kill) once it waits for
  // the key, instead of the keys; 0: none. The program then starts with no
  // core-file size, so that SIGQUIT leaves no core file.
  int signalAtKeyWait = 0;
  // Signals the program starts with ignored, as nohup starts it with
  // SIGHUP ignored; every other starts at its default action.
  std::vector<int> ignoredSignals;
  // RunInTerminal: bytes typed at once, as the program starts (keys typed
  // ahead); the terminal's own echo shows them while it is in its start mode.
  std::string typeAhead;
  // The child is killed when it has not ended by then.
  std::chrono::milliseconds timeout{5000};
  int rows = kTerminalRows;
  int columns = kTerminalColumns;
  // RunInTerminal: false connects that stream to a pipe instead of the
  // pseudo-terminal (standard input then reads end of file at once). The
  // pseudo-terminal stays the controlling terminal either way.
  bool standardInputIsTerminal = true;
  bool standardOutputIsTerminal = true;
  // Standard output is a pipe whose reading end is closed before the
  // program starts (a log reader that went away), so that every write to
  // it fails. RunInTerminal: with standardOutputIsTerminal false.
  bool standardOutputClosed = false;
  // A standard descriptor (0, 1 or 2) that the child starts with closed, as
  // `nodebell node1.cfg >&-` starts it; negative: all three open.
  int closedDescriptor = -1;
  // A test run as root: the user id (and group id) the child runs as, with
  // no supplementary groups; negative: the test's own.
  long long user = -1;
  // The child's file-size limit in bytes (RLIMIT_FSIZE, as `ulimit -f` or
  // systemd's LimitFSIZE= sets it); negative: none.
  long long fileSizeLimit = -1;
  // RunInTerminal: true connects standard error to the pseudo-terminal too
  // (then TerminalRun::standardError stays empty). Wine draws its console on
  // standard output or standard error, whichever is a terminal.
  bool standardErrorIsTerminal = false;
};

class VirtualTerminal;

struct TerminalRun {
  // The exit status when the child exited; -1 when it was killed or ended
  // by a signal (see signal, timedOut).
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
  // Every byte the child wrote to the pseudo-terminal, in order.
  std::string output;
  // What reached standard error, and standard output when it was a pipe.
  std::string standardError;
  // Standard error was the pseudo-terminal (RunOptions::standardErrorIsTerminal).
  bool standardErrorIsTerminal = false;
  std::string standardOutput;
  // The terminal was seen in raw mode (the key wait of the program).
  bool sawKeyWait = false;
  // The keys were sent, and the child had not ended at that moment.
  bool keysSent = false;
  bool runningWhenKeysSent = false;
  // The same for RunOptions::keysAtPrompt.
  bool keysAtPromptSent = false;
  bool runningWhenKeysAtPromptSent = false;
  // After the child ended, echo and line editing were on again as at start.
  bool terminalModeRestored = false;
  // After the child ended, the terminal's whole mode (input, output,
  // control and local flags, the control characters) was the one at start.
  bool terminalModeAsAtStart = false;
  // RunOptions::signalAtKeyWait was sent, and the child had not ended then.
  bool signalSent = false;
  // `output` fed through libvterm.
  std::shared_ptr<VirtualTerminal> screen;
};

TerminalRun RunInTerminal(const RunOptions& options);

struct PlainRun {
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

PlainRun RunWithoutTerminal(const RunOptions& options);

// The environment entries that freeze the child's clock at `localTime`,
// "YYYY-MM-DD hh:mm:ss" (the child's TZ is UTC unless the test sets one).
// They work on ClockedNodebellPath() only; FreezeClock sets both.
std::vector<std::string> FakeTimeEnvironment(std::string_view localTime);
void FreezeClock(RunOptions& options, std::string_view localTime);
// The libfaketime library found at build time; empty when none was.
std::string LibFaketimePath();

// ---- Reading the screen back ---------------------------------------------

struct VtCell {
  char32_t character = U' ';  // first code point of the cell; an empty cell is a blank
  int foreground = -1;        // 0-15 in the screen's colour numbers; -1 the default
  int background = -1;        // 0-15 likewise (the presenter uses 0-7); -1 the default
  bool blink = false;
  bool bold = false;
};

class VirtualTerminal {
 public:
  explicit VirtualTerminal(int rows = kTerminalRows, int columns = kTerminalColumns);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);

  // Rows and columns count from 1.
  VtCell At(int row, int column) const;
  // The UTF-8 text of `length` cells from (row, column); a blank for each
  // empty cell. Text(row) is the whole row.
  std::string Text(int row, int column, int length) const;
  std::string Text(int row) const;
  // The whole row without its trailing blanks.
  std::string TrimmedText(int row) const;
  // The first row (1-based) whose text holds `utf8`; 0 when none does.
  int FindRow(std::string_view utf8) const;

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const;
  int Bells() const;
  // The pen the next character would be written with: true when colours,
  // blink and bold are all back at the terminal's defaults (SGR 0).
  bool PenIsDefault() const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  struct Impl;

 private:
  int rows_;
  int columns_;
  std::unique_ptr<Impl> impl_;
};

// ---- The presenter's alphabet --------------------------------------------

// Empty when every byte of `output` belongs to one of the presenter's
// sequences (CUP, ED 2, SGR with 0, 5, 30-37, 90-97, 40-47, DECTCEM ?25l and
// ?25h), is a BEL, or is part of a well-formed UTF-8 character that is no C0
// or C1 control and no DEL. Otherwise a description of the first foreign
// byte and where it stands.
std::string CheckPresenterOutput(std::string_view output);

// The terminal sequences of `output` in order (each whole, ESC included).
std::vector<std::string> EscapeSequences(std::string_view output);

}  // namespace nodebell::e2e
