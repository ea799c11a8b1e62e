#include "check/dry_run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "check/check_report.h"
#include "check/findings.h"
#include "config/configuration.h"
#include "config/quiet_hours.h"
#include "console/screen.h"
#include "node/caller_list.h"
#include "node/page_bell.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

// The drop file's lines that the second reading looks at: the run reads 19
// items, one a line where each number stands alone on its line.
constexpr int kDropFileLines = 19;

Text Number(double value) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.10g", value);
  return shown;
}

Text TimeOfDay(double now) {
  const int value = static_cast<int>(now);
  char shown[8];
  std::snprintf(shown, sizeof shown, "%02d:%02d", value / 100 % 100, value % 100);
  return shown;
}

struct WindowSeen {
  int lineNumber = 0;
  Text line;
  int decision = -1;
};

class DryRun final : public ConfigurationObserver, public ListModeObserver {
 public:
  DryRun(Clock& clock, FileSystem& files) : clock_(clock), files_(files), channels_(files) {}

  CheckResult Execute(const RunState& planned, bool hasCommandLine) {
    CheckResult result;
    if (!hasCommandLine) {
      report_.File("command line", "(empty)");
      result.outcome = CheckOutcome::kUsageScreen;
    } else {
      Text words;
      for (int slot = 1; slot <= planned.commandLine.count; ++slot) {
        words += (slot > 1 ? " " : "") + planned.commandLine.words[slot];
      }
      report_.File("command line",
                   words + (planned.listMode == 1 ? " (list mode)" : " (switch mode)"));
      try {
        result.outcome = Engine(planned);
      } catch (const RunError& error) {
        Failed(result, error.number());
      } catch (const std::bad_alloc&) {
        Failed(result, kOutOfMemory);
      } catch (const std::length_error&) {
        Failed(result, kOutOfStringSpace);
      }
    }
    channels_.CloseAllFiles();
    report_.Result(ResultText(result));
    result.warnings = report_.warnings();
    result.report = report_.Rendered();
    return result;
  }

 private:
  // ---- The engine: the run's steps, reporting instead of acting ---------

  CheckOutcome Engine(const RunState& planned) {
    Concern(planned.configPath);
    configPath_ = concernPath_;
    report_.File("config file", planned.configPath.empty() ? "(no name)" : configPath_);
    if (const std::string_view dot = DotComponent(planned.configPath); !dot.empty()) {
      report_.Warning(configPath_, 0, DotText(dot));
    }
    Screen unseen;  // takes the reading line; never shown
    const Configuration configuration =
        ReadConfiguration(unseen, clock_, channels_, planned.configPath, planned.listMode, *this);
    ReportWindows(configuration, planned.listMode);

    std::int16_t flag = 0;
    switch (ChooseAction(planned.listMode, configuration.quietBlock)) {
      case RunAction::kQuietHoursStop: return CheckOutcome::kQuietHoursStop;
      case RunAction::kSwitchMode:
        flag = FlagFromSwitchWord(planned.switchWord);
        report_.Fact("switch word: " + Quoted(planned.switchWord) +
                     (flag == 1 ? ", the bell goes on" : ", not ON: the bell goes off"));
        break;
      case RunAction::kListMode: flag = ListMode(configuration.dropPath); break;
    }
    InspectNode(configuration.nodePath);
    return flag == 1 ? CheckOutcome::kBellOn : CheckOutcome::kBellOff;
  }

  std::int16_t ListMode(std::string_view dropPath) {
    CallerMatch match;
    try {
      match = FindCaller(channels_, dropPath, *this);
    } catch (const RunError& error) {
      const bool dropFileShort = error.number() == kInputPastEndOfFile && concernName_ == dropPath;
      const Text failedName = concernName_;
      channels_.CloseAllFiles();
      if (dropReached_) SurveyDropFile(dropPath, dropFileShort);
      if (listOpened_) report_.File("caller list", HostPath(kCallerListName));
      Concern(failedName);
      throw;
    }
    SurveyDropFile(dropPath, false);
    SurveyCallerList(match);
    return match.found;
  }

  void InspectNode(std::string_view nodePath) {
    Concern(nodePath);
    report_.File("node file", concernPath_);
    const NodeFileView view = InspectNodeFile(channels_, nodePath);
    if (!view.exists) {
      report_.Fact("page bell now: missing");
      report_.Note(concernPath_, 0, "the node file does not exist: the run would create it");
      return;
    }
    if (view.held < kNodeRecordSize) {
      report_.Fact("page bell now: short (" + std::to_string(view.held) + " bytes)");
      report_.Warning(concernPath_, 0,
                      "the node file holds " + std::to_string(view.held) +
                          " bytes, less than one record of 256: the run fills it up to 256 "
                          "with zero bytes");
      return;
    }
    const std::uint8_t low = view.record[kPageBellOffset];
    const std::uint8_t high = view.record[kPageBellOffset + 1];
    if (low == 1 && high == 0) {
      report_.Fact("page bell now: on");
    } else if (low == 0 && high == 0) {
      report_.Fact("page bell now: off");
    } else {
      char bytes[16];
      std::snprintf(bytes, sizeof bytes, "%02X %02X", low, high);
      report_.Fact(std::string("page bell now: neither on nor off (bytes 115-116: ") + bytes + ")");
    }
  }

  // ---- What the readers show ---------------------------------------------

  void TimeTaken(double now) override { now_ = now; }

  void HeaderLine(int lineNumber, std::string_view line) override {
    LineWarnings(configPath_, lineNumber, line);
    if (lineNumber == 3) NodeDirectory(line);
    if (lineNumber == 4) {
      report_.Fact(std::string("quiet hours (line 4): ") +
                   (UpperCased(line) == "YES" ? "on" : "off"));
      if (ReadsAsYesButForBlanks(line)) {
        report_.Warning(configPath_, 4,
                        Quoted(line) +
                            " would switch quiet hours on but for the blanks around "
                            "it: quiet hours are off");
      }
    }
  }

  void NodeDirectory(std::string_view line) {
    report_.Fact("node directory (line 3): " +
                 (line.empty() ? Text("empty, the current directory") : Quoted(line)));
    if (!line.empty() && !EndsInSeparator(line)) {
      report_.Warning(configPath_, 3,
                      "the node directory " + Quoted(line) +
                          " does not end in \\ or /: the node file is " +
                          Quoted(Text(line) + "node.dat") + " and the drop file " +
                          Quoted(Text(line) + "tribbs.sys"));
    }
    if (HasBlankAtEnds(line)) {
      report_.Warning(configPath_, 3,
                      "the node directory " + Quoted(line) +
                          " begins or ends with a blank, which stays part of the path");
    }
    if (const std::string_view dot = DotComponent(line); !dot.empty()) {
      report_.Warning(configPath_, 3, DotText(dot));
    }
  }

  void Window(int lineNumber, std::string_view line, int decision) override {
    LineWarnings(configPath_, lineNumber, line);
    windows_.push_back(WindowSeen{lineNumber, Text(line), decision});
    if (!IsWellFormedWindow(line)) {
      const WindowTimes times = ReadWindowTimes(line);
      report_.Warning(configPath_, lineNumber,
                      Quoted(line) +
                          " is not a window of the form HHMM-HHMM (hours 00-24, minutes "
                          "00-59): it reads as " +
                          Number(times.start) + " to " + Number(times.end) +
                          (decision < 0 ? ", which has no effect" : ""));
    }
  }

  void ReportWindows(const Configuration& configuration, std::int16_t listMode) {
    if (!configuration.quietHoursOn) return;
    if (listMode != 1) {
      report_.Fact("windows (line 5 on): not read in switch mode");
      return;
    }
    const WindowSeen* decider = nullptr;
    for (const WindowSeen& window : windows_) {
      if (window.decision >= 0) decider = &window;
    }
    if (decider == nullptr) {
      report_.Fact("windows (line 5 on): no line with unequal times, so none blocks");
      return;
    }
    report_.Fact("deciding window (line " + std::to_string(decider->lineNumber) +
                 "): " + Quoted(decider->line) +
                 (decider->decision == 1 ? " blocks at " : " does not block at ") +
                 TimeOfDay(now_));
    for (const WindowSeen& window : windows_) {
      if (&window == decider || window.decision < 0 || !BlocksAtSomeTime(window.line)) continue;
      report_.Warning(configPath_, window.lineNumber,
                      "window " + Quoted(window.line) +
                          " has no effect: only the last window line with unequal times "
                          "decides, line " +
                          std::to_string(decider->lineNumber));
    }
  }

  void Reading(std::string_view name) override {
    if (name == kCallerListName) listOpened_ = true;
    if (name != kCallerListName) dropReached_ = true;
    Concern(name);
  }

  void CallerRead(const CallerNames& names) override { names_ = names; }

  // ---- Second readings, for the line numbers -----------------------------

  void SurveyDropFile(std::string_view dropPath, bool dropFileShort) {
    const Text path = HostPath(dropPath);
    report_.File("drop file", path);
    if (names_) {
      report_.Fact("caller name (item 2): " + Quoted(names_->callerName));
      report_.Fact("second name (item 19): " + Quoted(names_->secondName));
    }
    int lines = 0;
    try {
      OpenTextFile(channels_, dropPath, kMainChannel);
      Text line;
      while (lines < kDropFileLines && !AtEndOfFile(channels_, kMainChannel)) {
        ReadTextLineInto(channels_, kMainChannel, line);
        LineWarnings(path, ++lines, line);
      }
    } catch (const RunError&) {
      // Whatever failed the run is its result; this reading only numbers lines.
    }
    channels_.CloseAllFiles();
    if (dropFileShort) {
      report_.Warning(path, 0,
                      "the drop file holds " + std::to_string(lines) +
                          (lines == 1 ? " line" : " lines") +
                          ", fewer than the 19 items the run reads");
    }
  }

  void SurveyCallerList(const CallerMatch& match) {
    const Text path = HostPath(kCallerListName);
    report_.File("caller list", path);
    const Text callerName = NormaliseName(match.names.callerName);
    const Text secondName = NormaliseName(match.names.secondName);
    int firstMatch = 0;
    int matches = 0;
    std::string_view matched;
    try {
      OpenTextFile(channels_, kCallerListName, kCallerListChannel);
      Text entry;
      int lineNumber = 0;
      do {
        ReadTextLineInto(channels_, kCallerListChannel, entry);
        ++lineNumber;
        LineWarnings(path, lineNumber, entry);
        if (IsBlankEntry(entry)) {
          report_.Warning(path, lineNumber,
                          "an empty entry: it matches every caller whose name is empty");
        }
        const Text normal = NormaliseName(entry);
        if (normal == callerName || normal == secondName) {
          if (++matches == 1) {
            firstMatch = lineNumber;
            matched = normal == callerName ? "the caller name" : "the second name";
          }
          continue;
        }
        NearMatchWarning(path, lineNumber, entry, match.names);
      } while (!AtEndOfFile(channels_, kCallerListChannel));
    } catch (const RunError&) {
      // As above: the scan of the run has already succeeded.
    }
    channels_.CloseAllFiles();
    if (matches == 0) {
      report_.Fact("no line matches the caller name or the second name");
    } else {
      report_.Fact("line " + std::to_string(firstMatch) + " matches " + std::string(matched) +
                   (matches > 1 ? " (and " + std::to_string(matches - 1) + " more lines)" : ""));
    }
  }

  void NearMatchWarning(const Text& path, int lineNumber, std::string_view entry,
                        const CallerNames& names) {
    std::string_view which = "the caller name";
    std::string_view name = names.callerName;
    std::vector<std::string_view> reasons = NearMatch(entry, name);
    if (reasons.empty()) {
      which = "the second name";
      name = names.secondName;
      reasons = NearMatch(entry, name);
    }
    if (reasons.empty()) return;
    Text but;
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      if (i > 0) but += i + 1 == reasons.size() ? " and " : ", ";
      but += reasons[i];
    }
    report_.Warning(path, lineNumber,
                    Quoted(entry) + " would match " + std::string(which) + " " + Quoted(name) +
                        " but for " + but);
  }

  // ---- Shared pieces -----------------------------------------------------

  void LineWarnings(const Text& path, int lineNumber, std::string_view line) {
    if (lineNumber == 1 && StartsWithByteOrderMark(line)) {
      report_.Warning(path, 1,
                      "the file begins with a UTF-8 byte-order mark, which is read as part of "
                      "the first line");
    }
    if (HoldsLf(line)) {
      report_.Warning(path, lineNumber,
                      "the line holds an LF: only CR or CR LF ends a line, so LF-only line "
                      "ends join lines into one (convert with unix2dos)");
    }
  }

  static Text DotText(std::string_view dot) {
    return "the path holds " + Quoted(dot) +
           ", a name beginning with a dot, which the run refuses with error 64 (" +
           std::string(ErrorMessage(kBadFileName)) + ")";
  }

  Text HostPath(std::string_view name) { return files_.Probe(name).hostPath; }

  // The file the step now running reads: a failure is put down to it.
  void Concern(std::string_view name) {
    concernName_ = Text(name);
    concernPath_ = name.empty() ? Text("-") : HostPath(name);
  }

  void Failed(CheckResult& result, int number) {
    result.outcome = CheckOutcome::kError;
    result.errorNumber = number;
    result.errorFile = concernPath_;
  }

  static Text ResultText(const CheckResult& result) {
    switch (result.outcome) {
      case CheckOutcome::kUsageScreen: return "usage screen";
      case CheckOutcome::kBellOn: return "bell on";
      case CheckOutcome::kBellOff: return "bell off";
      case CheckOutcome::kQuietHoursStop: return "bell unchanged (quiet hours)";
      case CheckOutcome::kError: break;
    }
    return "error " + std::to_string(result.errorNumber) + " (" +
           std::string(ErrorMessage(result.errorNumber)) + ") " + EscapeText(result.errorFile);
  }

  Clock& clock_;
  FileSystem& files_;
  FileChannels channels_;
  CheckReport report_;
  double now_ = 0;
  Text configPath_;
  Text concernName_;
  Text concernPath_ = "-";
  std::vector<WindowSeen> windows_;
  std::optional<CallerNames> names_;
  bool listOpened_ = false;
  bool dropReached_ = false;
};

}  // namespace

CheckResult CheckRun(Clock& clock, FileSystem& files, const RunState& planned,
                     bool hasCommandLine) {
  DryRun dryRun(clock, files);
  return dryRun.Execute(planned, hasCommandLine);
}

}  // namespace nodebell
