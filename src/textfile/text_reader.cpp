#include "textfile/text_reader.h"

#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/file_errors.h"
#include "textfile/file_name.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

constexpr int kEnd = ByteSource::kEndOfData;
constexpr int kNul = 0x00;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kBlank = 0x20;
constexpr int kComma = 0x2C;

// The bytes that end a run of ordinary line bytes: NUL, LF, CR and Ctrl-Z,
// all of them control bytes as the byte source marks them.
constexpr bool IsLineSpecial(std::uint8_t byte) {
  return byte == kNul || byte == kLf || byte == kCr || byte == kCtrlZ;
}
static_assert(kNul <= kLastControl && kLf <= kLastControl &&
              kCr <= kLastControl);

// The offset, within `available` as the source just returned it, of the first
// special byte, or its size when there is none. Only the rare other control
// bytes (TAB and the like) are looked at one by one.
[[gnu::always_inline]] inline std::size_t FindLineSpecial(ByteSource& source,
                                                          std::span<const std::uint8_t> available) {
  if (available.empty()) return 0;
  std::size_t at = source.NextControl(0);
  while (at < available.size() && !IsLineSpecial(available[at])) at = source.NextControl(at + 1);
  return at;
}

void AppendBounded(Text& text, const char* bytes, std::size_t count, std::size_t longest,
                   SourceLocation where) {
  if (count > longest - text.size()) RaiseError(kOutOfStringSpace, where);
  text.append(bytes, count);
}

void AppendBounded(Text& text, int byte, std::size_t longest, SourceLocation where) {
  if (text.size() >= longest) RaiseError(kOutOfStringSpace, where);
  text.push_back(static_cast<char>(byte));
}

// The common line: ordinary bytes, then CR LF, all in the current block. It
// is taken whole, and the view into the block returned; any other line is
// left untouched for GatherLine.
[[gnu::always_inline]] inline std::optional<std::string_view> TakePlainLine(ByteSource& source,
                                                                            std::size_t longest,
                                                                            SourceLocation where) {
  const auto available = source.Available();
  if (available.empty()) return std::nullopt;
  // The first control byte must be that CR: a line with a TAB or another
  // control byte in it is left to GatherLine too.
  const std::size_t run = source.NextControl(0);
  if (run + 1 >= available.size() || available[run] != kCr || available[run + 1] != kLf) {
    return std::nullopt;
  }
  if (run > longest) RaiseError(kOutOfStringSpace, where);
  source.Skip(run + 2);
  return std::string_view(reinterpret_cast<const char*>(available.data()), run);
}

// Any line, byte by byte where it must be, run by run where it can.
void GatherLine(ByteSource& source, Text& line, std::size_t longest, SourceLocation where) {
  line.clear();
  bool tookAny = false;
  bool afterLf = false;  // the last byte kept was an LF
  for (;;) {
    // Runs of ordinary bytes go in whole; the rest take the byte-wise path.
    const auto available = source.Available();
    const std::size_t run = FindLineSpecial(source, available);
    if (run != 0) {
      AppendBounded(line, reinterpret_cast<const char*>(available.data()), run, longest, where);
      source.Skip(run);
      tookAny = true;
      afterLf = false;
      continue;
    }
    const int byte = source.Take();
    if (byte == kEnd) {
      if (!tookAny) RaiseError(kInputPastEndOfFile, where);
      return;
    }
    tookAny = true;
    if (byte == kCr && !afterLf) {
      const int next = source.Take();
      if (next != kLf && next != kEnd) source.PutBack();
      return;
    }
    if (byte == kNul) continue;
    AppendBounded(line, byte, longest, where);
    afterLf = byte == kLf;
  }
}

}  // namespace

void OpenTextFile(FileChannels& channels, std::string_view name, ChannelNumber channel,
                  SourceLocation where) {
  if (name.empty()) RaiseError(kBadFileNameOrNumber, where);
  if (IsBadFileName(name)) RaiseError(kBadFileName, where);
  channels.CheckChannelFree(channel, where);
  OpenResult opened = channels.fileSystem().Open(name, FileAccess::kRead);
  if (opened.error != FileError::kNone) RaiseError(TextOpenErrorNumber(opened.error), where);
  channels.AttachText(channel, std::move(opened.file), where);
}

Text ReadTextLine(FileChannels& channels, ChannelNumber channel, SourceLocation where) {
  Text line;
  ReadTextLineInto(channels, channel, line, where);
  return line;
}

void ReadTextLineInto(FileChannels& channels, ChannelNumber channel, Text& line,
                      SourceLocation where) {
  ByteSource& source = channels.TextSource(channel, where);
  const std::size_t longest = LongestLine(channels);
  if (const std::optional<std::string_view> plain = TakePlainLine(source, longest, where)) {
    line.assign(*plain);
    return;
  }
  GatherLine(source, line, longest, where);
}

std::string_view ReadTextLineView(FileChannels& channels, ChannelNumber channel, Text& spill,
                                  SourceLocation where) {
  ByteSource& source = channels.TextSource(channel, where);
  const std::size_t longest = LongestLine(channels);
  if (const std::optional<std::string_view> plain = TakePlainLine(source, longest, where)) {
    return *plain;
  }
  GatherLine(source, spill, longest, where);
  return spill;
}

std::int16_t ReadIntegerItem(FileChannels& channels, ChannelNumber channel, SourceLocation where) {
  ByteSource& source = channels.TextSource(channel, where);
  int byte;
  do byte = source.Take();
  while (byte == kBlank);
  if (byte == kEnd) RaiseError(kInputPastEndOfFile, where);

  // Gather the field up to a blank, a comma, a CR or the end of the data.
  const std::size_t longest = LongestLine(channels);
  Text field;
  bool afterLf = false;
  while (byte != kEnd && byte != kBlank && byte != kComma && !(byte == kCr && !afterLf)) {
    if (byte == kLf) {
      AppendBounded(field, byte, longest, where);
      afterLf = true;
    } else if (byte == kCr) {
      afterLf = false;  // a CR right after LFs is dropped
    } else if (byte != kNul) {
      AppendBounded(field, byte, longest, where);
      afterLf = false;
    }
    byte = source.Take();
  }

  // Finish the item; nothing else of the line is consumed.
  if (byte == kCr) {
    if (const int next = source.Take(); next != kLf && next != kEnd) source.PutBack();
  } else if (byte == kBlank) {
    int next;
    do next = source.Take();
    while (next == kBlank);
    if (next == kCr) {
      if (const int after = source.Take(); after != kLf && after != kEnd) source.PutBack();
    } else if (next != kComma && next != kEnd) {
      source.PutBack();
    }
  }

  const double value = std::nearbyint(TextToNumber(field, where));
  if (!(value >= -32768.0 && value <= 32767.0)) RaiseError(kOverflow, where);
  return static_cast<std::int16_t>(value);
}

bool AtEndOfFile(FileChannels& channels, ChannelNumber channel, SourceLocation where) {
  ByteSource& source = channels.TextSource(channel, where);
  if (!source.MoreData()) return true;
  if (source.Take() == kEnd) return true;
  source.PutBack();
  return false;
}

}  // namespace nodebell
