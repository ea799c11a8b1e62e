/*
 * Turns the clock into a number such as 805 and tests it against window lines pulled from an open
 * channel, where EvaluateQuietHours keeps a running block that WindowDecision's result may
 * replace.
 */
#include "config/quiet_hours.h"

#include "text.h"
#include "textfile/text_reader.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

constexpr std::size_t kTimeTextWidth = 4;

}  // namespace

double CurrentTimeValue(Clock& clock) {
  // The time line's HH and MM joined, as TextToNumber reads the four digits.
  const TimeOfDay time = RoundedToSeconds(clock.Read());
  return (time.hour % 100) * 100 + time.minute;
}

WindowTimes ReadWindowTimes(std::string_view line) {
  const std::string_view startText = line.substr(0, kTimeTextWidth);
  // Without the size test the subtraction would wrap for a shorter line; "12345" gives the
  // overlapping texts 1234 and 2345.
  const std::string_view endText =
      line.size() > kTimeTextWidth ? line.substr(line.size() - kTimeTextWidth) : line;
  WindowTimes times;
  times.start = TextToNumber(startText);
  times.end = TextToNumber(endText);
  return times;
}

int WindowDecision(std::string_view line, double now) {
  const auto [start, end] = ReadWindowTimes(line);
  if (start < end) return (now >= start && now < end) ? 1 : 0;
  // Across midnight either side suffices: for 2200 to 0700, 2330 passes the first test and 659 the
  // second.
  if (start > end) return (now >= start || now < end) ? 1 : 0;
  return -1;
}

std::int16_t EvaluateQuietHours(FileChannels& channels, ChannelNumber channel, double now,
                                int firstLine, WindowObserver& observer) {
  std::int16_t block = 0;
  Text line;
  for (int lineNumber = firstLine; !AtEndOfFile(channels, channel); ++lineNumber) {
    ReadTextLineInto(channels, channel, line);
    const int decision = WindowDecision(line, now);
    // The view is of a buffer the next read overwrites, so an observer must copy what it keeps.
    observer.Window(lineNumber, line, decision);
    if (decision >= 0) block = static_cast<std::int16_t>(decision);
  }
  return block;
}

}  // namespace nodebell
