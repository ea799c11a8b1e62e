// The configuration file: where the node lives and whether quiet hours apply.
//
//   line 1, line 2   not used
//   line 3           the node directory, taken whole; "node.dat" and
//                    "tribbs.sys" are appended to it with nothing between
//   line 4           the quiet-hours switch: on when it folds to "YES"
//   lines 5 and on   quiet-hours windows, read only in list mode with the
//                    switch on
#pragma once

#include <cstdint>
#include <string_view>

#include "config/quiet_hours.h"
#include "host/host.h"
#include "text.h"

namespace nodebell {

class FileChannels;

// The lines of the file, as the reader and the check number them.
inline constexpr int kNodeDirectoryLine = 3;
inline constexpr int kQuietHoursLine = 4;
inline constexpr int kFirstWindowLine = 5;

// Line 4 switches quiet hours on: it folds to "YES".
bool SwitchesQuietHoursOn(std::string_view line);

// What reading the configuration file yields.
struct Configuration {
  Text nodeDir;
  bool quietHoursOn = false;
  Text nodePath;  // nodeDir followed directly by "node.dat"
  Text dropPath;  // nodeDir followed directly by "tribbs.sys"
  std::int16_t quietBlock = 0;
};

// Told what the reading meets as it meets it: the time value taken, each of
// lines 1 to 4 as read, and (WindowObserver) each window line judged, so
// that what was read before a failure is known too.
class ConfigurationObserver : public WindowObserver {
 public:
  virtual void TimeTaken(double now) = 0;
  virtual void HeaderLine(int lineNumber, std::string_view line) = 0;

 protected:
  ~ConfigurationObserver() = default;
};

// Takes the time of day, reads the file on channel 1, judges the windows in
// list mode, closes all files and builds the paths. Fails only with the
// errors of the text reader.
Configuration ReadConfiguration(Clock& clock, FileChannels& channels, std::string_view configPath,
                                std::int16_t listMode, ConfigurationObserver& observer);

}  // namespace nodebell
