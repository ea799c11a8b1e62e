/*
 * Opens text files on numbered channels and reads them by line or by integer item. The readers and
 * the end test work on the channel's one ByteSource, so a call goes on from the byte where the
 * last one stopped, and a byte read too far is put back. A read with nothing left raises an error,
 * so a caller that expects the file to end asks AtEndOfFile first.
 */
#include "config/text_reader.h"

#include <array>
#include <cmath>

#include "config/file_channels.h"
#include "config/file_name.h"
#include "config/text_to_number.h"
#include "run_error.h"

namespace nodebell {
namespace {

constexpr int kEnd = ByteSource::kEndOfData;
constexpr int kNul = 0x00;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kBlank = 0x20;
constexpr int kComma = 0x2C;

// The bytes that end a run of ordinary line bytes.
constexpr std::array<bool, 256> kLineSpecial = [] {
  // Bytes not marked here can be copied in bulk; the marked ones go through Take, one at a time,
  // because they may end the line or be dropped.
  std::array<bool, 256> special{};
  special[kNul] = special[kLf] = special[kCr] = special[ByteSource::kCtrlZ] = true;
  return special;
}();

void AppendBounded(Text& text, const char* bytes, std::size_t count) {
  // Subtracting avoids an overflow of size plus count, and cannot wrap because neither overload
  // lets the text grow past kLongestLine.
  if (count > kLongestLine - text.size()) RaiseError(kOutOfStringSpace);
  text.append(bytes, count);
}

void AppendBounded(Text& text, int byte) {
  if (text.size() >= kLongestLine) RaiseError(kOutOfStringSpace);
  text.push_back(static_cast<char>(byte));
}

int OpenErrorNumber(FileError error) {
  switch (error) {
    case FileError::kPathNotFound:
      return kPathNotFound;
    case FileError::kSharingViolation:
      return kPermissionDenied;
    case FileError::kAccessDenied:
      return kPathFileAccessError;
    default:
      return kFileNotFound;
  }
}

}  // namespace

void OpenTextFile(FileChannels& channels, std::string_view name, ChannelNumber channel) {
  if (name.empty()) RaiseError(kBadFileNameOrNumber);
  if (IsBadFileName(name)) RaiseError(kBadFileName);
  channels.CheckChannelFree(channel);
  OpenResult opened = channels.fileSystem().Open(name, FileAccess::kRead);
  if (opened.error != FileError::kNone) RaiseError(OpenErrorNumber(opened.error));
  channels.AttachText(channel, std::move(opened.file));
}

Text ReadTextLine(FileChannels& channels, ChannelNumber channel) {
  Text line;
  ReadTextLineInto(channels, channel, line);
  return line;
}

// A CR ends the line unless it follows a kept LF: the bytes A LF CR B CR LF give one line of A,
// LF, CR, B. NULs are dropped without clearing that state.
void ReadTextLineInto(FileChannels& channels, ChannelNumber channel, Text& line) {
  ByteSource& source = channels.TextSource(channel);
  line.clear();
  bool tookAny = false;
  bool afterLf = false;  // the last byte kept was an LF
  for (;;) {
    // Runs of ordinary bytes go in whole; the rest take the byte-wise path.
    const auto available = source.Available();
    std::size_t run = 0;
    while (run < available.size() && !kLineSpecial[available[run]]) ++run;
    if (run != 0) {
      AppendBounded(line, reinterpret_cast<const char*>(available.data()), run);
      source.Skip(run);
      tookAny = true;
      afterLf = false;
      continue;
    }
    const int byte = source.Take();
    if (byte == kEnd) {
      // A last line without a CR is still returned; the error is for a call that took no byte at
      // all.
      if (!tookAny) RaiseError(kInputPastEndOfFile);
      return;
    }
    tookAny = true;
    if (byte == kCr && !afterLf) {
      const int next = source.Take();
      if (next != kLf && next != kEnd) source.PutBack();
      return;
    }
    if (byte == kNul) continue;
    AppendBounded(line, byte);
    afterLf = byte == kLf;
  }
}

std::int16_t ReadIntegerItem(FileChannels& channels, ChannelNumber channel) {
  ByteSource& source = channels.TextSource(channel);
  int byte;
  do byte = source.Take();
  while (byte == kBlank);
  if (byte == kEnd) RaiseError(kInputPastEndOfFile);

  // Gather the field up to a blank, a comma, a CR or the end of the data.
  Text field;
  bool afterLf = false;
  while (byte != kEnd && byte != kBlank && byte != kComma && !(byte == kCr && !afterLf)) {
    if (byte == kLf) {
      AppendBounded(field, byte);
      afterLf = true;
    } else if (byte == kCr) {
      afterLf = false;  // a CR right after LFs is dropped
    } else if (byte != kNul) {
      AppendBounded(field, byte);
      afterLf = false;
    }
    byte = source.Take();
  }

  // Finish the item; nothing else of the line is consumed.
  if (byte == kCr) {
    if (const int next = source.Take(); next != kLf && next != kEnd) source.PutBack();
  } else if (byte == kBlank) {
    // Blanks after an item swallow one following comma or line end: in "12 ,7" the next read
    // starts at 7, and in "12 7" the 7 is put back for it.
    int next;
    do next = source.Take();
    while (next == kBlank);
    if (next == kCr) {
      if (const int after = source.Take(); after != kLf && after != kEnd) source.PutBack();
    } else if (next != kComma && next != kEnd) {
      source.PutBack();
    }
  }

  // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2.
  const double value = std::nearbyint(TextToNumber(field));
  // Tested after rounding, so 32767.4 passes as 32767 and 32767.5 overflows. The negated form also
  // catches NaN, whose comparisons are false.
  if (!(value >= -32768.0 && value <= 32767.0)) RaiseError(kOverflow);
  return static_cast<std::int16_t>(value);
}

bool AtEndOfFile(FileChannels& channels, ChannelNumber channel) {
  ByteSource& source = channels.TextSource(channel);
  if (!source.MoreData()) return true;
  // MoreData alone does not settle it, since Take can still report the end; a byte taken for the
  // test goes back.
  if (source.Take() == kEnd) return true;
  source.PutBack();
  return false;
}

}  // namespace nodebell
