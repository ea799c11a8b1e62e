// The DOS host's decisions that need no DOS: what an error code, a device
// word, a command tail or a video mode mean, as pure functions, so that the
// normal build tests them (dos_decisions_test.cpp) and the DOS host only
// asks DOS and hands the answers here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace nodebell {

// The class of a DOS error code (int 21h, carry set, the code in AX). Windows
// kept these codes, and the Windows host's mapping gives each the same class;
// it also knows codes that DOS reports only through a network redirector
// (53, 65, 67), which fall to kOther here.
FileError FileErrorOfDos(std::uint16_t code);

// A DOS path is at most 127 bytes before its NUL (the MS-DOS limit of a
// name with its drive and directories), and holds no NUL.
inline constexpr std::size_t kLongestDosName = 127;
bool IsNameDosTakes(std::string_view name);

// A name with a part that begins or ends with a blank names no file DOS
// can hold: DOS takes a name's blanks for the padding of its directory
// entry and drops them, so it would reach another file than the one named
// ("NODE1\\ TRIBBS.SYS" opens NODE1\\TRIBBS.SYS), where the other hosts
// look for the name as it is and find nothing in a DOS-made tree. Such a
// part in a directory is kPathNotFound, in the last part kFileNotFound;
// kNone for a name without one.
FileError BlankEdgedPart(std::string_view name);

// The device information of a handle (int 21h AX=4400h, in DX) says a
// character device that is the console's input (bit 0) or its output
// (bit 1); a file has bit 7 clear and no such bits.
bool IsConsoleInput(std::uint16_t deviceInformation);
bool IsConsoleOutput(std::uint16_t deviceInformation);

// The command tail of the program segment prefix (its bytes 80h-FFh): a
// count, then the text that followed the program's name, ended by a CR.
// The text as it was typed, the blanks after the name included; the count
// is trusted no further than the CR and the 127 bytes there is room for.
std::string CommandTailText(std::span<const std::uint8_t, 128> tail);
// The words of a command tail: runs of bytes between blanks and TABs, as a
// DOS program's C run-time splits them (DOS itself knows no quotation).
std::vector<std::string> CommandTailWords(std::string_view text);

// Where the text screen of the current video mode (int 10h AH=0Fh) lies and
// how its attributes are read.
struct VideoAdapter {
  std::uint16_t segment = 0xB800;
  // Mode 7, the monochrome adapter: the colour attributes are mapped to
  // what it shows (MonochromeAttribute).
  bool monochrome = false;
  // Not an 80-column text mode (the 40-column modes, graphics): the host
  // switches to mode 3 first, as the screen needs 80 columns.
  bool setTextMode = false;
};
VideoAdapter AdapterOfMode(std::uint8_t mode);

// A colour attribute as the monochrome adapter should show it: blink kept;
// a dark foreground on a coloured background in reverse video (70h); black
// on black hidden; any other colour normal (07h), bright (0Fh) where the
// foreground is a bright colour. Its underline (foreground 1 on black) never
// comes from a colour: blue on black shows normal.
std::uint8_t MonochromeAttribute(std::uint8_t attribute);

// Text for a DOS handle: each LF that no CR comes before becomes CR LF, the
// line end DOS's files and its console take.
std::string WithDosLineEnds(std::string_view text);

}  // namespace nodebell
