// List mode: the caller list ringlist.txt decides whether the bell rings.
//
// The list is opened by its bare name in the current directory, before the
// drop file is read, and scanned in one pass to its end, one entry held at a
// time. An entry matches when it equals the caller name or the second name
// after both are normalised: spaces (and only spaces) trimmed at both ends,
// the letters a-z folded to upper case, then compared byte for byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "caller_names.h"
#include "text.h"

namespace nodebell {

class FileChannels;
class Screen;

inline constexpr std::string_view kCallerListName = "ringlist.txt";

Text NormaliseName(std::string_view name);

// Reads the caller list on channel 4 to its end; 1 when any entry matches
// either name, else 0.
std::int16_t MatchCallerList(FileChannels& channels, const CallerNames& names);

// Told of the file each step of list mode is about to read, by the name the
// step opens it with, so that a failure can be put down to its file, and of
// the names read. The run watches nothing; the dry run does.
class ListModeObserver {
 public:
  virtual void Reading(std::string_view name) = 0;
  // The drop file has been read.
  virtual void CallerRead(const CallerNames& names) = 0;

 protected:
  ~ListModeObserver() = default;
};

// What list mode finds before it touches the node file.
struct CallerMatch {
  CallerNames names;
  std::int16_t found = 0;
};

// List mode up to the update: opens the caller list on channel 4, reads the
// drop file, scans the list and closes all files.
CallerMatch FindCaller(FileChannels& channels, std::string_view dropPath);
CallerMatch FindCaller(FileChannels& channels, std::string_view dropPath,
                       ListModeObserver& observer);

// The list-mode action: caller list, drop file, scan, result lines, update.
// Returns with no file open; the run ends after it.
void RunListMode(Screen& screen, FileChannels& channels, std::string_view dropPath,
                 std::string_view nodePath);

}  // namespace nodebell
