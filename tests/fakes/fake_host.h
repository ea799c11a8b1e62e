// In-memory fakes of the host layer for unit tests: a settable clock, a
// process with terminal flags and a recorded standard output, a terminal that
// keeps what the presenter sent, and a file system that holds files in memory,
// logs every operation and fails any of them on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace nodebell::testing {

class FakeClock : public Clock {
 public:
  ClockReading Read() override {
    ++reads;
    return reading;
  }
  ClockReading reading{1994, 3, 7, 14, 5, 9, 0};
  int reads = 0;
};

class FakeProcess : public Process {
 public:
  std::string ArgumentText() const override { return arguments; }
  // argumentList when set, else the argument text cut at its spaces.
  std::vector<std::string> Arguments() const override;
  OsVersion Version() const override { return version; }
  bool StandardInputIsConsole() const override { return stdinConsole; }
  bool StandardOutputIsConsole() const override { return stdoutConsole; }
  bool ExtendedBreak() const override { return extendedBreak; }
  void SetExtendedBreak(bool on) override {
    extendedBreak = on;
    breakHistory.push_back(on);
  }
  void WriteStandardOutput(std::string_view bytes) override { standardOutput.append(bytes); }
  void WriteStandardError(std::string_view bytes) override { standardError.append(bytes); }
  void BeginKeyWait() override { ++keyWaitsBegun; }
  void WaitForKey() override { ++keyWaits; }

  std::string arguments;
  std::optional<std::vector<std::string>> argumentList;
  OsVersion version{5, 0};
  bool stdinConsole = false;
  bool stdoutConsole = false;
  bool extendedBreak = true;
  std::vector<bool> breakHistory;
  std::string standardOutput;
  std::string standardError;
  int keyWaitsBegun = 0;
  int keyWaits = 0;
};

class FakeTerminal : public Terminal {
 public:
  ScreenRoute Route() const override { return route; }
  ScreenForm Form() const override { return form; }
  void WriteScreen(std::string_view bytes) override { writes.emplace_back(bytes); }
  void WriteCells(const CellFrame& frame) override { cellFrames.push_back(frame); }
  bool ShowsStandardError() const override { return showsStandardError; }

  ScreenRoute route = ScreenRoute::kNone;
  ScreenForm form = ScreenForm::kSequences;
  bool showsStandardError = false;
  std::vector<std::string> writes;    // forms kSequences and kPlainText
  std::vector<CellFrame> cellFrames;  // form kCells
};

enum class FileOperation { kOpen, kCreate, kRead, kWrite, kClose };

// One injected failure: the first matching operation (after `skip` matches
// have passed) fails with `error`. A write fault with `transfer` set stores
// that many bytes first and reports them; with kNone as error that is a
// short write.
struct FileFault {
  FileOperation operation;
  std::string path;                  // empty: any path
  std::optional<FileAccess> access;  // for kOpen: only this access
  FileError error = FileError::kOther;
  std::size_t transfer = 0;
  int skip = 0;
  bool once = true;
};

class MemoryFileSystem : public FileSystem {
 public:
  // Paths use '/', and a backslash in a name counts as '/'. The current
  // directory ("") always exists; other directories must be added.
  void AddDirectory(const std::string& path) { directories.insert(Normalise(path)); }
  void AddFile(const std::string& path, std::string contents) {
    files[Normalise(path)] = std::vector<std::uint8_t>(contents.begin(), contents.end());
  }
  std::string Contents(const std::string& path) const;
  bool HasFile(const std::string& path) const { return files.count(Normalise(path)) != 0; }
  // Files open right now.
  int OpenFiles() const { return openFiles; }

  OpenResult Open(std::string_view name, FileAccess access) override;
  FileError Create(std::string_view name) override;
  // Sees what Open and Create would see, except injected faults, and logs
  // "probe PATH".
  PathProbe Probe(std::string_view name) override;

  static std::string Normalise(std::string_view name);

  std::map<std::string, std::vector<std::uint8_t>> files;
  std::set<std::string> directories;
  std::set<std::string> readOnly;             // files whose write or read-write open is refused
  std::set<std::string> readOnlyDirectories;  // directories in which Create is refused
  // What Probe reports of a path's names that differ only in letter case.
  std::map<std::string, std::vector<PathProbe::CaseTwins>> caseTwins;
  // Probe tells a leading drive letter as the POSIX host does, unless set.
  bool knowsDrives = false;
  // Symbolic links to nothing: an open finds no file, a create finds the
  // link and leaves it, so an open after it finds nothing still.
  std::set<std::string> danglingLinks;
  // The symbolic links on a path's way, as Probe reports them. A path with
  // a refused one (a run as root, a link of another user) is refused by
  // Open, Create and Probe (kAccessDenied), as the POSIX host refuses it.
  std::map<std::string, std::vector<PathProbe::Link>> links;
  bool Refused(const std::string& path) const;
  std::vector<FileFault> faults;
  std::vector<std::string>
      log;  // "open PATH r|w|rw", "create PATH", "read PATH", "probe PATH", ...
  // Called before every write with the path: lets a test play another
  // program that writes between the read and the write.
  std::function<void(const std::string& path)> beforeWrite;
  std::size_t readCap = 0;  // when set, no read returns more than this
  // When set, a read whose bytes reach the end of the file says so, as the
  // POSIX host does for a short read up to the size the file was opened with.
  bool reportsEnd = false;
  int openFiles = 0;
  int opened = 0;

  // Used by the open files.
  std::optional<FileFault> TakeFault(FileOperation operation, const std::string& path,
                                     std::optional<FileAccess> access = std::nullopt);
};

// The service's part: stamps set by the test, each pause recorded and
// handed to `onSleep` (where a test plays a BBS that writes meanwhile), the
// record kept in memory.
class FakeServiceHost : public ServiceHost {
 public:
  std::string TriggerPath() const override { return trigger; }
  FileStamp Stamp(std::string_view path) override {
    const auto found = stamps.find(std::string(path));
    return found == stamps.end() ? FileStamp{} : found->second;
  }
  void Sleep(int milliseconds) override {
    sleeps.push_back(milliseconds);
    if (onSleep) onSleep();
  }
  std::string ReadRecord() override { return record; }
  bool WriteRecord(std::string_view text) override {
    ++recordWrites;
    if (recordFails) return false;
    record = std::string(text);
    return true;
  }
  // A stamp of a file written with `size` bytes at `modified`.
  static FileStamp Written(std::uint64_t size, std::int64_t modified, std::uint64_t inode = 7) {
    return FileStamp{true, 1, inode, size, modified, modified};
  }

  std::string trigger;
  std::map<std::string, FileStamp> stamps;
  std::function<void()> onSleep;
  std::vector<int> sleeps;
  std::string record;
  bool recordFails = false;
  int recordWrites = 0;
};

// A whole fake host with the parts wired together.
struct FakeHost {
  FakeClock clock;
  FakeProcess process;
  FakeTerminal terminal;
  MemoryFileSystem files;
  Host host{clock, process, terminal, files};
};

}  // namespace nodebell::testing
