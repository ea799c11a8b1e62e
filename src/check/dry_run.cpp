#include "check/dry_run.h"

#include <algorithm>
#include <array>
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

// `unused`: on a line that the run reads and drops.
Text ByteOrderMarkText(bool unused) {
  Text text = "the file begins with a UTF-8 byte-order mark";
  text += unused ? ", on a line that the run reads and drops"
                 : ", which is read as part of the first line";
  return text;
}

constexpr std::string_view kLfText =
    "the line holds an LF: only CR or CR LF ends a line, so LF-only line ends join lines into "
    "one (convert with unix2dos)";

struct WindowSeen {
  int lineNumber = 0;
  Text line;
  int decision = -1;
};

// A diagnostic of the configuration file, held until the file is read
// whole: only then can the raw bytes be looked at without taking a read of
// the run's own.
struct HeldDiagnostic {
  int line = 0;
  bool note = false;
  // About the bytes of its line (an LF, a byte-order mark): moot in a file
  // that is in UTF-16, which the warning of its encoding explains.
  bool aboutBytes = false;
  Text text;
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
            report_.Warning(path, 0,
                            "the caller list is empty, so the run ends with error 62: list one "
                            "caller a line");
          }
        }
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
    configName_ = Text(configPath);
    report_.File("config file", configPath.empty() ? "(no name)" : configPath_);
    if (!configPath.empty()) CaseTwinWarnings(concernProbe_);
    if (const std::string_view dot = DotComponent(configPath); !dot.empty()) {
      report_.Warning(configPath_, 0, DotText(dot));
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
          kCommandLineSource, 0,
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
    }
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
    if (lineNumber == 3) NodeDirectory(line);
    if (lineNumber == 4) {
      report_.Fact(std::string("quiet hours (line 4): ") +
                   (UpperCased(line) == "YES" ? "on" : "off"));
      if (ReadsAsYesButForBlanks(line)) {
        Hold(4, Quoted(line) +
                    " would switch quiet hours on but for the blanks around "
                    "it: quiet hours are off");
      } else if (!IsQuietHoursWord(line)) {
        quietHoursWord_ = Text(line);
      }
    }
  }

  void NodeDirectory(std::string_view line) {
    report_.Fact("node directory (line 3): " +
                 (line.empty() ? Text("empty, the current directory") : Quoted(line)));
    if (!line.empty() && !EndsInSeparator(line)) {
      Hold(3, "the node directory " + Quoted(line) + " does not end in \\ or /: the node file is " +
                  Quoted(Text(line) + Text(kNodeFileName)) + " and the drop file " +
                  Quoted(Text(line) + Text(kDropFileName)));
    }
    if (HasBlankAtEnds(line)) {
      Hold(3, "the node directory " + Quoted(line) +
                  " begins or ends with a blank, which stays part of the path");
    }
    if (!line.empty() && files_.Probe(line).driveLetterUnknown) {
      Hold(3, "the node directory " + Quoted(line) + " begins with the drive letter " +
                  Quoted(line.substr(0, 2)) +
                  ", which this system does not have: here it names a directory " +
                  Quoted(line.substr(0, 2)) +
                  " in the current one (write the directory as this system names it)");
    }
    if (const std::string_view dot = DotComponent(line); !dot.empty()) {
      Hold(3, DotText(dot));
    }
  }

  void Window(int lineNumber, std::string_view line, int decision) override {
    HoldLineDiagnostics(lineNumber, line, false);
    windows_.push_back(WindowSeen{lineNumber, Text(line), decision});
    if (!IsWellFormedWindow(line)) {
      Hold(lineNumber, Quoted(line) +
                           " is not a window of the form HHMM-HHMM (hours 00-24, minutes "
                           "00-59): it " +
                           DescribeWindow(line));
    }
  }

  void Hold(int line, Text text, bool note = false, bool aboutBytes = false) {
    held_.push_back(HeldDiagnostic{line, note, aboutBytes, std::move(text)});
  }

  void HoldLineDiagnostics(int lineNumber, std::string_view line, bool unused) {
    if (lineNumber == 1 && StartsWithByteOrderMark(line)) {
      Hold(1, ByteOrderMarkText(unused), unused, true);
    }
    if (HoldsLf(line)) Hold(lineNumber, Text(kLfText), false, true);
  }

  // The configuration file has been read, whole (`whole`) or as far as the
  // run got; every file of the run is closed. Its held diagnostics are told
  // in line order, after what its bytes and a second reading show.
  void ConfigurationRead(bool whole) {
    const Utf16Form utf16 = DetectUtf16(Head(configName_));
    if (utf16.order != Utf16Order::kNone) Hold(1, Utf16Text(utf16));
    if (whole && !quietHoursWord_.empty() && LinesAfterHeader()) {
      Hold(4, Quoted(quietHoursWord_) +
                  " is neither YES nor NO: quiet hours are off, and the window lines after it "
                  "are not read (write YES to switch them on)");
    }
    std::stable_sort(
        held_.begin(), held_.end(),
        [](const HeldDiagnostic& a, const HeldDiagnostic& b) { return a.line < b.line; });
    for (const HeldDiagnostic& held : held_) {
      if (held.aboutBytes && utf16.order != Utf16Order::kNone) continue;
      if (held.note) {
        report_.Note(configPath_, held.line, held.text);
      } else {
        report_.Warning(configPath_, held.line, held.text);
      }
    }
    held_.clear();
  }

  // The configuration file holds a line after line 4.
  bool LinesAfterHeader() {
    bool more = false;
    try {
      OpenTextFile(channels_, configName_, kMainChannel);
      Text line;
      for (int lineNumber = 1; lineNumber <= 4; ++lineNumber) {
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
                 TimeOrNumber(now_));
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
    const Text path = FileLine("drop file", dropPath);
    if (names_) {
      report_.Fact("caller name (item 2): " + Quoted(names_->callerName));
      report_.Fact("second name (item 19): " + Quoted(names_->secondName));
    }
    const bool utf16 = Utf16Warning(path, dropPath);
    int lines = 0;
    try {
      OpenTextFile(channels_, dropPath, kMainChannel);
      Text line;
      while (lines < kDropFileLines && !AtEndOfFile(channels_, kMainChannel)) {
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
      report_.Warning(path, 0,
                      "the drop file holds " + std::to_string(lines) +
                          (lines == 1 ? " line" : " lines") +
                          ", fewer than the 19 items the run reads");
    }
  }

  void SurveyCallerList(const CallerNames& names) {
    const Text path = FileLine("caller list", kCallerListName);
    const bool utf16 = Utf16Warning(path, kCallerListName);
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
        // The warning of a list in UTF-16 covers what its lines then hold.
        if (!utf16) {
          LineWarnings(path, lineNumber, entry, false);
          if (IsBlankEntry(entry)) {
            report_.Warning(path, lineNumber,
                            "an empty entry: it matches every caller whose name is empty");
          }
        }
        const Text normal = NormaliseName(entry);
        if (normal == callerName || normal == secondName) {
          if (++matches == 1) {
            firstMatch = lineNumber;
            matched = normal == callerName ? "the caller name" : "the second name";
          }
          continue;
        }
        if (!utf16 && !NearMatchWarning(path, lineNumber, entry, names)) {
          CodePageWarning(path, lineNumber, entry, names);
        }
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

  // Whether it warned.
  bool NearMatchWarning(const Text& path, int lineNumber, std::string_view entry,
                        const CallerNames& names) {
    std::string_view which = "the caller name";
    std::string_view name = names.callerName;
    std::vector<std::string_view> reasons = NearMatch(entry, name);
    if (reasons.empty()) {
      which = "the second name";
      name = names.secondName;
      reasons = NearMatch(entry, name);
    }
    if (reasons.empty()) return false;
    Text but;
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      if (i > 0) but += i + 1 == reasons.size() ? " and " : ", ";
      but += reasons[i];
    }
    report_.Warning(path, lineNumber,
                    Quoted(entry) + " would match " + std::string(which) + " " + Quoted(name) +
                        " but for " + but);
    return true;
  }

  // An entry that matches a name once the list is in the drop file's code
  // page.
  void CodePageWarning(const Text& path, int lineNumber, std::string_view entry,
                       const CallerNames& names) {
    std::string_view which = "the caller name";
    std::string_view name = names.callerName;
    ListCodePage codePage = MatchOnceConverted(entry, name);
    if (codePage == ListCodePage::kNone) {
      which = "the second name";
      name = names.secondName;
      codePage = MatchOnceConverted(entry, name);
    }
    if (codePage == ListCodePage::kNone) return;
    const bool utf8 = codePage == ListCodePage::kUtf8;
    Text text = Quoted(entry);
    text += " would match ";
    text += which;
    text += ' ';
    text += Quoted(name);
    text += utf8 ? " if the caller list were in code page 437 like the drop file: convert it with "
                   "iconv -f UTF-8 -t CP437"
                 : " if the caller list were in UTF-8 like the drop file: convert it with "
                   "iconv -f CP437 -t UTF-8";
    report_.Warning(path, lineNumber, text);
  }

  // ---- Shared pieces -----------------------------------------------------

  // `unused`: the run reads the line and drops it, so that a byte-order
  // mark there changes nothing.
  void LineWarnings(const Text& path, int lineNumber, std::string_view line, bool unused) {
    if (lineNumber == 1 && StartsWithByteOrderMark(line)) {
      const Text text = ByteOrderMarkText(unused);
      if (unused) {
        report_.Note(path, 1, text);
      } else {
        report_.Warning(path, 1, text);
      }
    }
    if (HoldsLf(line)) report_.Warning(path, lineNumber, kLfText);
  }

  // "ROLE: PATH" for a file the run reads by `name`, and the names beside it
  // that differ only in letter case; the host path.
  Text FileLine(std::string_view role, std::string_view name) {
    const PathProbe probe = files_.Probe(name);
    report_.File(role, probe.hostPath);
    CaseTwinWarnings(probe);
    return probe.hostPath;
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
      report_.Warning(probe.hostPath, 0, text);
    }
  }

  // The warning for a file in UTF-16, where it is one; whether it is.
  bool Utf16Warning(const Text& path, std::string_view name) {
    const Utf16Form utf16 = DetectUtf16(Head(name));
    if (utf16.order == Utf16Order::kNone) return false;
    report_.Warning(path, 1, Utf16Text(utf16));
    return true;
  }

  static Text Utf16Text(const Utf16Form& utf16) {
    Text text = "the file is in UTF-16 (";
    text += utf16.order == Utf16Order::kLittleEndian ? "little-endian" : "big-endian";
    text += utf16.mark ? ", with a byte-order mark" : "";
    text += "), which the run reads byte by byte, its NULs dropped: convert it with iconv -f ";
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
