// The dry run foresees the run. Thousands of generated BBS folders, holding
// every mistake the dry run knows and failing file operations, are each set
// up twice on the fake host: `nodebell --check ...` runs on one, the run on
// the other. The result line must be what the run then does (the flag it
// wrote, the quiet-hours stop, the usage screen, or its error number, with
// the file its failing step read), and the dry run must have changed
// nothing: no file made, written or opened for writing.
//
// The failures injected are those a dry run can see coming: opens and reads
// of the text files, which it makes itself in the same order, and a node
// file or directory that refuses writing, which the host tells without
// opening. A full disk or directory, or a write or close that fails, cannot
// be foreseen and is left out (the manual says so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "fakes/fake_host.h"
#include "fakes/folder_dice.h"
#include "run/driver.h"
#include "run/front_door.h"
#include "run_error.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;

// The seed and the number of folders; NODEBELL_AGREEMENT_SEED and
// NODEBELL_AGREEMENT_FOLDERS choose others for a longer search.
constexpr unsigned kSeed = 20261224;
constexpr int kFolders = 10000;

template <typename Number>
Number FromEnvironment(const char* name, Number fallback) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0'
             ? fallback
             : static_cast<Number>(std::strtoull(value, nullptr, 10));
}

// One generated folder: everything needed to set it up afresh.
struct Folder {
  std::vector<std::string> words;  // the command line
  int hour = 0;
  int minute = 0;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> directories;
  std::vector<std::string> readOnly;
  std::vector<std::string> readOnlyDirectories;
  std::vector<std::string> danglingLinks;
  // Paths reached through a link that a run as root refuses.
  std::vector<std::string> refusedLinks;
  std::vector<FileFault> faults;

  void SetUp(FakeHost& fake) const {
    fake.clock.reading.hour = hour;
    fake.clock.reading.minute = minute;
    for (const auto& directory : directories) fake.files.AddDirectory(directory);
    for (const auto& [path, bytes] : files) fake.files.AddFile(path, bytes);
    for (const auto& path : readOnly) fake.files.readOnly.insert(path);
    for (const auto& path : readOnlyDirectories) fake.files.readOnlyDirectories.insert(path);
    for (const auto& path : danglingLinks) fake.files.danglingLinks.insert(path);
    for (const auto& path : refusedLinks) {
      PathProbe::Link link;
      link.path = path;
      link.target = link.leadsTo = "/etc/passwd";
      link.owner = 1000;
      link.refused = true;
      link.leavesFolder = true;
      fake.files.links[path] = {link};
    }
    fake.files.faults = faults;
  }
};

class Generator : private testing::FolderDice {
 public:
  explicit Generator(unsigned seed) : FolderDice(seed) {}

  Folder Make() {
    Folder folder;
    folder.hour = Below(24);
    folder.minute = Below(60);
    folder.directories = {"node"};
    if (Chance(10)) folder.directories.push_back("sub/.hid");

    // The command line: list mode mostly, switch words, now and then none.
    if (!Chance(3)) {
      folder.words.push_back(Chance(5) ? Pick({"MISSING.CFG", "\t", ".N.CFG"}) : "N.CFG");
      if (Chance(40)) folder.words.push_back(Pick({"ON", "OFF", "ONE", "X", "OF", "1"}));
    }

    folder.files.emplace_back(
        "N.CFG", ConfigurationText({"node/", "node\\", "node", "node/ ", " node/", "", "gone/",
                                    ".node/", "sub/.hid/", "NODE/", "C:\\BBS\\node\\"}));

    // The drop file, in each of the directories a line 3 may name.
    if (const std::optional<std::string> drop = DropFile()) {
      for (const char* path : {"node/tribbs.sys", "nodetribbs.sys", "tribbs.sys"}) {
        folder.files.emplace_back(path, *drop);
      }
    }

    if (const std::optional<std::string> list = CallerList()) {
      folder.files.emplace_back("ringlist.txt", *list);
    }

    // The node file: missing, short, whole, refusing writes.
    const int state = NodeFileState();
    for (const char* path : {"node/node.dat", "nodenode.dat", "node.dat"}) {
      if (state != 0) folder.files.emplace_back(path, NodeRecord(state));
    }
    // (A file made by the run is its own to write: only an existing one refuses.)
    if (state != 0 && Chance(10)) folder.readOnly.push_back("node/node.dat");
    // A symbolic link to nothing in place of a missing node file.
    if (state == 0 && Chance(8)) folder.danglingLinks.push_back("node/node.dat");
    if (Chance(10)) folder.readOnlyDirectories.push_back("node");
    // A link of the BBS's user on the way to one of the files, in a run as
    // root.
    if (Chance(12)) {
      folder.refusedLinks.push_back(
          Pick({"N.CFG", "ringlist.txt", "node/tribbs.sys", "node/node.dat"}));
    }

    // A failing open or read of a text file, now and then.
    if (Chance(6)) {
      FileFault fault;
      fault.operation = Chance(2) ? FileOperation::kOpen : FileOperation::kRead;
      fault.path = Pick({"N.CFG", "ringlist.txt", "node/tribbs.sys"});
      fault.access = FileAccess::kRead;
      fault.error =
          Pick({FileError::kFileNotFound, FileError::kAccessDenied, FileError::kSharingViolation,
                FileError::kOther, FileError::kPathNotFound, FileError::kNoFreeHandle});
      fault.skip = Below(3);
      folder.faults.push_back(fault);
    }
    return folder;
  }
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string ResultLine(const std::string& report) {
  const std::size_t start = report.rfind("\nresult: ");
  return start == std::string::npos ? report : report.substr(start + 1, report.size() - start - 2);
}

// The path of the last operation the run made before it ended, closes
// aside: the file its failing step read.
std::string LastFileOf(const FakeHost& fake) {
  for (auto entry = fake.files.log.rbegin(); entry != fake.files.log.rend(); ++entry) {
    if (entry->rfind("close ", 0) == 0) continue;
    // "open PATH ACCESS", "write PATH OFFSET COUNT", "read PATH", ...
    std::string path = entry->substr(entry->find(' ') + 1);
    const int trailing = entry->rfind("open ", 0) == 0 ? 1 : entry->rfind("write ", 0) == 0 ? 2 : 0;
    for (int i = 0; i < trailing; ++i) path.erase(path.rfind(' '));
    return EscapeText(path);
  }
  return "-";
}

// What the run did, in the words of the result line.
std::string WhatTheRunDid(const Folder& folder, const FakeHost& before, const FakeHost& after,
                          int status) {
  if (status != 0) {
    std::string file = LastFileOf(after);
    // A refused name or an empty one fails before any operation.
    if (status == kBadFileName || status == kBadFileNameOrNumber) file = "?";
    return "result: error " + std::to_string(status) + " (" + std::string(ErrorMessage(status)) +
           ") " + file;
  }
  if (folder.words.empty()) return "result: usage screen";
  for (const auto& [path, bytes] : after.files.files) {
    const auto old = before.files.files.find(path);
    if (old != before.files.files.end() && old->second == bytes) continue;
    return bytes.size() > 116 && bytes[115] == 1 ? "result: bell on" : "result: bell off";
  }
  // Nothing changed: the flag written was the flag there, or quiet hours.
  for (const std::string& entry : after.files.log) {
    if (entry.rfind("write ", 0) != 0) continue;
    std::string path = entry.substr(6);
    path.erase(path.rfind(' '));
    path.erase(path.rfind(' '));
    const auto& bytes = after.files.files.at(path);
    return bytes[115] == 1 ? "result: bell on" : "result: bell off";
  }
  return "result: bell unchanged (quiet hours)";
}

TEST(DryRunAgreement, TheCheckForeseesWhatTheRunDoesAndChangesNothing) {
  const unsigned seed = FromEnvironment("NODEBELL_AGREEMENT_SEED", kSeed);
  const int folders = FromEnvironment("NODEBELL_AGREEMENT_FOLDERS", kFolders);
  std::cout << "seed " << seed << ", " << folders << " folders\n";
  Generator generator(seed);
  int errors = 0;
  int stops = 0;
  int warned = 0;
  std::set<int> errorNumbers;
  std::set<std::string> findings;
  const std::vector<std::string> kinds = {
      "holds an LF",
      "UTF-8 byte-order mark",
      "does not end in \\ or /",
      "begins or ends with a blank",
      "would switch quiet hours on",
      "is not a window",
      "only the last window line",
      "an empty entry",
      "would match",
      "fewer than the 19 items",
      "less than one record",
      "a name beginning with a dot",
      "the run would create it",
      "is in UTF-16",
      "is neither YES nor NO",
      "is neither ON nor OFF",
      "begins with the drive letter",
      "the caller list is empty",
      "if the caller list were in code page 437",
      "on a line that the run reads and drops",
      "blocks all day but",
  };
  for (int i = 0; i < folders; ++i) {
    const Folder folder = generator.Make();

    FakeHost check;
    folder.SetUp(check);
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), folder.words.begin(), folder.words.end());
    check.process.argumentList = arguments;
    check.process.arguments = Joined(arguments);
    const auto filesBefore = check.files.files;
    const int checkStatus = EnterNodebell(check.host);
    const std::string predicted = ResultLine(check.process.standardOutput);

    FakeHost before;
    folder.SetUp(before);
    FakeHost run;
    folder.SetUp(run);
    run.process.arguments = Joined(folder.words);
    const int runStatus = RunNodebell(run.host);
    std::string done = WhatTheRunDid(folder, before, run, runStatus);
    // A refused name fails before any operation: the file is the check's,
    // taken whole (a name may hold blanks), the number and message the run's.
    if (done.back() == '?' && predicted.rfind(done.substr(0, done.size() - 1), 0) == 0) {
      done = predicted;
    }

    ASSERT_EQ(predicted, done) << "folder " << i << ", command line \"" << Joined(folder.words)
                               << "\"\n"
                               << check.process.standardOutput;
    ASSERT_EQ(check.files.files, filesBefore) << "folder " << i;
    for (const std::string& entry : check.files.log) {
      ASSERT_NE(entry.rfind("create ", 0), 0u) << entry;
      ASSERT_NE(entry.rfind("write ", 0), 0u) << entry;
      ASSERT_TRUE(entry.rfind("open ", 0) != 0 || entry.substr(entry.size() - 2) == " r") << entry;
    }
    ASSERT_EQ(check.files.OpenFiles(), 0);
    ASSERT_TRUE(check.terminal.writes.empty());
    ASSERT_EQ(checkStatus,
              predicted.rfind("result: error", 0) == 0 ||
                      check.process.standardOutput.find(": warning: ") != std::string::npos
                  ? 1
                  : 0);
    for (const std::string& kind : kinds) {
      if (check.process.standardOutput.find(kind) != std::string::npos) findings.insert(kind);
    }
    errorNumbers.insert(runStatus);
    errors += runStatus != 0;
    stops += done == "result: bell unchanged (quiet hours)";
    warned += checkStatus == 1;
  }
  // The folders reach every kind of outcome, not only the first few.
  EXPECT_GT(errors, folders / 10);
  EXPECT_GT(stops, folders / 100);
  EXPECT_GT(folders - errors - stops, folders / 4);
  EXPECT_GT(warned, folders / 3);
  for (const std::string& kind : kinds) EXPECT_EQ(findings.count(kind), 1u) << kind;
  for (const int number :
       {kOverflow, kTypeMismatch, kBadFileNameOrNumber, kFileNotFound, kInputPastEndOfFile,
        kBadFileName, kPermissionDenied, kPathFileAccessError, kPathNotFound}) {
    EXPECT_EQ(errorNumbers.count(number), 1u) << number;
  }
}

}  // namespace
}  // namespace nodebell
