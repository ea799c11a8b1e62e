// The host layer on DOS, through DOS (int 21h) and the BIOS (int 10h), for
// the DOS edition (NODEBELL.EXE, a real-mode program).
//
// The same contract as on POSIX and Windows, in DOS's own terms:
//   - the screen is the text screen: the cells go straight into its memory
//     (B800h, or B000h on a monochrome adapter), the cursor is placed and
//     the bell sounded through the BIOS, so that nothing of the screen
//     reaches a redirected standard output; standard output shows the
//     screen when it is the console (the route kStandardOutput), else it
//     goes to its file and the screen is still shown;
//   - files through DOS's handles, opened "deny none", so that a BBS that
//     holds the node file keeps its own access to it; DOS's errors fall as
//     the same codes do on the Windows host (FileErrorOfDos);
//   - the command-line text is the command tail of the program segment
//     prefix, the arguments its words;
//   - the key of the fatal-error report is read through DOS, after what was
//     typed before is discarded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace nodebell {

// The date and the time with hundredths (int 21h AH=2Ah, 2Ch); the date read
// again after the time, so that a reading across midnight is of one day.
class DosClock : public Clock {
 public:
  ClockReading Read() override;
};

// Takes the command tail, the version and the handles' devices at
// construction.
class DosProcess : public Process {
 public:
  DosProcess();
  std::string ArgumentText() const override { return argumentText_; }
  std::vector<std::string> Arguments() const override { return arguments_; }
  OsVersion Version() const override { return version_; }
  bool StandardInputIsConsole() const override { return inputIsConsole_; }
  bool StandardOutputIsConsole() const override { return outputIsConsole_; }
  bool ExtendedBreak() const override;
  void SetExtendedBreak(bool on) override;
  // Through handles 1 and 2, each LF made CR LF (WithDosLineEnds).
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  // DOS's key input without echo takes Ctrl-C as a key: nothing to switch.
  void BeginKeyWait() override {}
  void WaitForKey() override;

 private:
  std::string argumentText_;
  std::vector<std::string> arguments_;
  OsVersion version_;
  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;
};

// The text screen of the current video mode, drawn cell by cell.
class DosTerminal : public Terminal {
 public:
  DosTerminal();
  ScreenRoute Route() const override { return route_; }
  ScreenForm Form() const override { return ScreenForm::kCells; }
  // Never called: the form is kCells.
  void WriteScreen(std::string_view) override {}
  void WriteCells(const CellFrame& frame) override;
  // Standard error is the console, which shows the screen, unless a shell
  // redirected it.
  bool ShowsStandardError() const override { return showsStandardError_; }

 private:
  ScreenRoute route_ = ScreenRoute::kStandardOutput;
  bool showsStandardError_ = true;
};

class DosFileSystem : public FileSystem {
 public:
  OpenResult Open(std::string_view name, FileAccess access) override;
  // Create New (5Bh), which never truncates a file that is there; DOS 2
  // lacks it, and there an open tells whether the file is there first.
  FileError Create(std::string_view name) override;
  // The name as given; what an open would meet, from its attributes (43h).
  PathProbe Probe(std::string_view name) override;
  // Blocks of 2 KiB (2.6 KiB with their marks): the two text files open at
  // once and a long line beside them fit the data segment's heap.
  std::size_t TextBlockSize() const override { return 2048; }
  // Lines of up to 4,095 bytes: a text that grows to it, with the room it
  // grows out of, the holes that growing leaves and the blocks beside it,
  // stays within the heap.
  std::size_t LongestTextLine() const override { return 4095; }
};

// Opens on NUL each of handles 0 to 2 that the parent left closed, the
// lowest free handles, so that no file the run opens later takes a standard
// handle's number: a line meant for standard output (the fatal error's,
// where the output is not the console) would otherwise be written into that
// file, the node file perhaps. Called before anything else is opened.
void OpenClosedStandardHandles();

}  // namespace nodebell
