#include "config/quiet_hours.h"

#include "console/status_screen.h"
#include "text.h"
#include "textfile/text_reader.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

constexpr std::size_t kTimeTextWidth = 4;

}  // namespace

double CurrentTimeValue(Clock& clock) {
  const Text time = TimeText(clock.Read());  // HH:MM:SS
  const Text hhmm = time.substr(0, 2) + time.substr(3, 2);
  return TextToNumber(hhmm);
}

int WindowDecision(std::string_view line, double now) {
  const std::string_view startText = line.substr(0, kTimeTextWidth);
  const std::string_view endText =
      line.size() > kTimeTextWidth ? line.substr(line.size() - kTimeTextWidth) : line;
  const double start = TextToNumber(startText);
  const double end = TextToNumber(endText);
  if (start < end) return (now >= start && now < end) ? 1 : 0;
  if (start > end) return (now >= start || now < end) ? 1 : 0;
  return -1;
}

std::int16_t EvaluateQuietHours(FileChannels& channels, ChannelNumber channel, double now) {
  std::int16_t block = 0;
  Text line;
  while (!AtEndOfFile(channels, channel)) {
    ReadTextLineInto(channels, channel, line);
    if (const int decision = WindowDecision(line, now); decision >= 0) {
      block = static_cast<std::int16_t>(decision);
    }
  }
  return block;
}

}  // namespace nodebell
