/*
 * Decides from file stamps whether the drop file calls for a run, then runs list mode and keeps
 * the stamp that belongs to it. Settle supplies a steady stamp; AfterWrite compares its RecordOf
 * text with the stored record before the run and stores the same text after it. The stamp must be
 * equal before and after a run, otherwise the file is settled and read again. Runs go through
 * ListModeProcess, which replaces the arguments and forwards the rest to the real process.
 */
#include "run/after_write.h"

#include "run/driver.h"
#include "run/exit_status.h"

namespace nodebell {
namespace {

// The process of the service with the command line of list mode on the
// configuration file, so that the run, its failure line and the --check it
// suggests read `nodebell CFG`.
class ListModeProcess : public Process {
 public:
  ListModeProcess(Process& process, std::string config)
      : process_(process), config_(std::move(config)) {}
  std::string ArgumentText() const override { return config_; }
  std::vector<std::string> Arguments() const override { return {config_}; }
  OsVersion Version() const override { return process_.Version(); }
  bool StandardInputIsConsole() const override { return process_.StandardInputIsConsole(); }
  bool StandardOutputIsConsole() const override { return process_.StandardOutputIsConsole(); }
  bool ExtendedBreak() const override { return process_.ExtendedBreak(); }
  void SetExtendedBreak(bool on) override { process_.SetExtendedBreak(on); }
  void WriteStandardOutput(std::string_view bytes) override { process_.WriteStandardOutput(bytes); }
  void WriteStandardError(std::string_view bytes) override { process_.WriteStandardError(bytes); }
  void BeginKeyWait() override { process_.BeginKeyWait(); }
  void WaitForKey() override { process_.WaitForKey(); }

 private:
  // Borrowed, so the real process must outlive the wrapper; AfterWrite keeps the wrapper local.
  Process& process_;
  std::string config_;
};

enum class Settled { kWritten, kMissingOrEmpty, kStillChanging };

struct Settling {
  Settled how;
  FileStamp stamp;
};

// Waits until two looks half a second apart see the same file, for the
// bound at most.
Settling Settle(ServiceHost& service, const std::string& drop) {
  FileStamp seen = service.Stamp(drop);
  // A file that differs at each look is given up after 20 sleeps, as 20 x 500 ms reaches the bound
  // of 10000. Equality is tested before the bound, so a file that agrees on the twentieth look
  // still counts as settled.
  for (int waited = 0;;) {
    service.Sleep(kSettleMilliseconds);
    waited += kSettleMilliseconds;
    const FileStamp now = service.Stamp(drop);
    if (now == seen) {
      return {now.exists && now.size > 0 ? Settled::kWritten : Settled::kMissingOrEmpty, now};
    }
    if (waited >= kSettleBoundMilliseconds) return {Settled::kStillChanging, now};
    seen = now;
  }
}

// The line that says why no run follows a settling.
std::string WhyNoRun(Settled how, const std::string& drop) {
  if (how == Settled::kMissingOrEmpty) {
    return "nodebell: " + drop + ": missing or empty: no caller, nothing to do\n";
  }
  return "nodebell: " + drop + ": still changing after " +
         std::to_string(kSettleBoundMilliseconds / 1000) +
         " s: not read, nothing to do until it is written again\n";
}

}  // namespace

std::string RecordOf(std::string_view path, const FileStamp& stamp) {
  return std::string(path) + "\n" + std::to_string(stamp.device) + " " +
         std::to_string(stamp.inode) + " " + std::to_string(stamp.size) + " " +
         std::to_string(stamp.modified) + " " + std::to_string(stamp.changed) + "\n";
}

int AfterWrite(Host& host, ServiceHost& service, const std::string& config) {
  ListModeProcess process(host.process, config);
  Host run{host.clock, process, host.terminal, host.files};
  const std::string drop = service.TriggerPath();
  // With no trigger there is no file to watch, so the record is neither read nor written.
  if (drop.empty()) return RunNodebell(run);

  Settling settled = Settle(service, drop);
  if (settled.how != Settled::kWritten) {
    host.process.WriteStandardOutput(WhyNoRun(settled.how, drop));
    return kSuccessStatus;
  }
  if (service.ReadRecord() == RecordOf(drop, settled.stamp)) {
    host.process.WriteStandardOutput("nodebell: " + drop +
                                     ": not written since the last run, nothing to do\n");
    return kSuccessStatus;
  }
  for (;;) {
    const int status = RunNodebell(run);
    // The status plays no part here: a failed run is recorded too, so the same unchanged file does
    // not start it again.
    if (service.Stamp(drop) == settled.stamp) {
      if (!service.WriteRecord(RecordOf(drop, settled.stamp))) {
        host.process.WriteStandardError(
            "nodebell: cannot keep the record of the last read drop file (the service's "
            "runtime directory): an unchanged drop file will start a run again\n");
      }
      return status;
    }
    // Written again while the run went on: the bell follows the last write.
    settled = Settle(service, drop);
    // The record is left as it was, so it still describes an earlier file and a later write will
    // be read.
    if (settled.how != Settled::kWritten) {
      host.process.WriteStandardOutput(WhyNoRun(settled.how, drop));
      return status;
    }
  }
}

}  // namespace nodebell
