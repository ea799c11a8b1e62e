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
#include "run_state.h"

namespace nodebell {

class FileChannels;
class Screen;

// What reading the configuration file shows to whoever watches it: the time
// value taken, each of lines 1 to 4 as read, and (WindowObserver) each window
// line judged. The run watches nothing; the dry run reports what it sees.
class ConfigurationObserver : public WindowObserver {
 public:
  virtual void TimeTaken(double now) = 0;
  virtual void HeaderLine(int lineNumber, std::string_view line) = 0;

 protected:
  ~ConfigurationObserver() = default;
};

// Shows the reading line, takes the time of day, reads the file on channel 1,
// judges the windows in list mode, closes all files and builds the paths.
// Fails only with the errors of the text reader.
Configuration ReadConfiguration(Screen& screen, Clock& clock, FileChannels& channels,
                                std::string_view configPath, std::int16_t listMode);
Configuration ReadConfiguration(Screen& screen, Clock& clock, FileChannels& channels,
                                std::string_view configPath, std::int16_t listMode,
                                ConfigurationObserver& observer);

}  // namespace nodebell
