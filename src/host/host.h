// The host layer: everything Nodebell needs from the operating system, behind
// narrow interfaces.
//
// The system's code talks only to these interfaces. The POSIX implementations
// live in posix_*.cpp, the Windows ones in win32_*.cpp, the DOS ones in
// dos_*.cpp (the build takes one set); the tests use in-memory fakes that
// record what was done and fail on demand. Host error codes are turned into
// FileError here, at the boundary, and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nodebell {

// ---- Clock ---------------------------------------------------------------

// One reading of the local clock: the date and the time of day with
// hundredths of a second, all taken at the same instant.
struct ClockReading {
  int year = 1980;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
  int hundredths = 0;  // 0-99
};

// The time of day to the whole second, the seconds rounded by the
// hundredths. The hour is not wrapped, so the last half second of a day
// reads 24:00:00: the time line shows this, and the quiet hours compare it.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

inline TimeOfDay RoundedToSeconds(const ClockReading& reading) {
  TimeOfDay time{reading.hour, reading.minute, reading.second + (reading.hundredths >= 50 ? 1 : 0)};
  if (time.second == 60) {
    time.second = 0;
    if (++time.minute == 60) {
      time.minute = 0;
      ++time.hour;
    }
  }
  return time;
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Read() = 0;
};

// ---- Terminal ------------------------------------------------------------

// Where the screen is shown, decided once at start-up.
enum class ScreenRoute {
  kStandardOutput,      // standard output is a terminal
  kControllingTerminal, // standard output is redirected, /dev/tty opens
  kNone,                // no terminal at all: the final screen goes to
                        // standard output as plain text when the run ends
};

// What the terminal is given to show the screen.
enum class ScreenForm {
  kSequences,  // the presenter's bytes: UTF-8 glyphs and escape sequences
  kCells,      // the cells themselves: a console that keeps a glyph and a
               // colour attribute per cell (the Windows console without
               // virtual-terminal sequences)
  kPlainText,  // a terminal that cannot take the presenter's sequences (TERM
               // is dumb): nothing is drawn on it while the program runs,
               // and when the run ends it gets the final screen as plain
               // text, as standard output does when there is no terminal
};

// One cell as a console of cells holds it: the glyph as one UTF-16 code unit
// (every code-page-437 glyph lies in the Basic Multilingual Plane), the
// colour attribute of the PC colour text mode (bit 7 blink, bits 6-4
// background, bits 3-0 foreground), which such a console takes as it is,
// and the glyph's code-page-437 byte, for a console that shows bytes (the
// PC's text video memory); 00h, which shows as a blank, is given as 20h.
struct TerminalCell {
  char16_t glyph = u' ';
  std::uint8_t attribute = 0x07;
  std::uint8_t character = 0x20;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// A whole screen for a console of cells: rows 1-25 of 80 cells each, row by
// row, the cursor (row 1-25, column 1-80) and the bells to sound. The first
// frame of a run clears the whole console first, so that a larger one shows
// nothing but the screen.
struct CellFrame {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  std::array<TerminalCell, kRows * kColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  int bells = 0;
  bool clear = false;
  const TerminalCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual ScreenRoute Route() const = 0;
  // Fixed for the run, like the route.
  virtual ScreenForm Form() const = 0;
  // Forms kSequences and kPlainText: sends the bytes to the terminal that
  // shows the screen, in one write. Does nothing when the route is kNone.
  virtual void WriteScreen(std::string_view bytes) = 0;
  // Form kCells: shows the frame, every cell and then the cursor. Does
  // nothing when the route is kNone.
  virtual void WriteCells(const CellFrame& frame) = 0;
  // Standard error goes to the terminal that shows the screen, so that a
  // line written there would land in the middle of the screen; false when
  // it goes to a log, a pipe or another terminal, and when the route is
  // kNone. Fixed for the run, like the route.
  virtual bool ShowsStandardError() const = 0;
};

// ---- Process -------------------------------------------------------------

struct OsVersion {
  int major = 0;
  int minor = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // The text after the program name: the command line's own tail on
  // Windows and DOS, the arguments joined by single spaces on POSIX.
  virtual std::string ArgumentText() const = 0;
  // The same arguments one by one, exactly as the host split them (no case
  // folding): the front door reads its options from them.
  virtual std::vector<std::string> Arguments() const = 0;
  virtual OsVersion Version() const = 0;
  // Both standard input and standard output are terminals.
  virtual bool StandardInputIsConsole() const = 0;
  virtual bool StandardOutputIsConsole() const = 0;
  // The extended break setting: whether break keys are looked for during
  // system calls. Saved and switched off at start-up, restored at the end.
  virtual bool ExtendedBreak() const = 0;
  virtual void SetExtendedBreak(bool on) = 0;
  // A write that fails (a pipe nobody reads any more) is dropped: it neither
  // stops the run nor changes its outcome.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  // Written by the forms that paint no screen (a usage error of the
  // options, an option the DOS edition lacks, the after-write mode's own
  // lines), and at the end of a failed run by the driver's one line that
  // names the file, after the final screen and only where standard error
  // does not lead to the terminal that shows it (ShowsStandardError false):
  // anywhere else during a run it would land in the middle of the screen.
  virtual void WriteStandardError(std::string_view bytes) = 0;
  // The key of the fatal-error report, in two steps around the showing of
  // the prompt. BeginKeyWait puts the console's input into raw mode: no
  // echo, no line editing, no signal keys (Ctrl-C is a key like any other),
  // so that nothing typed from then on is echoed or taken as a signal.
  virtual void BeginKeyWait() = 0;
  // The short pause; then every key typed so far is discarded, one key is
  // waited for, and the input mode that BeginKeyWait found is restored.
  virtual void WaitForKey() = 0;
};

// ---- Files ---------------------------------------------------------------

// The classes into which host file errors fall.
enum class FileError {
  kNone,
  kPathNotFound,       // a directory on the path does not exist
  kFileNotFound,       // the file itself does not exist
  kAccessDenied,       // refused: permissions, read-only file system, a directory
  kSharingViolation,   // a sharing or lock conflict
  kDirectoryFull,      // no room for another directory entry
  kDiskFull,           // no room for the data
  kNoFreeHandle,       // the process or system has no free file handle
  kOther,              // any other failure
};

enum class FileAccess { kRead, kWrite, kReadWrite };

struct IoResult {
  std::size_t count = 0;  // bytes transferred
  FileError error = FileError::kNone;
  // Sequential reads only: the bytes read reach the end of the file, so that
  // the next read would give none. A host that cannot tell leaves it false
  // and reports the end by a read of 0 bytes.
  bool reachedEnd = false;
};

// An open file. Sequential reads continue where the last one stopped;
// ReadAt and WriteAt address bytes from the start of the file.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to buffer.size() bytes; a count of 0 with no error is the end.
  virtual IoResult Read(std::span<std::uint8_t> buffer) = 0;
  virtual IoResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // Writes all of `bytes` unless an error stops it; count says how many went.
  virtual IoResult WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual FileError Close() = 0;
};

struct OpenResult {
  std::unique_ptr<HostFile> file;  // null when error is not kNone
  FileError error = FileError::kNone;
};

// What a name leads to on the host, found without opening, creating or
// changing anything: what a dry run needs to foresee the node file's update.
struct PathProbe {
  // The path the name lookup resolves the name to (on POSIX: separators made
  // slashes, components found without regard to letter case); the name as
  // given where nothing better is known.
  std::string hostPath;
  // What Open(name, kReadWrite) would report: kNone, kFileNotFound,
  // kPathNotFound, kAccessDenied, ...
  FileError readWrite = FileError::kNone;
  // What Create(name) would report when the file is missing: kNone when the
  // directory exists and may be written, kPathNotFound, kAccessDenied. A full
  // directory or disk cannot be foreseen.
  FileError create = FileError::kNone;
  // Where the lookup without regard to letter case had a choice: a
  // directory holding, for a component of the name, several entries whose
  // names differ only in letter case. `taken` is the path up to the entry
  // the lookup takes (the one spelt as named when there is one, else the
  // first in byte order), `others` the same path with each other entry.
  // Empty on a host whose file system ignores letter case itself.
  struct CaseTwins {
    std::string taken{};
    std::vector<std::string> others{};
    bool asNamed = false;  // `taken` is spelt exactly as in the name
  };
  std::vector<CaseTwins> caseTwins{};
  // The name begins with a drive letter and a colon (C:\BBS) on a host that
  // has no drives: there it names a directory "C:" in the current one.
  bool driveLetterUnknown = false;
  // The symbolic links the name leads through, on every component the
  // lookup resolves (the file's own name included), in the order they are
  // met; a link to a link gives both.
  struct Link {
    std::string path{};       // the link, as the path up to it reads
    std::string target{};     // what it holds
    std::string leadsTo{};    // where it leads in the end, as far as it exists
    unsigned long owner = 0;  // the user that owns the link itself
    // A run with the rights to override file permissions (root) refuses to
    // follow it: the link is owned by another user than root. Open, Create
    // and the answers above then refuse the name (kAccessDenied).
    bool refused = false;
    // It leads out of the folder the run starts in (the BBS's folder, which
    // holds the configuration file and the caller list).
    bool leavesFolder = false;
  };
  std::vector<Link> links{};
  // What Open(name, kReadWrite) would report right after Create succeeded:
  // kNone, or kFileNotFound where the name is a symbolic link to nothing
  // (the create finds the link, the open follows it and finds nothing).
  FileError afterCreate = FileError::kNone;
};

// A run with the rights to override file permissions (root, or a process
// with the capability to) never reaches a file through a symbolic link that
// root does not own, on any component of the name: whoever can write the
// node directory (the BBS's user, a door) could otherwise point a link at
// any file of the system. Open, Create and Probe refuse such a name with
// kAccessDenied. Links that root made, and every link in a run without
// those rights, are followed.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file with the given access; never creates one.
  virtual OpenResult Open(std::string_view name, FileAccess access) = 0;
  // Creates the file empty under the name given; a file that exists by then
  // is left as it is and counts as created.
  virtual FileError Create(std::string_view name) = 0;
  // Looks at the name without touching it (no open, no create).
  virtual PathProbe Probe(std::string_view name) = 0;
  // The size of the blocks in which the run reads text files, where the
  // host's memory asks for one (the DOS edition's data segment of 64 KiB);
  // 0 leaves it to the text layer.
  virtual std::size_t TextBlockSize() const { return 0; }
  // The longest line the run reads from a text file, where the host's
  // memory holds less than the text layer's 32,767 bytes (the DOS edition's
  // heap); a line one byte longer ends the run with the error of a text
  // past its limit. 0 leaves it to the text layer.
  virtual std::size_t LongestTextLine() const { return 0; }
};

// ---- The service -----------------------------------------------------------

// What a look at a file shows of it without opening it: enough to tell that
// it was written, touched, replaced by another file or deleted since an
// earlier look. Equal stamps: none of that happened in between (a program
// that opened the file for writing and closed it unchanged leaves it so).
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the data's last change, in nanoseconds
  std::int64_t changed = 0;   // the file's last change (a rename, a touch)
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What the after-write mode needs beyond the run's own host: the file whose
// change started it, a look at that file, a pause, and a record that stays
// from one start of the service to the next. Only a host with a service
// manager that starts programs on a file's change has one (systemd's path
// units: posix_service_host.cpp).
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  // The file whose change started the program; empty when it was started
  // otherwise (by hand).
  virtual std::string TriggerPath() const = 0;
  // The file as it is now, following symbolic links; `exists` false when
  // there is none (or it cannot be looked at).
  virtual FileStamp Stamp(std::string_view path) = 0;
  virtual void Sleep(int milliseconds) = 0;
  // The record as the last WriteRecord left it; empty when there is none.
  virtual std::string ReadRecord() = 0;
  // Replaces the record whole: a reader sees the old one or the new one,
  // never a part. False when it could not be kept (no place for it).
  virtual bool WriteRecord(std::string_view text) = 0;
};

// ---- The whole host ------------------------------------------------------

struct Host {
  Clock& clock;
  Process& process;
  Terminal& terminal;
  FileSystem& files;
};

}  // namespace nodebell
