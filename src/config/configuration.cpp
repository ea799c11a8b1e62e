/*
 * Reads the configuration file from top to bottom through one channel and returns the settings
 * with the two paths built from the node directory. The lines have fixed places, so each read
 * depends on the ones before it, and the observer is told of each value as it arrives.
 */
#include "config/configuration.h"

#include "config/quiet_hours.h"
#include "node/bbs_files.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {

// Blanks are not trimmed, so "yes" switches quiet hours on and "YES " does not.
bool SwitchesQuietHoursOn(std::string_view line) { return UpperCased(line) == "YES"; }

Configuration ReadConfiguration(Clock& clock, FileChannels& channels, std::string_view configPath,
                                std::int16_t listMode, ConfigurationObserver& observer) {
  const double now = CurrentTimeValue(clock);
  observer.TimeTaken(now);
  OpenTextFile(channels, configPath, kMainChannel);
  // Each read is a call of its own, so that a failure names its line's place.
  static_assert(kNodeDirectoryLine == 3 && kQuietHoursLine == 4 && kFirstWindowLine == 5,
                "the reads below go line by line");
  observer.HeaderLine(1, ReadTextLine(channels, kMainChannel));
  observer.HeaderLine(2, ReadTextLine(channels, kMainChannel));
  Configuration configuration;
  configuration.nodeDir = ReadTextLine(channels, kMainChannel);
  observer.HeaderLine(kNodeDirectoryLine, configuration.nodeDir);
  const Text quietSwitch = ReadTextLine(channels, kMainChannel);
  observer.HeaderLine(kQuietHoursLine, quietSwitch);
  configuration.quietHoursOn = SwitchesQuietHoursOn(quietSwitch);
  configuration.quietBlock = 0;
  if (configuration.quietHoursOn && listMode == 1) {
    configuration.quietBlock =
        EvaluateQuietHours(channels, kMainChannel, now, kFirstWindowLine, observer);
  }
  channels.CloseAllFiles();
  // The names are appended as they are, with no separator put in, so the directory line has to end
  // in one itself.
  configuration.nodePath = configuration.nodeDir + Text(kNodeFileName);
  configuration.dropPath = configuration.nodeDir + Text(kDropFileName);
  return configuration;
}

}  // namespace nodebell
