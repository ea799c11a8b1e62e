// A whole run on the fake host, on arbitrary argument words, configuration
// file, drop file, caller list and node file, with the screen on any route
// and at most one failing file operation.
//   - The exit status is 0 or an error number of the message table, and a
//     failure leaves its report line on standard output (or on the screen).
//   - A run that exits 0 had one of the four outcomes: the usage text (no file
//     touched), the quiet-hours stop (the configuration read, nothing else),
//     switch mode (the node file written, the caller list untouched) or list
//     mode (the caller list read and the node file written); and the flag
//     written is the second word's, or the one the byte-wise reading of the
//     drop file and the caller list finds.
//   - The node file differs from its input in bytes 115 and 116 at most,
//     beyond a short file grown towards 256 bytes with zeros; no other file
//     changes and none is made; every file is closed; the break setting is
//     restored.
//   - The dry run of the same folder (when no operation fails) foresees the
//     outcome: the error number, the quiet-hours stop, the usage screen or
//     the flag written; and it changes no file and opens none for writing.
//   - The terminal receives only the sequences of a Nodebell screen, every
//     frame draws all 2,000 cells, and the last one resets the colour and
//     shows the cursor; without a terminal, standard output ends with the
//     25 plain-text lines of the screen.
//
// Input: parts separated by "|||": flags, arguments, configuration file
// (N.CFG), drop file (node/tribbs.sys), caller list (ringlist.txt) and, when a
// sixth part is there, the node file (node/node.dat).
// Flags: [route][hour][minute][fault operation][fault error][fault skip][fault transfer]
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_wise_reader.h"
#include "check/dry_run.h"
#include "fakes/fake_host.h"
#include "fuzz_check.h"
#include "node/node_record.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/fatal_error.h"
#include "run_error.h"
#include "terminal_output.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;

constexpr std::string_view kConfigPath = "N.CFG";
constexpr std::string_view kDropPath = "node/tribbs.sys";
constexpr std::string_view kNodePath = "node/node.dat";
constexpr std::string_view kListPath = "ringlist.txt";

std::vector<std::string_view> Split(std::string_view input) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t mark = input.find("|||");
    parts.push_back(input.substr(0, mark));
    if (mark == std::string_view::npos) return parts;
    input.remove_prefix(mark + 3);
  }
}

bool IsListedError(int status) {
  switch (status) {
    case kOverflow:
    case kTypeMismatch:
    case kOutOfStringSpace:
    case kBadFileNameOrNumber:
    case kFileNotFound:
    case kDiskFull:
    case kInputPastEndOfFile:
    case kBadFileName:
    case kTooManyFiles:
    case kPermissionDenied:
    case kPathFileAccessError:
    case kPathNotFound: return true;
    default: return false;
  }
}

bool Logged(const FakeHost& fake, std::string_view prefix) {
  for (const std::string& entry : fake.files.log) {
    if (std::string_view(entry).starts_with(prefix)) return true;
  }
  return false;
}

// Every byte of the node file after the run is the byte before, a flag byte,
// or a zero that grows a short file; the file never shrinks.
void CheckNodeFile(const std::vector<std::uint8_t>* before,
                   const std::vector<std::uint8_t>* after) {
  if (!after) {
    FUZZ_CHECK(!before, "the node file was removed");
    return;
  }
  const std::size_t oldSize = before ? before->size() : 0;
  FUZZ_CHECK(after->size() >= oldSize, "the node file shrank");
  if (oldSize >= kNodeRecordSize) FUZZ_CHECK(after->size() == oldSize, "a whole node file grew");
  if (oldSize < kNodeRecordSize) FUZZ_CHECK(after->size() <= kNodeRecordSize, "grown past 256");
  for (std::size_t k = 0; k < after->size(); ++k) {
    if (k == kPageBellOffset || k == kPageBellOffset + 1) continue;
    const std::uint8_t expected = k < oldSize ? (*before)[k] : 0;
    FUZZ_CHECK((*after)[k] == expected, "a node file byte other than the flag changed");
  }
}

Text Normalised(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return UpperCased(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

// The flag list mode sets, by the byte-wise reading of the drop file and the
// caller list: the names of items 2 and 19, matched against every entry.
std::int16_t ExpectedListFlag(std::string_view drop, std::string_view callerList) {
  try {
    fuzzing::ByteWiseReader dropFile(drop);
    Text callerName;
    Text secondName;
    for (int item = 1; item <= 19; ++item) {
      if (item == 4 || item == 12 || item == 14) {
        dropFile.Integer();
        continue;
      }
      const Text line = dropFile.Line();
      if (item == 2) callerName = Normalised(line);
      if (item == 19) secondName = Normalised(line);
    }
    fuzzing::ByteWiseReader list(callerList);
    std::int16_t found = 0;
    do {
      const Text entry = Normalised(list.Line());
      if (entry == callerName || entry == secondName) found = 1;
    } while (!list.AtEnd());
    return found;
  } catch (...) {
    FUZZ_CHECK(false, "list mode succeeded where the byte-wise reading fails");
  }
  return -1;
}

// The flag switch mode sets: 1 when the second word of the arguments, read
// as the command line is, folds to ON.
std::int16_t ExpectedSwitchFlag(std::string_view arguments) {
  std::size_t i = 0;
  while (i < arguments.size() && arguments[i] == ' ') ++i;
  std::vector<Text> words;
  bool inWord = false;
  for (; i < arguments.size() && arguments[i] != '\r' && arguments[i] != '\0'; ++i) {
    const char c = arguments[i];
    if (c == ' ' || c == '\t') {
      inWord = false;
      continue;
    }
    if (!inWord) words.emplace_back();
    inWord = true;
    words.back().push_back(FoldToUpper(c));
  }
  return words.size() >= 2 && words[1] == "ON" ? 1 : 0;
}

void CheckPlainScreen(std::string_view text) {
  int lines = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
    } else {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, "a control byte in the plain screen");
    }
  }
  FUZZ_CHECK(lines == 25 && text.ends_with('\n'), "the plain screen is not 25 lines");
}

}  // namespace
}  // namespace nodebell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  const std::vector<std::string_view> parts =
      Split(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto part = [&](std::size_t n) { return n < parts.size() ? parts[n] : std::string_view(); };
  const std::string_view flags = part(0);
  const auto flag = [&](std::size_t n) -> unsigned {
    return n < flags.size() ? static_cast<unsigned char>(flags[n]) : 0;
  };

  FakeHost fake;
  const auto route = static_cast<ScreenRoute>(flag(0) % 3);
  fake.terminal.route = route;
  fake.process.stdoutConsole = route == ScreenRoute::kStandardOutput;
  fake.process.stdinConsole = (flag(0) & 0x10) != 0;
  const auto setUp = [&](FakeHost& host) {
    host.clock.reading.hour = static_cast<int>(flag(1) % 24);
    host.clock.reading.minute = static_cast<int>(flag(2) % 60);
    host.process.arguments = std::string(part(1));
    host.files.AddDirectory("node");
    host.files.AddFile(std::string(kConfigPath), std::string(part(2)));
    host.files.AddFile(std::string(kDropPath), std::string(part(3)));
    host.files.AddFile(std::string(kListPath), std::string(part(4)));
    if (parts.size() > 5) host.files.AddFile(std::string(kNodePath), std::string(part(5)));
  };
  setUp(fake);
  const bool noFault = flag(3) % 6 == 5;
  if (const unsigned operation = flag(3) % 6; operation < 5) {
    FileFault fault{};
    fault.operation = static_cast<FileOperation>(operation);
    // A failing write may report no error with fewer bytes: a short write.
    const unsigned classes = operation == static_cast<unsigned>(FileOperation::kWrite) ? 9 : 8;
    fault.error = static_cast<FileError>(flag(4) % classes + (classes == 9 ? 0 : 1));
    fault.skip = static_cast<int>(flag(5) % 8);
    fault.transfer = flag(6) % 4 == 0 ? 0 : flag(6);
    fake.files.faults.push_back(fault);
  }
  const auto filesBefore = fake.files.files;

  std::optional<CheckResult> foreseen;
  if (noFault) {
    FakeHost dry;
    setUp(dry);
    RunState planned;
    const bool hasCommandLine = PrepareCommandLine(dry.process.arguments, planned);
    foreseen = CheckRun(dry.clock, dry.files, planned, hasCommandLine);
    FUZZ_CHECK(dry.files.files == filesBefore, "the dry run changed a file");
    FUZZ_CHECK(dry.files.OpenFiles() == 0, "the dry run left a file open");
    for (const std::string& entry : dry.files.log) {
      FUZZ_CHECK(!entry.starts_with("create ") && !entry.starts_with("write ") &&
                     (!entry.starts_with("open ") || entry.ends_with(" r")),
                 "the dry run made, wrote or opened a file for writing");
    }
  }

  const int status = RunNodebell(fake.host);
  if (foreseen && status != 0) {
    FUZZ_CHECK(foreseen->outcome == RunOutcome::kFailed && foreseen->errorNumber == status,
               "the dry run did not foresee the run's error");
  }

  FUZZ_CHECK(status == 0 || IsListedError(status), "an exit status that is no listed error");
  FUZZ_CHECK(fake.files.OpenFiles() == 0, "a file stayed open");
  FUZZ_CHECK(fake.process.extendedBreak, "the break setting was not restored");

  const auto find = [](const auto& files, std::string_view path) {
    const auto found = files.find(std::string(path));
    return found == files.end() ? nullptr : &found->second;
  };
  // The configuration may name any directory, so any file called node.dat
  // may be the node file; it is the only kind of file a run may make.
  for (const auto& [path, contents] : fake.files.files) {
    const auto* before = find(filesBefore, path);
    if (std::string_view(path).ends_with("node.dat")) {
      CheckNodeFile(before, &contents);
    } else {
      FUZZ_CHECK(before && *before == contents,
                 "a file other than the node file was changed or made");
    }
  }
  for (const auto& [path, contents] : filesBefore) {
    FUZZ_CHECK(find(fake.files.files, path), "a file was removed");
  }

  bool nodeWritten = false;
  for (const std::string& entry : fake.files.log) {
    nodeWritten = nodeWritten ||
                  (entry.starts_with("write ") && entry.find("node.dat ") != std::string::npos);
  }
  if (status == 0) {
    const bool usage = fake.files.log.empty();
    const bool listMode = Logged(fake, "open ringlist.txt") && nodeWritten;
    const bool switchMode = !Logged(fake, "open ringlist.txt") && nodeWritten;
    bool onlyConfig = Logged(fake, "open N.CFG r");
    for (const std::string& entry : fake.files.log) {
      if (entry.starts_with("open ") || entry.starts_with("create ")) {
        onlyConfig = onlyConfig && entry == "open N.CFG r";
      }
    }
    const bool quietStop = onlyConfig;
    FUZZ_CHECK(usage + listMode + switchMode + quietStop == 1, "a run that had no one outcome");
    if (foreseen) {
      FUZZ_CHECK(!usage || foreseen->outcome == RunOutcome::kUsageScreen,
                 "the dry run did not foresee the usage screen");
      FUZZ_CHECK(!quietStop || foreseen->outcome == RunOutcome::kQuietHoursStop,
                 "the dry run did not foresee the quiet-hours stop");
    }
    if (listMode || switchMode) {
      const std::int16_t flag =
          listMode ? ExpectedListFlag(part(3), part(4)) : ExpectedSwitchFlag(part(1));
      // The node file is wherever the configuration put it: the path of the
      // last write ("write PATH OFFSET COUNT").
      std::string nodePath;
      for (const std::string& entry : fake.files.log) {
        if (!entry.starts_with("write ")) continue;
        const std::size_t count = entry.rfind(' ');
        nodePath = entry.substr(6, entry.rfind(' ', count - 1) - 6);
      }
      const auto* node = find(fake.files.files, nodePath);
      FUZZ_CHECK(node && node->size() >= kNodeRecordSize, "no whole node record after the run");
      FUZZ_CHECK((*node)[kPageBellOffset] == flag && (*node)[kPageBellOffset + 1] == 0,
                 "the page-bell flag is not the one the run should set");
      FUZZ_CHECK(!foreseen || foreseen->outcome ==
                                  (flag == 1 ? RunOutcome::kBellOn : RunOutcome::kBellOff),
                 "the dry run did not foresee the flag written");
    }
  }

  // What standard output received.
  std::string_view out = fake.process.standardOutput;
  if (status != 0 && route != ScreenRoute::kStandardOutput) {
    const std::string report =
        "\r\n" + std::string(ErrorMessage(status)) + " in module NODEBELL at address ";
    FUZZ_CHECK(out.starts_with(report), "no report line for the failure");
    out.remove_prefix(report.size() + 9);  // the address, XXXX:XXXX
    FUZZ_CHECK(out.starts_with("\r\n"), "the report line is not ended");
    out.remove_prefix(2);
  }
  if (route == ScreenRoute::kNone) {
    CheckPlainScreen(out);
  } else {
    FUZZ_CHECK(out.empty(), "standard output received more than the report");
    testing::FrameReader shown;
    FUZZ_CHECK(!fake.terminal.writes.empty(), "the screen was never shown");
    for (const std::string& frame : fake.terminal.writes) {
      for (auto& row : shown.cells) row.fill(testing::ShownCell{});
      shown.Feed(frame);
      if (!shown.problems.empty()) {
        std::fprintf(stderr, "%s\n", shown.problems.front().c_str());
        FUZZ_CHECK(false, "the terminal received a sequence a Nodebell screen never uses");
      }
      for (const auto& row : shown.cells) {
        for (const auto& cell : row) FUZZ_CHECK(!cell.glyph.empty(), "a frame left a cell undrawn");
      }
    }
    FUZZ_CHECK(shown.cursorVisible && shown.colourReset, "the last frame left the terminal set");
  }
  return 0;
}
