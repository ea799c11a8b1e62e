// Quiet-hours windows: times of day at which list mode leaves the bell alone.
//
// A window line is read as its first four characters (the start) and its last
// four characters (the end), each converted with TextToNumber; a line shorter
// than four characters is both texts whole. The start belongs to the window
// and the end does not; a start after the end is a window across midnight;
// start = end has no effect. Every other line sets the block anew, so the last
// deciding line of the file alone decides.
#pragma once

#include <cstdint>
#include <string_view>

#include "channel.h"
#include "host/host.h"

namespace nodebell {

class FileChannels;

// Hours x 100 + minutes of the time of day as the time line shows it: 0 to
// 2359, or 2400 in the last half second of the day, from one reading of the
// clock.
double CurrentTimeValue(Clock& clock);

// A window line's start and end: its first four and its last four
// characters (the whole line when it is shorter), each through TextToNumber.
struct WindowTimes {
  double start = 0;
  double end = 0;
};
WindowTimes ReadWindowTimes(std::string_view line);

// What one window line does to the block: 1 or 0, or -1 when it has no
// effect.
int WindowDecision(std::string_view line, double now);

// Told of each window line as it is judged, with its line number in the
// file (the first window line is `firstLine`) and what it did to the block
// (WindowDecision).
class WindowObserver {
 public:
  virtual void Window(int lineNumber, std::string_view line, int decision) = 0;

 protected:
  ~WindowObserver() = default;
};

// Reads every remaining line of the channel and returns the quiet-hours
// block, 0 or 1; the channel is left at its end, still open.
std::int16_t EvaluateQuietHours(FileChannels& channels, ChannelNumber channel, double now,
                                int firstLine, WindowObserver& observer);

}  // namespace nodebell
