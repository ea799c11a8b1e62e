// Every file operation of a run failed in turn, with every class of host
// failure, in each mode: the run ends with the error number as its exit
// status, the report line on standard output, the screen as far as the run
// got, every file closed, and the node file byte for byte as it was whenever
// the failure comes before the write.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "run/driver.h"
#include "run/fatal_error.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;

enum class Mode { kUsage, kSwitch, kList };

constexpr const char* kConfig = "N.CFG";
constexpr const char* kDrop = "node/tribbs.sys";
constexpr const char* kList = "ringlist.txt";
constexpr const char* kNode = "node/node.dat";

// The classes of host failure, by the names the host's errors are known by.
struct FailureClass {
  const char* name;
  FileError error;
};
const std::vector<FailureClass> kClasses = {
    {"MissingDirectory", FileError::kPathNotFound},
    {"MissingFile", FileError::kFileNotFound},
    {"AccessRefused", FileError::kAccessDenied},
    {"SharingConflict", FileError::kSharingViolation},
    {"DirectoryFull", FileError::kDirectoryFull},
    {"DiskFull", FileError::kDiskFull},
    {"NoFreeHandle", FileError::kNoFreeHandle},
    {"Failing", FileError::kOther},
};

// What each failure is reported as. A text file that cannot be opened is
// "File not found" unless the directory is missing (76), the access is
// refused (75) or another program holds it (70); a failing read is 75, or 70
// for a sharing conflict.
const std::map<FileError, int> kTextOpen = {
    {FileError::kPathNotFound, 76},  {FileError::kFileNotFound, 53},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 70},
    {FileError::kDirectoryFull, 53}, {FileError::kDiskFull, 53},
    {FileError::kNoFreeHandle, 53},  {FileError::kOther, 53},
};
const std::map<FileError, int> kRead = {
    {FileError::kPathNotFound, 75},  {FileError::kFileNotFound, 75},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 70},
    {FileError::kDirectoryFull, 75}, {FileError::kDiskFull, 75},
    {FileError::kNoFreeHandle, 75},  {FileError::kOther, 75},
};
// The node file refused on every access: 76 for a missing directory, 70 for
// a sharing conflict, 75 for everything else (a missing file is created, and
// the open after that is refused again).
const std::map<FileError, int> kNodeOpen = {
    {FileError::kPathNotFound, 76},  {FileError::kFileNotFound, 75},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 70},
    {FileError::kDirectoryFull, 75}, {FileError::kDiskFull, 75},
    {FileError::kNoFreeHandle, 75},  {FileError::kOther, 75},
};
// The node file missing and not to be made: 67 when the directory has no
// room for another entry.
const std::map<FileError, int> kNodeCreate = {
    {FileError::kPathNotFound, 76},  {FileError::kFileNotFound, 75},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 75},
    {FileError::kDirectoryFull, 67}, {FileError::kDiskFull, 75},
    {FileError::kNoFreeHandle, 75},  {FileError::kOther, 75},
};
// A failing write or close may have lost data: 61 when the disk is full.
const std::map<FileError, int> kWriteOrClose = {
    {FileError::kPathNotFound, 75},  {FileError::kFileNotFound, 75},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 70},
    {FileError::kDirectoryFull, 75}, {FileError::kDiskFull, 61},
    {FileError::kNoFreeHandle, 75},  {FileError::kOther, 75},
};
// A close only loses data when it closes what was written.
const std::map<FileError, int> kNodeClose = {
    {FileError::kPathNotFound, 75},  {FileError::kFileNotFound, 75},
    {FileError::kAccessDenied, 75},  {FileError::kSharingViolation, 75},
    {FileError::kDirectoryFull, 75}, {FileError::kDiskFull, 61},
    {FileError::kNoFreeHandle, 75},  {FileError::kOther, 75},
};

// How far the run got, by what the screen shows.
enum class Reached { kConfiguration, kListStarted, kResult };

struct FaultCase {
  std::string name;
  Mode mode;
  FileFault fault;
  int status;          // the exit status: 0 or the error number
  bool nodeUnchanged;  // the node file is as it was (or still missing)
  Reached reached;
  bool nodeMissing = false;  // the run starts without a node file
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kUsage: return "Usage";
    case Mode::kSwitch: return "Switch";
    default: return "List";
  }
}

FileFault Fault(FileOperation operation, const char* path, FileError error, bool once = true) {
  FileFault fault{};
  fault.operation = operation;
  fault.path = path;
  fault.error = error;
  fault.once = once;
  return fault;
}

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  const auto add = [&](Mode mode, std::string what, FileFault fault, int status, bool unchanged,
                       Reached reached, bool nodeMissing = false) {
    cases.push_back(
        {std::string(ModeName(mode)) + what, mode, fault, status, unchanged, reached, nodeMissing});
  };

  // The usage text touches no file, so no failure can reach it.
  for (const FileOperation operation :
       {FileOperation::kOpen, FileOperation::kCreate, FileOperation::kRead, FileOperation::kWrite,
        FileOperation::kClose}) {
    add(Mode::kUsage, "Operation" + std::to_string(static_cast<int>(operation)),
        Fault(operation, "", FileError::kOther, false), 0, true, Reached::kConfiguration);
  }

  for (const Mode mode : {Mode::kSwitch, Mode::kList}) {
    const Reached result = Reached::kResult;
    for (const FailureClass& c : kClasses) {
      const std::string name = c.name;
      // The configuration file, read in both modes.
      add(mode, "ConfigOpen" + name, Fault(FileOperation::kOpen, kConfig, c.error),
          kTextOpen.at(c.error), true, Reached::kConfiguration);
      add(mode, "ConfigRead" + name, Fault(FileOperation::kRead, kConfig, c.error),
          kRead.at(c.error), true, Reached::kConfiguration);
      // The node file, written in both modes.
      add(mode, "NodeOpenRefused" + name, Fault(FileOperation::kOpen, kNode, c.error, false),
          kNodeOpen.at(c.error), true, result);
      add(mode, "NodeCreate" + name, Fault(FileOperation::kCreate, kNode, c.error),
          kNodeCreate.at(c.error), true, result, true);
      add(mode, "NodeRead" + name, Fault(FileOperation::kRead, kNode, c.error), kRead.at(c.error),
          true, result);
      add(mode, "NodeWrite" + name, Fault(FileOperation::kWrite, kNode, c.error),
          kWriteOrClose.at(c.error), true, result);
      add(mode, "NodeClose" + name, Fault(FileOperation::kClose, kNode, c.error),
          kNodeClose.at(c.error), false, result);
      if (mode != Mode::kList) continue;
      // The caller list and the drop file, read in list mode.
      add(mode, "ListOpen" + name, Fault(FileOperation::kOpen, kList, c.error),
          kTextOpen.at(c.error), true, Reached::kListStarted);
      add(mode, "ListRead" + name, Fault(FileOperation::kRead, kList, c.error), kRead.at(c.error),
          true, Reached::kListStarted);
      add(mode, "DropOpen" + name, Fault(FileOperation::kOpen, kDrop, c.error),
          kTextOpen.at(c.error), true, Reached::kListStarted);
      add(mode, "DropRead" + name, Fault(FileOperation::kRead, kDrop, c.error), kRead.at(c.error),
          true, Reached::kListStarted);
    }
    // A close of a file that was only read loses nothing: the run goes on.
    add(mode, "ConfigCloseFails", Fault(FileOperation::kClose, kConfig, FileError::kOther), 0,
        false, result);
    if (mode == Mode::kList) {
      add(mode, "ListCloseFails", Fault(FileOperation::kClose, kList, FileError::kOther), 0, false,
          result);
      add(mode, "DropCloseFails", Fault(FileOperation::kClose, kDrop, FileError::kOther), 0, false,
          result);
    }
    // Reading and writing refused once, writing alone allowed: the read
    // that needs the missing access fails.
    for (const FileError error : {FileError::kAccessDenied, FileError::kSharingViolation}) {
      FileFault once = Fault(FileOperation::kOpen, kNode, error);
      once.access = FileAccess::kReadWrite;
      add(mode,
          std::string("NodeReadWriteRefusedOnce") +
              (error == FileError::kAccessDenied ? "AccessRefused" : "SharingConflict"),
          once, 75, true, result);
    }
    // A short write: fewer bytes stored than asked, with no error.
    FileFault shortWrite = Fault(FileOperation::kWrite, kNode, FileError::kNone);
    shortWrite.transfer = 1;
    add(mode, "NodeShortWrite", shortWrite, 61, false, result);
    FileFault nothingWritten = Fault(FileOperation::kWrite, kNode, FileError::kNone);
    add(mode, "NodeWriteStoresNothing", nothingWritten, 61, true, result);
    FileFault shortNew = Fault(FileOperation::kWrite, kNode, FileError::kNone);
    shortNew.transfer = 100;
    add(mode, "NewNodeShortWrite", shortNew, 61, false, result, true);
  }
  return cases;
}

std::string DropFile() {
  std::string drop;
  for (const char* line : {"1", "John Smith", "x", "5", "a", "b", "c", "d", "e", "f", "g", "1200",
                           "h", "3", "i", "j", "k", "l", "JOHNNY"}) {
    drop += std::string(line) + "\r\n";
  }
  return drop;
}

std::string NodeRecordBytes() {
  std::string node;
  for (int i = 0; i < 300; ++i) node.push_back(static_cast<char>(i * 7 + 3));
  return node;
}

class FaultInjectionTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    const FaultCase& c = GetParam();
    host_.files.AddDirectory("node");
    host_.files.AddFile(kConfig, "x\r\nx\r\nnode\\\r\nNO\r\n");
    host_.files.AddFile(kDrop, DropFile());
    host_.files.AddFile(kList, "someone\r\n  john smith \r\nsomeone else\r\n");
    if (!c.nodeMissing) host_.files.AddFile(kNode, NodeRecordBytes());
    host_.process.arguments = c.mode == Mode::kUsage    ? ""
                              : c.mode == Mode::kSwitch ? "n.cfg on"
                                                        : "n.cfg";
    host_.terminal.route = ScreenRoute::kNone;  // the final screen comes as text on standard output
    host_.files.faults.push_back(c.fault);
  }

  FakeHost host_;
};

TEST_P(FaultInjectionTest, EndsWithTheErrorNumberAndLeavesTheNodeFileAlone) {
  const FaultCase& c = GetParam();
  const int status = RunNodebell(host_.host);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(host_.files.OpenFiles(), 0);

  const std::string& out = host_.process.standardOutput;
  if (c.status != 0) {
    const std::string report =
        "\r\n" + std::string(ErrorMessage(c.status)) + " in module NODEBELL at address ";
    EXPECT_EQ(out.substr(0, report.size()), report) << out;
  } else {
    EXPECT_EQ(out.substr(0, 2), "\xE2\x95") << "no report, the screen first";
  }

  const bool reading = out.find("Reading configuration from n.cfg") != std::string::npos;
  const bool switchLine =
      out.find("Toggling Page Bell ON in the file node\\node.dat") != std::string::npos;
  const bool found = out.find("John Smith has been found in the ringlist.txt") != std::string::npos;
  switch (c.mode) {
    case Mode::kUsage:
      EXPECT_NE(out.find("Usage:"), std::string::npos);
      EXPECT_TRUE(host_.files.log.empty()) << host_.files.log.front();
      break;
    case Mode::kSwitch:
      EXPECT_TRUE(reading);
      EXPECT_EQ(switchLine, c.reached == Reached::kResult);
      break;
    case Mode::kList:
      EXPECT_TRUE(reading);
      EXPECT_EQ(found, c.reached == Reached::kResult);
      EXPECT_EQ(out.find("has NOT been found"), std::string::npos);
      break;
  }

  if (c.nodeUnchanged) {
    EXPECT_EQ(host_.files.HasFile(kNode), !c.nodeMissing);
    if (!c.nodeMissing) {
      EXPECT_EQ(host_.files.Contents(kNode), NodeRecordBytes());
    }
  }
  if (c.status == 0 && c.mode != Mode::kUsage) {
    std::string expected = NodeRecordBytes();
    expected[115] = 1;
    expected[116] = 0;
    EXPECT_EQ(host_.files.Contents(kNode), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultInjectionTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

// A short write of a node file that already holds a whole record stores at
// most the first flag byte; every other byte stays.
TEST(FaultInjection, ShortWriteOfAWholeRecordChangesNoOtherByte) {
  FakeHost host;
  host.files.AddDirectory("node");
  host.files.AddFile(kConfig, "x\r\nx\r\nnode\\\r\nNO\r\n");
  host.files.AddFile(kNode, NodeRecordBytes());
  host.process.arguments = "n.cfg on";
  FileFault shortWrite = Fault(FileOperation::kWrite, kNode, FileError::kNone);
  shortWrite.transfer = 1;
  host.files.faults.push_back(shortWrite);

  EXPECT_EQ(RunNodebell(host.host), 61);
  std::string expected = NodeRecordBytes();
  expected[115] = 1;
  EXPECT_EQ(host.files.Contents(kNode), expected);
}

}  // namespace
}  // namespace nodebell
