// The text reader: the rules by which every text file is read.
//
// Files are addressed by channel numbers in the shared channel table. Lines
// end at CR, which takes one LF with it; an LF does not end a line, and
// neither does a CR that comes directly after LFs; NUL bytes are dropped; the
// end of the data (the end of the file or a Ctrl-Z) ends a line without
// error, but a read that starts there raises 62 "Input past end of file".
// A read or test on a channel that is out of range or not open raises 52.
//
// Every operation raises its errors at `where`, the place in the program that
// called it (by default the caller's own place), so that the fatal-error
// report's address tells apart the configuration file, the drop file and the
// caller list failing the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channel.h"
#include "run_error.h"
#include "text.h"
#include "textfile/file_channels.h"

namespace nodebell {

// The longest line (and the longest integer field) the reader returns; one
// byte more raises 14 "Out of string space". Memory stays bounded by it
// whatever the file holds.
inline constexpr std::size_t kLongestLine = 32767;

// The longest line on the host of the channels' files: kLongestLine, or
// less where the host's memory holds less (FileSystem::LongestTextLine).
inline std::size_t LongestLine(FileChannels& channels) {
  const std::size_t host = channels.fileSystem().LongestTextLine();
  return host != 0 && host < kLongestLine ? host : kLongestLine;
}

// Opens an existing file for reading on a free channel. Refusals, in order:
// empty name 52, a bad name 64, channel out of range 52, channel in use 55;
// then the open itself: directory missing 76, sharing conflict 70, access
// refused 75, anything else (the missing file, no free handle) 53.
void OpenTextFile(FileChannels& channels, std::string_view name, ChannelNumber channel,
                  SourceLocation where = SourceLocation::current());

// The next line of the file.
Text ReadTextLine(FileChannels& channels, ChannelNumber channel,
                  SourceLocation where = SourceLocation::current());
// The same, into `line`, whose storage is reused.
void ReadTextLineInto(FileChannels& channels, ChannelNumber channel, Text& line,
                      SourceLocation where = SourceLocation::current());
// The same as a view, with no copy when the line lies whole in the block
// buffer (else it is gathered into `spill`). Valid until the next read or
// test on the channel.
std::string_view ReadTextLineView(FileChannels& channels, ChannelNumber channel, Text& spill,
                                  SourceLocation where = SourceLocation::current());

// Reads on through the plain lines (ordinary bytes ended by CR LF, within the
// longest line) from block to block, handing to `visit` only the lines that
// may equal one of `keys` (texts as the caller list compares them: spaces
// trimmed at both ends, a-z folded to upper case): each line that does is
// handed over, most others are passed over unseen. The lines handed over,
// and where the reading stops, are those of reading one line at a time and
// keeping the lines that equal a key, with perhaps a few more. Reads in
// more of the file as it goes: a failing read raises 70 or 75.
template <typename Visit>
void ReadPlainLinesFor(FileChannels& channels, ChannelNumber channel, const ScanKeys& keys,
                       Visit&& visit, SourceLocation where = SourceLocation::current()) {
  channels.TextSource(channel, where).TakeCrLfLinesFor(keys, LongestLine(channels), visit);
}

// The next number field of the file, as a signed 16-bit integer: rounded half
// to even, 6 "Overflow" outside -32,768..32,767.
std::int16_t ReadIntegerItem(FileChannels& channels, ChannelNumber channel,
                             SourceLocation where = SourceLocation::current());

// True when no data is left; looks ahead by at most one byte.
bool AtEndOfFile(FileChannels& channels, ChannelNumber channel,
                 SourceLocation where = SourceLocation::current());

}  // namespace nodebell
