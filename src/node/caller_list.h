// List mode: the caller list ringlist.txt decides whether the bell rings.
//
// The list is opened by its bare name in the current directory, before the
// drop file is read, and scanned in one pass to its end, one entry held at a
// time. An entry matches when it equals the caller name or the second name
// after both are normalised: spaces (and only spaces) trimmed at both ends,
// the letters a-z folded to upper case, then compared byte for byte.
// Only the lines that the block scan points out are compared: it relies on
// the scan's contract of a candidate (textfile/block_scan.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "node/bbs_files.h"
#include "node/caller_names.h"
#include "text.h"

namespace nodebell {

class FileChannels;

Text NormaliseName(std::string_view name);

// Reads the caller list on channel 4 to its end; 1 when any entry matches
// either name, else 0.
std::int16_t MatchCallerList(FileChannels& channels, const CallerNames& names);

// Which name an entry matches; the caller name where it matches both.
enum class EntryMatch { kNone, kCallerName, kSecondName };

// Told every entry of the caller list, by its line number (from 1), as
// MatchCallerListTelling reads it. The entry is valid during the call only.
class CallerListObserver {
 public:
  virtual void Entry(int lineNumber, std::string_view entry, EntryMatch match) = 0;

 protected:
  ~CallerListObserver() = default;
};

// The same scan with the same result and the same errors, one entry at a
// time by the full rules of the text reader, each told to `observer`: for
// the dry run, which reports on every line.
std::int16_t MatchCallerListTelling(FileChannels& channels, const CallerNames& names,
                                    CallerListObserver& observer);

}  // namespace nodebell
