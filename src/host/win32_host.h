// The host layer on Windows, through the Win32 API (built with mingw-w64).
//
// The same contract as on POSIX, in Windows' own terms:
//   - the screen goes to the console of standard output, else to the
//     console the process is attached to (CONOUT$), else nowhere (the final
//     screen then goes to standard output as plain text). A console that
//     takes virtual-terminal sequences is drawn by the presenter's bytes;
//     an older one is given the cells (glyph and colour attribute each);
//   - console modes changed for the run are put back at its end, and also
//     when Ctrl-C, Ctrl-Break or closing the console window ends the process
//     before that;
//   - names are used as Windows gives them, in the code page the command
//     line was turned into; the node file is opened so that the BBS keeps
//     its own access to it;
//   - the command-line text is the raw command line after the program name.
//
// Handles are `void*` here (what HANDLE is), so that this header does not
// bring <windows.h> and its macros to its users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace nodebell {

class Win32Clock : public Clock {
 public:
  ClockReading Read() override;
};

// Takes the command line of the process (GetCommandLineW) at construction.
class Win32Process : public Process {
 public:
  Win32Process();
  // Puts back the input mode of a key wait that was begun and never ended.
  ~Win32Process() override;
  std::string ArgumentText() const override { return argumentText_; }
  std::vector<std::string> Arguments() const override { return arguments_; }
  OsVersion Version() const override;
  bool StandardInputIsConsole() const override;
  bool StandardOutputIsConsole() const override;
  bool ExtendedBreak() const override { return extendedBreak_; }
  void SetExtendedBreak(bool on) override { extendedBreak_ = on; }
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  void BeginKeyWait() override;
  void WaitForKey() override;

 private:
  std::string argumentText_;
  std::vector<std::string> arguments_;
  bool keyWaitBegun_ = false;
  // No Win32 counterpart: kept as a flag of its own so that saving,
  // switching off and restoring happen on every path.
  bool extendedBreak_ = true;
};

// Decides at construction where the screen goes and in which form: escape
// sequences where the console accepts ENABLE_VIRTUAL_TERMINAL_PROCESSING
// and obeys it, cells otherwise. The console's mode changes only with the
// first frame drawn, and is put back when the terminal goes away.
class Win32Terminal : public Terminal {
 public:
  Win32Terminal();
  ~Win32Terminal() override;
  Win32Terminal(const Win32Terminal&) = delete;
  Win32Terminal& operator=(const Win32Terminal&) = delete;

  ScreenRoute Route() const override { return route_; }
  ScreenForm Form() const override { return form_; }
  void WriteScreen(std::string_view bytes) override;
  void WriteCells(const CellFrame& frame) override;
  // A process has one console: standard error shows the screen when it is
  // a handle of that console.
  bool ShowsStandardError() const override { return showsStandardError_; }

 private:
  ScreenRoute route_ = ScreenRoute::kNone;
  ScreenForm form_ = ScreenForm::kSequences;
  bool showsStandardError_ = false;
  void* console_ = nullptr;
  bool ownsConsole_ = false;
  bool modeSet_ = false;  // the mode for sequences, set with the first frame
};

// Names as Windows takes them: both separators, letter case ignored by the
// file system itself. Every file is opened sharing reading and writing, so
// that a BBS that holds it keeps its own access; a BBS that holds it
// denying that access makes the open fail as a sharing violation.
class Win32FileSystem : public FileSystem {
 public:
  OpenResult Open(std::string_view name, FileAccess access) override;
  FileError Create(std::string_view name) override;
  // The host path is the name with each component that exists spelt as on
  // disk (Windows finds NODE1.CFG as node1.cfg by itself).
  PathProbe Probe(std::string_view name) override;
};

// Gives each of the standard input, output and error handles that the
// process was started without (none, or one that is no open handle) the
// null device, so that the run treats it as redirected to nothing and no
// write for it can reach a file the run opens later under a reused handle
// value. Called before anything else is opened.
void OpenMissingStandardHandles();

// ---- The pieces, for the tests -------------------------------------------

// The class of a Windows error code (GetLastError) as the system sees it.
FileError FileErrorOf(unsigned long error);

// What follows the program name on a command line, untouched (the blanks
// after the name included), as a DOS program got its command tail. The name
// ends at the closing quote when it starts with one, else at the first
// blank or tab, as the C runtime takes it.
std::wstring_view CommandTail(std::wstring_view commandLine);
// The arguments after the program name as Windows splits a command line
// (CommandLineToArgvW: quotes group, backslashes escape quotes).
std::vector<std::wstring> CommandArguments(std::wstring_view commandLine);

// The code page of the command-line text and of names: the console's input
// code page, or the system's OEM code page when there is no console.
unsigned TextCodePage();
// Conversions between that text and UTF-16. A character the code page has
// no byte for becomes '?'.
std::string TextFromWide(std::wstring_view wide, unsigned codePage);
std::wstring WideFromText(std::string_view text, unsigned codePage);

// A console mode changed for the run is noted here first (before
// SetConsoleMode) and put back by RestoreConsoleMode, or by
// RestoreConsoleModes when a console control event (Ctrl-C, Ctrl-Break,
// closing the window) ends the process first.
void NoteConsoleMode(void* console, unsigned long savedMode);
void RestoreConsoleMode(void* console);
void RestoreConsoleModes();

// Draws the frame on a console screen buffer from the top-left corner of
// its window, then puts the cursor there; a frame that clears
// (CellFrame::clear) first blanks the whole window in the buffer's current
// attribute. Cells beyond the buffer are left out. Bells are the console's
// own (a BEL written with processed output).
void DrawCellFrame(void* console, const CellFrame& frame);

// The key of the fatal-error report on a console input handle, in the two
// steps of Process. BeginConsoleKeyWait notes the input mode and turns
// processed input, line input and echo off, so that Ctrl-C is a key and
// nothing typed shows; false when the handle is no console.
// WaitForConsoleKey discards every key typed so far, reads one key press (a
// key going down; Shift, Ctrl, Alt and the lock keys alone do not count) and
// puts the noted mode back.
bool BeginConsoleKeyWait(void* input);
void WaitForConsoleKey(void* input);

}  // namespace nodebell
