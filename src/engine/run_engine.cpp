/*
 * Carries one run from the split command line to the node file, telling the observer of each step
 * on the way. Run wraps Steps so that an error raised at any depth ends up in one place, and
 * Concerns keeps the current file up to date so that the failure can be put down to it.
 */
#include "engine/run_engine.h"

#include "node/bbs_files.h"
#include "node/caller_list.h"
#include "node/drop_file.h"
#include "node/page_bell.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {

RunOutcome RunEngine::Run(RunState& state, bool hasCommandLine) {
  // Stays kFailed when Steps throws, because the assignment inside the lambda is then never
  // reached.
  RunOutcome outcome = RunOutcome::kFailed;
  error_ = CatchRunErrors([&] { outcome = Steps(state, hasCommandLine); });
  if (error_) observer_.Failed(*error_, concern_, concernName_);
  // Comes after Failed, which is promised files that are still open, and also serves the early
  // returns of Steps.
  channels_.CloseAllFiles();
  return outcome;
}

RunOutcome RunEngine::Steps(RunState& state, bool hasCommandLine) {
  observer_.Started();
  if (!hasCommandLine) {
    observer_.UsageScreen();
    return RunOutcome::kUsageScreen;
  }
  observer_.CommandLineSplit(state);

  Concerns(RunFile::kConfiguration, state.configPath);
  observer_.ReadingConfiguration(state.configPath);
  state.configuration =
      ReadConfiguration(clock_, channels_, state.configPath, state.listMode, observer_);
  const Configuration& configuration = state.configuration;
  observer_.Configured(configuration, state.listMode);

  std::int16_t flag = 0;
  switch (ChooseAction(state.listMode, configuration.quietBlock)) {
    case RunAction::kQuietHoursStop: observer_.QuietHoursStop(); return RunOutcome::kQuietHoursStop;
    case RunAction::kListMode: {
      Concerns(RunFile::kCallerList, kCallerListName);
      // The list is opened before the drop file is read, so when both would fail, the error
      // concerns the list.
      OpenTextFile(channels_, kCallerListName, kCallerListChannel);
      Concerns(RunFile::kDropFile, configuration.dropPath);
      const CallerNames names = ReadDropFile(channels_, configuration.dropPath);
      observer_.CallerRead(names);
      // Names the list again, since the drop file was the last concern and a scan error would be
      // put down to it.
      Concerns(RunFile::kCallerList, kCallerListName);
      if (CallerListObserver* entries = observer_.CallerListEntries()) {
        flag = MatchCallerListTelling(channels_, names, *entries);
      } else {
        flag = MatchCallerList(channels_, names);
      }
      channels_.CloseAllFiles();
      observer_.CallerMatched(names, flag);
      break;
    }
    case RunAction::kSwitchMode:
      flag = FlagFromSwitchWord(state.switchWord);
      observer_.Switching(state.switchWord, configuration.nodePath, flag);
      break;
  }
  Concerns(RunFile::kNodeFile, configuration.nodePath);
  nodeFile_.SetPageBell(channels_, configuration.nodePath, flag);
  // Only a flag of exactly 1 counts as on.
  return flag == 1 ? RunOutcome::kBellOn : RunOutcome::kBellOff;
}

void RunEngine::Concerns(RunFile file, std::string_view name) {
  concern_ = file;
  concernName_ = Text(name);
  observer_.Concerns(file, name);
}

}  // namespace nodebell
