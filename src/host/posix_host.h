// The host layer on a POSIX system (Linux first).
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace nodebell {

class PosixClock : public Clock {
 public:
  ClockReading Read() override;
};

class PosixProcess : public Process {
 public:
  // Also sets SIGPIPE and SIGXFSZ to be ignored, for the whole process.
  PosixProcess(int argc, char** argv);
  std::string ArgumentText() const override { return argumentText_; }
  std::vector<std::string> Arguments() const override { return arguments_; }
  OsVersion Version() const override;
  bool StandardInputIsConsole() const override;
  bool StandardOutputIsConsole() const override;
  bool ExtendedBreak() const override { return extendedBreak_; }
  void SetExtendedBreak(bool on) override { extendedBreak_ = on; }
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  // During a key wait, SIGTERM, SIGHUP, SIGQUIT and SIGINT (as kill sends
  // it: the key wait takes Ctrl-C as a key) first put back the input mode
  // and, on a screen drawn with sequences (NoteSequenceScreen), the colours
  // and the cursor as a normal end leaves them; then the signal ends the
  // program with its default action, so that its status is the usual one.
  // A signal that was ignored when the wait began stays ignored.
  void BeginKeyWait() override;
  void WaitForKey() override;
  // Restores the input mode of a key wait that was begun and never ended.
  ~PosixProcess() override;

 private:
  void EndKeyWait();

  std::string argumentText_;
  std::vector<std::string> arguments_;
  // The terminal mode of standard input before BeginKeyWait, while a key
  // wait is under way.
  std::optional<termios> keyWaitSavedMode_;
  // The actions of the signals that end a key wait, as they were before it.
  std::array<struct sigaction, 4> signalsBefore_{};
  std::array<bool, 4> signalsReplaced_{};
  // No POSIX counterpart: kept as a flag of its own so that saving, switching
  // off and restoring happen on every path.
  bool extendedBreak_ = true;
};

// Decides at construction where the screen goes: standard output when it is
// a terminal, else the controlling terminal, else nowhere; and, from TERM,
// whether that terminal takes the presenter's sequences or only plain text.
// A POSIX terminal is never given cells.
class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  ScreenRoute Route() const override { return route_; }
  ScreenForm Form() const override { return form_; }
  void WriteScreen(std::string_view bytes) override;
  void WriteCells(const CellFrame&) override {}
  bool ShowsStandardError() const override { return showsStandardError_; }

 private:
  ScreenRoute route_ = ScreenRoute::kNone;
  ScreenForm form_ = ScreenForm::kSequences;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool showsStandardError_ = false;
};

// Names as the host gives them, with a backslash counted as a separator and
// a component that does not exist in exactly that spelling looked up without
// regard to ASCII letter case (the first match in byte order wins).
//
// A run with the rights to override file permissions (root, or a process
// with the capability to) reaches no file through a symbolic link that root
// does not own, on any component of the path the lookup resolves: such a
// name is refused as kAccessDenied (see FileSystem).
class PosixFileSystem : public FileSystem {
 public:
  // Refuses those links when the process has those rights.
  PosixFileSystem();
  explicit PosixFileSystem(bool refusesForeignLinks) : refusesForeignLinks_(refusesForeignLinks) {}
  OpenResult Open(std::string_view name, FileAccess access) override;
  FileError Create(std::string_view name) override;
  PathProbe Probe(std::string_view name) override;

 private:
  bool refusesForeignLinks_;
};

// The service's part under systemd: the trigger from TRIGGER_PATH, the
// record as the file last-read in the service's runtime directory
// (RUNTIME_DIRECTORY, its first entry), both read at construction. Without
// a runtime directory no record is kept: ReadRecord finds none, WriteRecord
// fails. The record is never reached through a symbolic link: it is read
// only when it is a plain file itself, and written as a new file of its own
// (created exclusively, so that nothing planted under its name is followed)
// that is then renamed over the old one.
class PosixServiceHost : public ServiceHost {
 public:
  PosixServiceHost();
  std::string TriggerPath() const override { return triggerPath_; }
  FileStamp Stamp(std::string_view path) override;
  void Sleep(int milliseconds) override;
  std::string ReadRecord() override;
  bool WriteRecord(std::string_view text) override;

 private:
  std::string triggerPath_;
  std::string recordDirectory_;
};

// The host path for a name: separators made slashes, components resolved by
// the case-insensitive lookup.
std::string ResolveHostPath(std::string_view name);

// The terminal that shows the screen drawn with escape sequences, or -1 for
// none: where a signal at the key prompt sends the end of a screen (SGR 0,
// the cursor shown) before it ends the program.
void NoteSequenceScreen(int fd);

// Opens each of standard input, output and error that is closed on the null
// device, so that no file the run opens later takes its number: a report
// written to standard output would otherwise land in that file. Called
// before anything else is opened.
void OpenClosedStandardDescriptors();

// Writes all of `bytes` to fd, retrying after interrupts and partial writes;
// false when a write failed. The screen and the standard streams pass a
// failure over (a pipe nobody reads any more neither stops the run nor
// changes its outcome: there is nowhere to report it).
bool WriteAll(int fd, std::string_view bytes);

// ---- What differs from one POSIX system to another ------------------------
// One source each, chosen in CMakeLists.txt: posix_linux.cpp on Linux,
// posix_other.cpp on every other POSIX system. A new POSIX system that
// differs in more than these gets a source of its own beside them. (The
// link walk of posix_file_system.cpp holds each directory and link with
// O_PATH and reads a link through its own descriptor, readlinkat with an
// empty name, as Linux allows; a system without those needs its own form of
// those two steps.)

// The file carries an append-only attribute (Linux: chattr +a, through
// statx), told without opening it: an open for writing anywhere but at the
// end is then refused although the access check passes.
bool IsAppendOnly(const std::string& path);

// The process has the rights to override file permissions: root, or (Linux)
// a process that holds the capability to write or read any file or to act
// as its owner.
bool OverridesPermissions();

}  // namespace nodebell
