#include "config/configuration.h"

#include "config/quiet_hours.h"
#include "console/status_screen.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {

Configuration ReadConfiguration(Screen& screen, Clock& clock, FileChannels& channels,
                                std::string_view configPath, std::int16_t listMode) {
  ShowReadingLine(screen, configPath);
  const double now = CurrentTimeValue(clock);
  OpenTextFile(channels, configPath, kMainChannel);
  ReadTextLine(channels, kMainChannel);
  ReadTextLine(channels, kMainChannel);
  Configuration configuration;
  configuration.nodeDir = ReadTextLine(channels, kMainChannel);
  configuration.quietHoursOn = UpperCased(ReadTextLine(channels, kMainChannel)) == "YES";
  configuration.quietBlock = 0;
  if (configuration.quietHoursOn && listMode == 1) {
    configuration.quietBlock = EvaluateQuietHours(channels, kMainChannel, now);
  }
  channels.CloseAllFiles();
  configuration.nodePath = configuration.nodeDir + "node.dat";
  configuration.dropPath = configuration.nodeDir + "tribbs.sys";
  return configuration;
}

}  // namespace nodebell
