// The run engine: the steps of one run, written once, asked to act or to
// report.
//
// The engine reads through the readers, decides with ChooseAction, and tells
// one RunObserver what happens, as it happens: the status screen paints it,
// the dry run reports it. The node file's step is a NodeFileStep, which
// updates the file in the run and only inspects it in the dry run. The engine
// catches the one run-time error that ends a run (a standard-library
// exhaustion becomes the RunError it stands for), tells the observer with
// the file whose step failed, and returns.
//
//   painted -> usage screen
//           -> reading the configuration -> configured
//                 -> quiet-hours stop
//                 -> list mode: caller list, drop file, scan -> caller found
//                                                             or not found
//                 -> switch mode
//              list and switch mode -> node file
//   any step -> failed
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/configuration.h"
#include "engine/run_state.h"
#include "host/host.h"
#include "node/caller_list.h"
#include "node/caller_names.h"
#include "run_error.h"
#include "text.h"

namespace nodebell {

class FileChannels;
class NodeFileStep;

// The file the step in progress reads or writes.
enum class RunFile { kNone, kConfiguration, kCallerList, kDropFile, kNodeFile };

// Told of each step of the run as it happens, in the order of the run. The
// configuration reader's own findings (ConfigurationObserver) come between
// ReadingConfiguration and Configured. Every event but Failed is told only
// of a step that happens; the default of each does nothing.
class RunObserver : public ConfigurationObserver {
 public:
  // Before anything else.
  virtual void Started() {}
  // The command line is empty.
  virtual void UsageScreen() {}
  // The command line has words; `state` holds them, the configuration name,
  // the switch word and the list-mode flag.
  virtual void CommandLineSplit(const RunState& /*state*/) {}
  // The configuration file is about to be read.
  virtual void ReadingConfiguration(std::string_view /*configPath*/) {}
  void TimeTaken(double) override {}
  void HeaderLine(int, std::string_view) override {}
  void Window(int, std::string_view, int) override {}
  // The configuration is read and every file closed again.
  virtual void Configured(const Configuration& /*configuration*/, std::int16_t /*listMode*/) {}
  // A quiet-hours window stops list mode.
  virtual void QuietHoursStop() {}
  // The steps from here on concern `file`, by the name they open it with:
  // a failure is put down to it.
  virtual void Concerns(RunFile /*file*/, std::string_view /*name*/) {}
  // The drop file has been read.
  virtual void CallerRead(const CallerNames& /*names*/) {}
  // Where the scan of the caller list is to tell each entry as it reads it
  // (MatchCallerListTelling): none, by default, for the run's bulk scan.
  virtual CallerListObserver* CallerListEntries() { return nullptr; }
  // The caller list has been scanned and every file closed: `found` 1 when
  // either name is listed, and the bell is to go on.
  virtual void CallerMatched(const CallerNames& /*names*/, std::int16_t /*found*/) {}
  // Switch mode is about to set the flag from the switch word.
  virtual void Switching(std::string_view /*word*/, std::string_view /*nodePath*/,
                         std::int16_t /*flag*/) {}
  // The run ends with `error`, raised in a step that concerned `file`, by
  // the name it was opened with (kNone and empty before any file); the
  // files the run opened are still open.
  virtual void Failed(const RunError& /*error*/, RunFile /*file*/, std::string_view /*name*/) {}

 protected:
  ~RunObserver() = default;
};

enum class RunOutcome { kUsageScreen, kBellOn, kBellOff, kQuietHoursStop, kFailed };

class RunEngine {
 public:
  RunEngine(Clock& clock, FileChannels& channels, NodeFileStep& nodeFile, RunObserver& observer)
      : clock_(clock), channels_(channels), nodeFile_(nodeFile), observer_(observer) {}

  // Runs the steps for the command line prepared into `state`
  // (`hasCommandLine` false: the command text was empty), and returns with
  // every file closed.
  RunOutcome Run(RunState& state, bool hasCommandLine);

  // The error that ended the run; set after kFailed.
  const std::optional<RunError>& error() const { return error_; }
  // The file the last step concerned, by the name it opens it with (empty
  // for none): after kFailed, the file the failure is put down to.
  const Text& concernName() const { return concernName_; }

 private:
  RunOutcome Steps(RunState& state, bool hasCommandLine);
  void Concerns(RunFile file, std::string_view name);

  Clock& clock_;
  FileChannels& channels_;
  NodeFileStep& nodeFile_;
  RunObserver& observer_;
  RunFile concern_ = RunFile::kNone;
  Text concernName_;
  std::optional<RunError> error_;
};

}  // namespace nodebell
