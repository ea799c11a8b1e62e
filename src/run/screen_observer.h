// The run as the status screen shows it: the observer of the run engine that
// paints each step into the screen model, and the fatal-error report when a
// step fails.
#pragma once

#include "engine/run_engine.h"
#include "host/host.h"

namespace nodebell {

class Console;
class FileChannels;

class ScreenObserver final : public RunObserver {
 public:
  ScreenObserver(Console& console, Clock& clock, FileChannels& channels, Process& process)
      : console_(console), clock_(clock), channels_(channels), process_(process) {}

  void Started() override;
  void UsageScreen() override;
  void ReadingConfiguration(std::string_view configPath) override;
  void Configured(const Configuration& configuration, std::int16_t listMode) override;
  void QuietHoursStop() override;
  void CallerMatched(const CallerNames& names, std::int16_t found) override;
  void Switching(std::string_view word, std::string_view nodePath, std::int16_t flag) override;
  void Failed(const RunError& error, RunFile file, std::string_view name) override;

 private:
  Console& console_;
  Clock& clock_;
  FileChannels& channels_;
  Process& process_;
};

}  // namespace nodebell
