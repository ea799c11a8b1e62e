#include "check/dry_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "check/caller_list_survey.h"
#include "check/check_report.h"
#include "check/findings.h"
#include "config/configuration.h"
#include "config/quiet_hours.h"
#include "engine/run_engine.h"
#include "node/bbs_files.h"
#include "node/caller_list.h"
#include "node/drop_file.h"
#include "node/page_bell.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

// The label of a line of the configuration file, "(line 3)", of its
// windows, "(line 5 on)", and of an item of the drop file, "(item 2)".
Text LineLabel(int line) { return "(line " + std::to_string(line) + ")"; }
Text WindowsLabel() { return "windows (line " + std::to_string(kFirstWindowLine) + " on)"; }
Text ItemLabel(int item) { return "(item " + std::to_string(item) + ")"; }

struct WindowSeen {
  int lineNumber = 0;
  Text line;
  int decision = -1;
};

// A diagnostic of the configuration file, held until the file is read
// whole: only then can the raw bytes be looked at without taking a read of
// the run's own.
struct HeldDiagnostic {
  Finding finding;  // its file is set when it is told
  // About the bytes of its line (an LF, a byte-order mark): moot in a file
  // that is in UTF-16, which the warning of its encoding explains.
  bool aboutBytes = false;
};

// The bytes the first look at a file's encoding takes.
constexpr std::size_t kHeadBytes = 512;

// Who reads a command-line mistake: the program itself, as a compiler
// driver names itself.
constexpr std::string_view kCommandLineSource = "nodebell";

class DryRun final : public RunObserver {
 public:
  DryRun(Clock& clock, FileSystem& files)
      : files_(files), channels_(files), engine_(clock, channels_, nodeFile_, *this) {}

  CheckResult Execute(RunState planned, bool hasCommandLine) {
    CheckResult result;
    result.outcome = engine_.Run(planned, hasCommandLine);
    if (result.outcome == RunOutcome::kBellOn || result.outcome == RunOutcome::kBellOff) {
      NodeFacts(nodeFile_.view());
    }
    if (result.outcome == RunOutcome::kFailed) {
      result.errorNumber = engine_.error()->number();
      if (failedIn_ == RunFile::kConfiguration) ConfigurationRead(false);
      if (failedIn_ == RunFile::kDropFile || failedIn_ == RunFile::kCallerList) {
        // The list mode's files as far as it got, for the line numbers.
        const bool dropFileShort =
            result.errorNumber == kInputPastEndOfFile && failedIn_ == RunFile::kDropFile;
        if (dropReached_) SurveyDropFile(dropPath_, dropFileShort);
        if (listOpened_) {
          const Text path = FileLine("caller list", kCallerListName);
          // The first read of the scan found the end: nothing before it or
          // before a Ctrl-Z.
          if (result.errorNumber == kInputPastEndOfFile && failedIn_ == RunFile::kCallerList) {
            report_.Warning(FindingTopic::kEmptyCallerList, path, 0,
                            "the caller list is empty, so the run ends with error 62",
                            "list one caller a line");
          }
        }
      }
      result.errorFile = concernPath_;
    }
    report_.Result(ResultText(result));
    result.warnings = report_.warnings();
    result.findings = report_.findings();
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
    configName_ = Text(configPath);
    report_.File("config file", configPath.empty() ? "(no name)" : configPath_);
    if (!configPath.empty()) {
      CaseTwinWarnings(concernProbe_);
      LinkWarnings(concernProbe_);
    }
    if (const std::string_view dot = DotComponent(configPath); !dot.empty()) {
      report_.Warning(FindingTopic::kDotInPath, configPath_, 0, DotText(dot));
    }
  }

  void Configured(const Configuration& configuration, std::int16_t listMode) override {
    ConfigurationRead(true);
    ReportWindows(configuration, listMode);
  }

  void Switching(std::string_view word, std::string_view, std::int16_t flag) override {
    report_.Fact("switch word: " + Quoted(word) +
                 (flag == 1 ? ", the bell goes on" : ", not ON: the bell goes off"));
    if (!IsOnOrOff(word)) {
      report_.Warning(
          FindingTopic::kSwitchWordNeitherOnNorOff, kCommandLineSource, 0,
          "the switch word " + Quoted(word) + " is neither ON nor OFF: the run turns the bell off");
    }
  }

  void Concerns(RunFile file, std::string_view name) override {
    if (file == RunFile::kCallerList) listOpened_ = true;
    if (file == RunFile::kDropFile) {
      dropReached_ = true;
      dropPath_ = Text(name);
    }
    concernProbe_ = name.empty() ? PathProbe{} : files_.Probe(name);
    concernPath_ = name.empty() ? Text("-") : concernProbe_.hostPath;
    if (file == RunFile::kNodeFile) {
      report_.File("node file", concernPath_);
      CaseTwinWarnings(concernProbe_);
      LinkWarnings(concernProbe_);
    }
  }

  void CallerRead(const CallerNames& names) override {
    names_ = names;
    entries_.Names(names);
  }

  CallerListObserver* CallerListEntries() override { return &entries_; }

  void CallerMatched(const CallerNames&, std::int16_t) override {
    SurveyDropFile(dropPath_, false);
    CallerListFindings();
  }

  void Failed(const RunError&, RunFile file, std::string_view) override { failedIn_ = file; }

  void NodeFacts(const NodeFileView& view) {
    if (!view.exists) {
      report_.Fact("page bell now: missing");
      report_.Note(FindingTopic::kNodeFileMissing, concernPath_, 0,
                   "the node file does not exist: the run would create it");
      return;
    }
    if (view.held < kNodeRecordSize) {
      report_.Fact("page bell now: short (" + std::to_string(view.held) + " bytes)");
      report_.Warning(FindingTopic::kNodeFileShort, concernPath_, 0,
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
      report_.Fact("page bell now: neither on nor off (" + PageBellPlace() + ": " + bytes + ")");
    }
  }

  // ---- What the readers show ---------------------------------------------

  void TimeTaken(double now) override { now_ = now; }

  // The configuration's facts are told as its lines are read; its warnings
  // and notes are held (Hold) and told once it is read whole.
  void HeaderLine(int lineNumber, std::string_view line) override {
    // Lines 1 and 2 are read and dropped: a mark there changes nothing.
    HoldLineDiagnostics(lineNumber, line, lineNumber <= 2);
    if (lineNumber == kNodeDirectoryLine) NodeDirectory(line);
    if (lineNumber == kQuietHoursLine) {
      report_.Fact("quiet hours " + LineLabel(kQuietHoursLine) + ": " +
                   (SwitchesQuietHoursOn(line) ? "on" : "off"));
      if (ReadsAsYesButForBlanks(line)) {
        Hold(FindingTopic::kYesButForBlanks, kQuietHoursLine,
             Quoted(line) +
                 " would switch quiet hours on but for the blanks around it: quiet "
                 "hours are off");
      } else if (!IsQuietHoursWord(line)) {
        quietHoursWord_ = Text(line);
      }
    }
  }

  void NodeDirectory(std::string_view line) {
    constexpr int kLine = kNodeDirectoryLine;
    report_.Fact("node directory " + LineLabel(kLine) + ": " +
                 (line.empty() ? Text("empty, the current directory") : Quoted(line)));
    if (!line.empty() && !EndsInSeparator(line)) {
      Hold(FindingTopic::kNodeDirectoryWithoutSeparator, kLine,
           "the node directory " + Quoted(line) + " does not end in \\ or /: the node file is " +
               Quoted(Text(line) + Text(kNodeFileName)) + " and the drop file " +
               Quoted(Text(line) + Text(kDropFileName)));
    }
    if (HasBlankAtEnds(line)) {
      Hold(FindingTopic::kNodeDirectoryBlankAtEnds, kLine,
           "the node directory " + Quoted(line) +
               " begins or ends with a blank, which stays part of the path");
    }
    if (!line.empty() && files_.Probe(line).driveLetterUnknown) {
      Hold(FindingTopic::kUnknownDriveLetter, kLine,
           "the node directory " + Quoted(line) + " begins with the drive letter " +
               Quoted(line.substr(0, 2)) +
               ", which this system does not have: here it names a directory " +
               Quoted(line.substr(0, 2)) +
               " in the current one (write the directory as this system names it)");
    }
    if (const std::string_view dot = DotComponent(line); !dot.empty()) {
      Hold(FindingTopic::kDotInPath, kLine, DotText(dot));
    }
  }

  void Window(int lineNumber, std::string_view line, int decision) override {
    HoldLineDiagnostics(lineNumber, line, false);
    windows_.push_back(WindowSeen{lineNumber, Text(line), decision});
    if (!IsWellFormedWindow(line)) {
      Hold(FindingTopic::kMalformedWindow, lineNumber,
           Quoted(line) +
               " is not a window of the form HHMM-HHMM (hours 00-24, minutes 00-59): it " +
               DescribeWindow(line));
    }
  }

  // A warning about what a line says; those about its bytes are held by
  // HoldLineDiagnostics.
  void Hold(FindingTopic topic, int line, Text found, Text todo = {}) {
    Finding finding{Finding::Kind::kWarning, topic, {}, line, 0, std::move(found), std::move(todo)};
    held_.push_back(HeldDiagnostic{std::move(finding), false});
  }

  void HoldLineDiagnostics(int lineNumber, std::string_view line, bool unused) {
    for (Finding& finding : LineFindings({}, lineNumber, line, unused)) {
      held_.push_back(HeldDiagnostic{std::move(finding), true});
    }
  }

  // The configuration file has been read, whole (`whole`) or as far as the
  // run got; every file of the run is closed. Its held diagnostics are told
  // in line order, after what its bytes and a second reading show.
  void ConfigurationRead(bool whole) {
    const Utf16Form utf16 = DetectUtf16(Head(configName_));
    if (utf16.order != Utf16Order::kNone) {
      Hold(FindingTopic::kUtf16, 1, Utf16Text(utf16), Utf16Todo(utf16));
    }
    if (whole && !quietHoursWord_.empty() && LinesAfterHeader()) {
      Hold(FindingTopic::kNeitherYesNorNo, kQuietHoursLine,
           Quoted(quietHoursWord_) +
               " is neither YES nor NO: quiet hours are off, and the window lines after it "
               "are not read (write YES to switch them on)");
    }
    std::stable_sort(held_.begin(), held_.end(),
                     [](const HeldDiagnostic& a, const HeldDiagnostic& b) {
                       return a.finding.line < b.finding.line;
                     });
    for (HeldDiagnostic& held : held_) {
      if (held.aboutBytes && utf16.order != Utf16Order::kNone) continue;
      held.finding.file = configPath_;
      report_.Add(std::move(held.finding));
    }
    held_.clear();
  }

  // The configuration file holds a line after line 4.
  bool LinesAfterHeader() {
    bool more = false;
    try {
      OpenTextFile(channels_, configName_, kMainChannel);
      Text line;
      for (int lineNumber = 1; lineNumber <= kQuietHoursLine; ++lineNumber) {
        ReadTextLineInto(channels_, kMainChannel, line);
      }
      more = !AtEndOfFile(channels_, kMainChannel);
    } catch (const RunError&) {
      // The run has read the file already; this reading only looks further.
    }
    channels_.CloseAllFiles();
    return more;
  }

  void ReportWindows(const Configuration& configuration, std::int16_t listMode) {
    if (!configuration.quietHoursOn) return;
    if (listMode != 1) {
      report_.Fact(WindowsLabel() + ": not read in switch mode");
      return;
    }
    const WindowSeen* decider = nullptr;
    for (const WindowSeen& window : windows_) {
      if (window.decision >= 0) decider = &window;
    }
    if (decider == nullptr) {
      report_.Fact(WindowsLabel() + ": no line with unequal times, so none blocks");
      return;
    }
    report_.Fact("deciding window (line " + std::to_string(decider->lineNumber) +
                 "): " + Quoted(decider->line) +
                 (decider->decision == 1 ? " blocks at " : " does not block at ") +
                 TimeOrNumber(now_));
    for (const WindowSeen& window : windows_) {
      if (&window == decider || window.decision < 0 || !BlocksAtSomeTime(window.line)) continue;
      report_.Warning(FindingTopic::kWindowWithoutEffect, configPath_, window.lineNumber,
                      "window " + Quoted(window.line) +
                          " has no effect: only the last window line with unequal times "
                          "decides, line " +
                          std::to_string(decider->lineNumber));
    }
  }

  // ---- The lines of the drop file and the caller list ---------------------

  void SurveyDropFile(std::string_view dropPath, bool dropFileShort) {
    const Text path = FileLine("drop file", dropPath);
    if (names_) {
      const int caller = kDropFileLayout.callerNameItem;
      const int second = kDropFileLayout.secondNameItem;
      report_.Fact("caller name " + ItemLabel(caller) + ": " + Quoted(names_->callerName), caller);
      report_.Fact("second name " + ItemLabel(second) + ": " + Quoted(names_->secondName), second);
    }
    const bool utf16 = Utf16Warning(path, dropPath);
    int lines = 0;
    try {
      OpenTextFile(channels_, dropPath, kMainChannel);
      Text line;
      // One item a line, where each number stands alone on its line.
      while (lines < kDropFileLayout.items && !AtEndOfFile(channels_, kMainChannel)) {
        ReadTextLineInto(channels_, kMainChannel, line);
        // Item 1, the first line, is read and dropped.
        ++lines;
        if (!utf16) LineWarnings(path, lines, line, lines == 1);
      }
    } catch (const RunError&) {
      // Whatever failed the run is its result; this reading only numbers lines.
    }
    channels_.CloseAllFiles();
    if (dropFileShort) {
      report_.Warning(FindingTopic::kDropFileShort, path, 0,
                      "the drop file holds " + std::to_string(lines) +
                          (lines == 1 ? " line" : " lines") + ", fewer than the " +
                          std::to_string(kDropFileLayout.items) + " items the run reads");
    }
  }

  // The caller list as its scan told it; every file is closed.
  void CallerListFindings() {
    const Text path = FileLine("caller list", kCallerListName);
    entries_.Tell(report_, path, Utf16Warning(path, kCallerListName));
  }

  // ---- Shared pieces -----------------------------------------------------

  // `unused`: the run reads the line and drops it, so that a byte-order
  // mark there changes nothing.
  void LineWarnings(const Text& path, int lineNumber, std::string_view line, bool unused) {
    for (Finding& finding : LineFindings(path, lineNumber, line, unused)) {
      finding.item = lineNumber;
      report_.Add(std::move(finding));
    }
  }

  // "ROLE: PATH" for a file the run reads by `name`, and the names beside it
  // that differ only in letter case; the host path.
  Text FileLine(std::string_view role, std::string_view name) {
    const PathProbe probe = files_.Probe(name);
    report_.File(role, probe.hostPath);
    CaseTwinWarnings(probe);
    LinkWarnings(probe);
    return probe.hostPath;
  }

  // A link on the way that this run refuses (a run as root, a link of
  // another user), and a link that leads out of the BBS's folder.
  void LinkWarnings(const PathProbe& probe) {
    for (const PathProbe::Link& link : probe.links) {
      if (link.refused) {
        report_.Warning(FindingTopic::kLinkRefused, probe.hostPath, 0,
                        EscapeText(link.path) + " is a symbolic link of user " +
                            std::to_string(link.owner) +
                            ", not of root: a run as root (or with the right to override file "
                            "permissions) refuses to follow it, since its owner could point it "
                            "at any file, and ends with error 75",
                        "run as the BBS's user, or have root make the link");
        return;  // the run goes no further
      }
      if (link.leavesFolder) {
        report_.Warning(FindingTopic::kLinkLeavesFolder, probe.hostPath, 0,
                        EscapeText(link.path) + " is a symbolic link to " + Quoted(link.target) +
                            ", which leads out of the BBS's folder to " + EscapeText(link.leadsTo));
      }
    }
  }

  void CaseTwinWarnings(const PathProbe& probe) {
    for (const PathProbe::CaseTwins& twins : probe.caseTwins) {
      Text text;
      for (std::size_t i = 0; i < twins.others.size(); ++i) {
        if (i > 0) text += i + 1 == twins.others.size() ? " and " : ", ";
        text += EscapeText(twins.others[i]);
      }
      text += twins.others.size() == 1 ? " is" : " are";
      text += " there too, differing only in letter case: the run takes ";
      text += EscapeText(twins.taken);
      text += twins.asNamed ? ", spelt as named" : ", the first of them in byte order";
      report_.Warning(FindingTopic::kCaseTwins, probe.hostPath, 0, text);
    }
  }

  // The warning for a file in UTF-16, where it is one; whether it is.
  bool Utf16Warning(const Text& path, std::string_view name) {
    const Utf16Form utf16 = DetectUtf16(Head(name));
    if (utf16.order == Utf16Order::kNone) return false;
    report_.Warning(FindingTopic::kUtf16, path, 1, Utf16Text(utf16), Utf16Todo(utf16));
    return true;
  }

  static Text Utf16Text(const Utf16Form& utf16) {
    Text text = "the file is in UTF-16 (";
    text += utf16.order == Utf16Order::kLittleEndian ? "little-endian" : "big-endian";
    text += utf16.mark ? ", with a byte-order mark" : "";
    text += "), which the run reads byte by byte, its NULs dropped";
    return text;
  }

  static Text Utf16Todo(const Utf16Form& utf16) {
    Text text = "convert it with iconv -f ";
    text += IconvName(utf16);
    text += " -t CP437";
    return text;
  }

  // The first bytes of the file as they lie on disk; none when it cannot be
  // read.
  Text Head(std::string_view name) {
    if (name.empty()) return {};
    OpenResult opened = files_.Open(name, FileAccess::kRead);
    if (!opened.file) return {};
    std::array<std::uint8_t, kHeadBytes> buffer{};
    const IoResult got = opened.file->Read(buffer);
    opened.file->Close();
    if (got.error != FileError::kNone) return {};
    return Text(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.count));
  }

  static Text DotText(std::string_view dot) {
    return "the path holds " + Quoted(dot) +
           ", a name beginning with a dot, which the run refuses with error 64 (" +
           std::string(ErrorMessage(kBadFileName)) + ")";
  }

  static Text ResultText(const CheckResult& result) {
    switch (result.outcome) {
      case RunOutcome::kUsageScreen: return "usage screen";
      case RunOutcome::kBellOn: return "bell on";
      case RunOutcome::kBellOff: return "bell off";
      case RunOutcome::kQuietHoursStop: return "bell unchanged (quiet hours)";
      case RunOutcome::kFailed: break;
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
  Text configName_;
  std::vector<HeldDiagnostic> held_;
  Text quietHoursWord_;  // line 4, when it is no word of the switch
  PathProbe concernProbe_;
  Text concernPath_ = "-";
  Text dropPath_;
  RunFile failedIn_ = RunFile::kNone;
  std::vector<WindowSeen> windows_;
  std::optional<CallerNames> names_;
  CallerListSurvey entries_;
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
