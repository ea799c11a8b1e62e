#include "run/driver.h"

#include "console/console.h"
#include "engine/run_engine.h"
#include "engine/run_state.h"
#include "node/page_bell.h"
#include "run/command_line.h"
#include "run/exit_status.h"
#include "run/fatal_error.h"
#include "run/screen_observer.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

// Everything one run holds, from start-up to exit.
class Run {
 public:
  explicit Run(Host& host)
      : host_(host),
        console_(host.terminal, host.process),
        channels_(host.files, host.files.TextBlockSize() != 0 ? host.files.TextBlockSize()
                                                              : kDefaultBlockSize),
        screen_(console_, host.clock, channels_, host.process),
        engine_(host.clock, channels_, nodeFile_, screen_) {}

  int Execute() {
    savedBreak_ = host_.process.ExtendedBreak();
    host_.process.SetExtendedBreak(false);
    const bool hasCommandLine = PrepareCommandLine(host_.process.ArgumentText(), state_);
    if (engine_.Run(state_, hasCommandLine) != RunOutcome::kFailed) return EndRun(kSuccessStatus);
    const int status = EndRun(engine_.error()->number());
    // Where the screen cannot tell a reader what failed (it went to a log,
    // or standard error leads elsewhere than the terminal that shows it),
    // one line on standard error names the file and the dry run that
    // explains it; it comes last, after the final screen of a log.
    if (!host_.terminal.ShowsStandardError()) {
      const Text& name = engine_.concernName();
      host_.process.WriteStandardError(
          FailureNotice(status, name.empty() ? Text() : host_.files.Probe(name).hostPath,
                        CheckCommandFor(host_.process.Arguments())));
    }
    return status;
  }

 private:
  // Restores the break setting and shows the final screen; the engine has
  // closed every file.
  int EndRun(int status) {
    host_.process.SetExtendedBreak(savedBreak_);
    console_.Finish();
    return status;
  }

  Host& host_;
  Console console_;
  FileChannels channels_;
  UpdatingNodeFile nodeFile_;
  ScreenObserver screen_;
  RunEngine engine_;
  RunState state_;
  bool savedBreak_ = false;
};

}  // namespace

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
