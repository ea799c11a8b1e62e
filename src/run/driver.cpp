#include "run/driver.h"

#include <new>
#include <source_location>
#include <stdexcept>

#include "config/configuration.h"
#include "console/console.h"
#include "console/status_screen.h"
#include "node/caller_list.h"
#include "node/page_bell.h"
#include "run/command_line.h"
#include "run/fatal_error.h"
#include "run_error.h"
#include "run_state.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

constexpr std::int16_t kMaxWords = 10;

// Everything one run holds, from start-up to exit.
class Run {
 public:
  explicit Run(Host& host)
      : host_(host), console_(host.terminal, host.process), channels_(host.files) {}

  int Execute() {
    savedBreak_ = host_.process.ExtendedBreak();
    host_.process.SetExtendedBreak(false);
    try {
      Sequence();
      return EndRun(0);
    } catch (const RunError& error) {
      return Fail(error);
    } catch (const std::bad_alloc&) {
      // Memory ran out inside the standard library, where no address of the
      // failing operation is known: the report names this place instead.
      return Fail(RunError(kOutOfMemory, CodeAddress::Of(SourceLocation::current())));
    } catch (const std::length_error&) {
      // A text grown past what a string can hold: the text storage is spent.
      // Left uncaught it would end the process with a message on standard
      // error and the break setting never restored.
      return Fail(RunError(kOutOfStringSpace, CodeAddress::Of(SourceLocation::current())));
    }
  }

 private:
  // The run, step by step; the action of the last step ends the run.
  void Sequence() {
    Screen& screen = console_.screen();
    PaintStatusScreen(screen, host_.clock);
    if (!PrepareCommandLine(host_.process.ArgumentText(), state_)) {
      ShowUsageBlock(screen);
      channels_.CloseAllFiles();
      return;
    }

    state_.configuration =
        ReadConfiguration(screen, host_.clock, channels_, state_.configPath, state_.listMode);
    const Configuration& configuration = state_.configuration;
    screen.Locate(18, 2);
    if (configuration.quietBlock == 1) ShowQuietHoursLine(screen);

    switch (ChooseAction(state_.listMode, configuration.quietBlock)) {
      case RunAction::kListMode:
        RunListMode(screen, channels_, configuration.dropPath, configuration.nodePath);
        break;
      case RunAction::kSwitchMode:
        RunSwitchMode(screen, channels_, state_.switchWord, configuration.nodePath);
        break;
      case RunAction::kQuietHoursStop:
        SetStopPosition(screen);
        channels_.CloseAllFiles();
        break;
    }
  }

  int Fail(const RunError& error) {
    ReportFatalError(error, console_, channels_, host_.process);
    return EndRun(error.number());
  }

  // Closes every file, restores the break setting and shows the final screen.
  int EndRun(int status) {
    channels_.CloseAllFiles();
    host_.process.SetExtendedBreak(savedBreak_);
    console_.Finish();
    return status;
  }

  Host& host_;
  Console console_;
  FileChannels channels_;
  RunState state_;
  bool savedBreak_ = false;
};

}  // namespace

bool PrepareCommandLine(std::string_view argumentText, RunState& state) {
  const Text commandText = CommandText(argumentText);
  if (commandText.empty()) return false;
  state.maxWords = kMaxWords;
  SplitCommandLine(commandText, state.commandLine.count, state.commandLine.words, state.maxWords);
  state.configPath = state.commandLine.words[1];
  state.switchWord = state.commandLine.words[2];
  if (state.switchWord.empty()) state.listMode = 1;
  return true;
}

int RunNodebell(Host& host) {
  const OsVersion version = host.process.Version();
  if (version.major < 2) return kStartUpFailureStatus;
  if (version.major == 2 && version.minor < 10) {
    host.process.WriteStandardOutput("\r\nRequires DOS 2.10 or later\r\n");
    return kStartUpFailureStatus;
  }
  Run run(host);
  return run.Execute();
}

}  // namespace nodebell
