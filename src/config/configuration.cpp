/*
 * Reads the configuration in file order through one channel: each header line goes to the observer
 * right after it is read, so the order of the calls is the line numbering. The time is taken once,
 * before the open, and that one value judges the windows.
 */
#include "config/configuration.h"

#include "config/quiet_hours.h"
#include "node/bbs_files.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {

namespace {

constexpr int kFirstWindowLine = 5;

}  // namespace

Configuration ReadConfiguration(Clock& clock, FileChannels& channels, std::string_view configPath,
                                std::int16_t listMode, ConfigurationObserver& observer) {
  const double now = CurrentTimeValue(clock);
  observer.TimeTaken(now);
  OpenTextFile(channels, configPath, kMainChannel);
  // Each read is a call of its own, so that a failure names its line's place.
  observer.HeaderLine(1, ReadTextLine(channels, kMainChannel));
  observer.HeaderLine(2, ReadTextLine(channels, kMainChannel));
  Configuration configuration;
  configuration.nodeDir = ReadTextLine(channels, kMainChannel);
  observer.HeaderLine(3, configuration.nodeDir);
  const Text quietSwitch = ReadTextLine(channels, kMainChannel);
  observer.HeaderLine(4, quietSwitch);
  // Folding changes case only: "yes" turns the switch on, "YES " with a trailing blank does not.
  configuration.quietHoursOn = UpperCased(quietSwitch) == "YES";
  configuration.quietBlock = 0;
  if (configuration.quietHoursOn && listMode == 1) {
    configuration.quietBlock =
        EvaluateQuietHours(channels, kMainChannel, now, kFirstWindowLine, observer);
  }
  // This closes channels opened before the call too, not just the main one.
  channels.CloseAllFiles();
  configuration.nodePath = configuration.nodeDir + Text(kNodeFileName);
  configuration.dropPath = configuration.nodeDir + Text(kDropFileName);
  return configuration;
}

}  // namespace nodebell
