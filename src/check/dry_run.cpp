#include "check/dry_run.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "check/check_report.h"
#include "check/findings.h"
#include "config/configuration.h"
#include "config/quiet_hours.h"
#include "engine/run_engine.h"
#include "node/bbs_files.h"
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

class DryRun final : public RunObserver {
 public:
  DryRun(Clock& clock, FileSystem& files)
      : files_(files), channels_(files), engine_(clock, channels_, nodeFile_, *this) {}

  CheckResult Execute(RunState planned, bool hasCommandLine) {
    CheckResult result;
    switch (engine_.Run(planned, hasCommandLine)) {
      case RunOutcome::kUsageScreen: result.outcome = CheckOutcome::kUsageScreen; break;
      case RunOutcome::kBellOn: result.outcome = CheckOutcome::kBellOn; break;
      case RunOutcome::kBellOff: result.outcome = CheckOutcome::kBellOff; break;
      case RunOutcome::kQuietHoursStop: result.outcome = CheckOutcome::kQuietHoursStop; break;
      case RunOutcome::kFailed:
        result.outcome = CheckOutcome::kError;
        result.errorNumber = engine_.error()->number();
        break;
    }
    if (result.outcome == CheckOutcome::kBellOn || result.outcome == CheckOutcome::kBellOff) {
      NodeFacts(nodeFile_.view());
    }
    if (result.outcome == CheckOutcome::kError) {
      if (failedIn_ == RunFile::kDropFile || failedIn_ == RunFile::kCallerList) {
        // The list mode's files as far as it got, for the line numbers.
        const bool dropFileShort =
            result.errorNumber == kInputPastEndOfFile && failedIn_ == RunFile::kDropFile;
        if (dropReached_) SurveyDropFile(dropPath_, dropFileShort);
        if (listOpened_) report_.File("caller list", HostPath(kCallerListName));
      }
      result.errorFile = concernPath_;
    }
    report_.Result(ResultText(result));
    result.warnings = report_.warnings();
    result.report = report_.Rendered();
    return result;
  }

 private:
  // ---- The steps of the run, as the engine tells them -------------------

  void UsageScreen() override { report_.File("command line", "(empty)"); }

  void CommandLineSplit(const RunState& planned) override {
    Text words;
    for (int slot = 1; slot <= planned.commandLine.count; ++slot) {
      words += (slot > 1 ? " " : "") + planned.commandLine.words[slot];
    }
    report_.File("command line",
                 words + (planned.listMode == 1 ? " (list mode)" : " (switch mode)"));
  }

  void ReadingConfiguration(std::string_view configPath) override {
    configPath_ = concernPath_;
    report_.File("config file", configPath.empty() ? "(no name)" : configPath_);
    if (const std::string_view dot = DotComponent(configPath); !dot.empty()) {
      report_.Warning(configPath_, 0, DotText(dot));
    }
  }

  void Configured(const Configuration& configuration, std::int16_t listMode) override {
    ReportWindows(configuration, listMode);
  }

  void Switching(std::string_view word, std::string_view, std::int16_t flag) override {
    report_.Fact("switch word: " + Quoted(word) +
                 (flag == 1 ? ", the bell goes on" : ", not ON: the bell goes off"));
  }

  void Concerns(RunFile file, std::string_view name) override {
    if (file == RunFile::kCallerList) listOpened_ = true;
    if (file == RunFile::kDropFile) {
      dropReached_ = true;
      dropPath_ = Text(name);
    }
    concernPath_ = name.empty() ? Text("-") : HostPath(name);
    if (file == RunFile::kNodeFile) report_.File("node file", concernPath_);
  }

  void CallerRead(const CallerNames& names) override { names_ = names; }

  void CallerMatched(const CallerNames& names, std::int16_t) override {
    SurveyDropFile(dropPath_, false);
    SurveyCallerList(names);
  }

  void Failed(const RunError&, RunFile file, std::string_view) override { failedIn_ = file; }

  void NodeFacts(const NodeFileView& view) {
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
                          Quoted(Text(line) + Text(kNodeFileName)) + " and the drop file " +
                          Quoted(Text(line) + Text(kDropFileName)));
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

  void SurveyCallerList(const CallerNames& names) {
    const Text path = HostPath(kCallerListName);
    report_.File("caller list", path);
    const Text callerName = NormaliseName(names.callerName);
    const Text secondName = NormaliseName(names.secondName);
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
        NearMatchWarning(path, lineNumber, entry, names);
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

  FileSystem& files_;
  FileChannels channels_;
  InspectingNodeFile nodeFile_;
  RunEngine engine_;
  CheckReport report_;
  double now_ = 0;
  Text configPath_;
  Text concernPath_ = "-";
  Text dropPath_;
  RunFile failedIn_ = RunFile::kNone;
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
