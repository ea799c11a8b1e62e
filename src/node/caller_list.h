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

}  // namespace nodebell
