#include "node/page_bell.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fakes/error_number_of.h"
#include "fakes/fake_host.h"
#include "host/posix_host.h"
#include "node_record.h"
#include "run/driver.h"
#include "run_error.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;
using testing::MemoryFileSystem;

using testing::ErrorNumberOf;

// A node file of `size` bytes that no two neighbouring offsets share, with
// the flag bytes 01 01 where the file reaches them.
std::string NodeBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  if (size > kPageBellOffset) bytes[kPageBellOffset] = '\x01';
  if (size > kPageBellOffset + 1) bytes[kPageBellOffset + 1] = '\x01';
  return bytes;
}

// The node file after an update with nobody else writing: made up to 256
// bytes with zeros, never shortened, the flag bytes 01 00 or 00 00.
std::string AfterUpdate(const std::optional<std::string>& before, std::int16_t flag) {
  std::string after = before.value_or(std::string());
  if (after.size() < kNodeRecordSize) after.resize(kNodeRecordSize, '\0');
  after[kPageBellOffset] = flag == 1 ? '\x01' : '\x00';
  after[kPageBellOffset + 1] = '\x00';
  return after;
}

std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& entry : log) {
    if (entry.rfind(start, 0) == 0) found.push_back(entry);
  }
  return found;
}

// ---- FlagFromSwitchWord ----------------------------------------------------

struct SwitchWordCase {
  const char* word;
  std::int16_t flag;
};

class FlagFromSwitchWordTest : public ::testing::TestWithParam<SwitchWordCase> {};

TEST_P(FlagFromSwitchWordTest, OnlyWordsFoldingToOnGiveOne) {
  EXPECT_EQ(FlagFromSwitchWord(GetParam().word), GetParam().flag);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FlagFromSwitchWordTest,
    ::testing::Values(SwitchWordCase{"on", 1}, SwitchWordCase{"On", 1}, SwitchWordCase{"oN", 1},
                      SwitchWordCase{"ON", 1}, SwitchWordCase{"Off", 0}, SwitchWordCase{"OFF", 0},
                      SwitchWordCase{"no", 0}, SwitchWordCase{"1", 0}, SwitchWordCase{"ONE", 0},
                      SwitchWordCase{"O", 0}, SwitchWordCase{"", 0}, SwitchWordCase{" ON", 0},
                      SwitchWordCase{"ON ", 0}, SwitchWordCase{"\xd6N", 0}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.word)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "_";
      }
      return "W" + name + "_" + std::to_string(info.index);
    });

// ---- UpdatePageBell on the in-memory file system ---------------------------

constexpr const char* kNodePath = "node1/node.dat";

class NodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs_.AddDirectory("node1"); }

  int Update(std::int16_t flag) {
    return ErrorNumberOf([&] { UpdatePageBell(channels_, kNodePath, flag); });
  }
  std::string Contents() const { return fs_.Contents(kNodePath); }

  MemoryFileSystem fs_;
  FileChannels channels_{fs_};
};

struct ContentCase {
  const char* name;
  std::optional<std::size_t> size;  // none: the file is missing
};

class NodeFileContentTest : public NodeFileTest,
                            public ::testing::WithParamInterface<ContentCase> {};

TEST_P(NodeFileContentTest, StoresTheFlagAndKeepsTheRest) {
  for (const std::int16_t flag : {1, 0}) {
    SCOPED_TRACE(flag);
    std::optional<std::string> before;
    if (GetParam().size) before = NodeBytes(*GetParam().size);
    if (before) {
      fs_.AddFile(kNodePath, *before);
    } else {
      fs_.files.erase(kNodePath);
    }
    ASSERT_EQ(Update(flag), 0);
    EXPECT_EQ(Contents(), AfterUpdate(before, flag));
    EXPECT_EQ(fs_.OpenFiles(), 0);
    EXPECT_FALSE(channels_.IsOpen(kMainChannel));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NodeFileContentTest,
                         ::testing::Values(ContentCase{"Missing", std::nullopt},
                                           ContentCase{"Empty", 0}, ContentCase{"Bytes100", 100},
                                           ContentCase{"Bytes116", 116},
                                           ContentCase{"Bytes255", 255},
                                           ContentCase{"Bytes256", 256},
                                           ContentCase{"Bytes2000", 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeFileTest, WritesTheRecordAgainWhenTheFlagAlreadyHoldsTheWantedValue) {
  for (const std::int16_t flag : {1, 0}) {
    SCOPED_TRACE(flag);
    const std::string before = AfterUpdate(NodeBytes(300), flag);
    fs_.AddFile(kNodePath, before);
    fs_.log.clear();
    ASSERT_EQ(Update(flag), 0);
    EXPECT_EQ(Matching(fs_.log, "write "), std::vector<std::string>{"write node1/node.dat 115 2"});
    EXPECT_EQ(Contents(), before);
  }
}

// ---- The open and its fall-back --------------------------------------------

struct OpenCase {
  const char* name;
  std::vector<FileFault> faults;
  bool readOnly;  // the fake refuses every open with write access
  std::vector<std::string> opens;
  bool writeTried;
  int error;
};

FileFault Fault(FileOperation operation, FileError error, std::size_t transfer = 0,
                std::string path = {}) {
  FileFault fault{};
  fault.operation = operation;
  fault.error = error;
  fault.transfer = transfer;
  fault.path = std::move(path);
  return fault;
}

FileFault OpenFault(FileAccess access, FileError error) {
  FileFault fault = Fault(FileOperation::kOpen, error);
  fault.access = access;
  return fault;
}

class NodeFileOpenTest : public NodeFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(NodeFileOpenTest, FallsBackAndFailsWithoutChangingTheFile) {
  const OpenCase& c = GetParam();
  const std::string before = NodeBytes(300);
  fs_.AddFile(kNodePath, before);
  fs_.faults = c.faults;
  if (c.readOnly) fs_.readOnly.insert(kNodePath);
  EXPECT_EQ(Update(1), c.error);
  EXPECT_EQ(Matching(fs_.log, "open "), c.opens);
  EXPECT_EQ(Matching(fs_.log, "write ").size(), c.writeTried ? 1u : 0u);
  EXPECT_EQ(Contents(), before);
}

const std::string kRw = "open node1/node.dat rw";
const std::string kW = "open node1/node.dat w";
const std::string kR = "open node1/node.dat r";

INSTANTIATE_TEST_SUITE_P(
    Refusals, NodeFileOpenTest,
    ::testing::Values(
        // Write-only: the read needs the missing access and fails.
        OpenCase{"ReadWriteRefusedWriteOnlyUsed",
                 {OpenFault(FileAccess::kReadWrite, FileError::kAccessDenied)},
                 false,
                 {kRw, kW},
                 false,
                 kPathFileAccessError},
        // Read-only: the read succeeds and the write fails.
        OpenCase{"WriteRefusedReadOnlyUsed", {}, true, {kRw, kW, kR}, true, kPathFileAccessError},
        OpenCase{"AllThreeRefused",
                 {OpenFault(FileAccess::kRead, FileError::kAccessDenied)},
                 true,
                 {kRw, kW, kR},
                 false,
                 kPathFileAccessError},
        OpenCase{"AllThreeSharingConflicts",
                 {OpenFault(FileAccess::kReadWrite, FileError::kSharingViolation),
                  OpenFault(FileAccess::kWrite, FileError::kSharingViolation),
                  OpenFault(FileAccess::kRead, FileError::kSharingViolation)},
                 false,
                 {kRw, kW, kR},
                 false,
                 kPermissionDenied},
        OpenCase{"SharingConflictThenWriteOnly",
                 {OpenFault(FileAccess::kReadWrite, FileError::kSharingViolation)},
                 false,
                 {kRw, kW},
                 false,
                 kPathFileAccessError},
        OpenCase{"SharingConflictThenReadOnly",
                 {OpenFault(FileAccess::kReadWrite, FileError::kSharingViolation),
                  OpenFault(FileAccess::kWrite, FileError::kSharingViolation)},
                 false,
                 {kRw, kW, kR},
                 true,
                 kPathFileAccessError},
        OpenCase{"OtherRefusalNotRetried",
                 {OpenFault(FileAccess::kReadWrite, FileError::kOther)},
                 false,
                 {kRw},
                 false,
                 kPathFileAccessError},
        OpenCase{"NoFreeHandle",
                 {OpenFault(FileAccess::kReadWrite, FileError::kNoFreeHandle)},
                 false,
                 {kRw},
                 false,
                 kPathFileAccessError},
        OpenCase{"PathNotFound",
                 {OpenFault(FileAccess::kReadWrite, FileError::kPathNotFound)},
                 false,
                 {kRw},
                 false,
                 kPathNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeFileTest, ReadOnlyFallBackWriteFailsAsASharingConflict) {
  const std::string before = NodeBytes(300);
  fs_.AddFile(kNodePath, before);
  fs_.faults = {OpenFault(FileAccess::kReadWrite, FileError::kAccessDenied),
                OpenFault(FileAccess::kWrite, FileError::kAccessDenied),
                Fault(FileOperation::kWrite, FileError::kSharingViolation)};
  EXPECT_EQ(Update(0), kPermissionDenied);
  EXPECT_EQ(Contents(), before);
}

TEST_F(NodeFileTest, NodePathNamingADirectoryIsRefused) {
  fs_.AddDirectory(kNodePath);
  EXPECT_EQ(Update(1), kPathFileAccessError);
  EXPECT_TRUE(Matching(fs_.log, "create ").empty());
  EXPECT_FALSE(fs_.HasFile(kNodePath));
}

TEST_F(NodeFileTest, ChannelOneInUseFailsBeforeTheFileIsLookedAt) {
  fs_.AddFile("other.txt", "x\r\n");
  channels_.AttachText(kMainChannel, std::move(fs_.Open("other.txt", FileAccess::kRead).file));
  fs_.log.clear();
  EXPECT_EQ(Update(1), kFileAlreadyOpen);
  EXPECT_TRUE(fs_.log.empty());
  EXPECT_FALSE(fs_.HasFile(kNodePath));
}

TEST_F(NodeFileTest, BadNameFailsBeforeTheFileIsLookedAt) {
  fs_.AddDirectory("no+de");
  EXPECT_EQ(ErrorNumberOf([&] { UpdatePageBell(channels_, "no+de/node.dat", 1); }), kBadFileName);
  EXPECT_TRUE(fs_.log.empty());
  EXPECT_FALSE(fs_.HasFile("no+de/node.dat"));
}

// ---- Creating a missing node file ------------------------------------------

struct CreateCase {
  const char* name;
  bool directory;
  std::optional<FileError> createFault;
  bool createTried;
  int error;
};

class NodeFileCreateTest : public ::testing::Test,
                           public ::testing::WithParamInterface<CreateCase> {};

TEST_P(NodeFileCreateTest, MissingFileThatCannotBeMade) {
  const CreateCase& c = GetParam();
  MemoryFileSystem fs;
  if (c.directory) fs.AddDirectory("node1");
  if (c.createFault) {
    fs.faults = {Fault(FileOperation::kCreate, *c.createFault)};
  }
  FileChannels channels(fs);
  EXPECT_EQ(ErrorNumberOf([&] { UpdatePageBell(channels, kNodePath, 1); }), c.error);
  EXPECT_FALSE(fs.HasFile(kNodePath));
  EXPECT_EQ(Matching(fs.log, "create ").size(), c.createTried ? 1u : 0u);
  EXPECT_EQ(fs.OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, NodeFileCreateTest,
    ::testing::Values(
        CreateCase{"DirectoryMissing", false, std::nullopt, false, kPathNotFound},
        CreateCase{"CreateFindsNoPath", true, FileError::kPathNotFound, true, kPathNotFound},
        CreateCase{"DirectoryFull", true, FileError::kDirectoryFull, true, kTooManyFiles},
        CreateCase{"CreateRefused", true, FileError::kAccessDenied, true, kPathFileAccessError},
        CreateCase{"CreateFailsOtherwise", true, FileError::kOther, true, kPathFileAccessError},
        CreateCase{"CreateFindsTheDiskFull", true, FileError::kDiskFull, true,
                   kPathFileAccessError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeFileTest, CreatesAMissingFileUnderTheNameGiven) {
  ASSERT_EQ(Update(1), 0);
  const std::vector<std::string> expected = {"open node1/node.dat rw", "create node1/node.dat",
                                             "open node1/node.dat rw"};
  std::vector<std::string> steps;
  for (const std::string& entry : fs_.log) {
    if (entry.rfind("open ", 0) == 0 || entry.rfind("create ", 0) == 0) steps.push_back(entry);
  }
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(Contents(), AfterUpdate(std::nullopt, 1));
}

// ---- Reading, writing and closing ------------------------------------------

struct IoCase {
  const char* name;
  std::size_t size;
  FileFault fault;
  bool changedBefore;  // the failure comes after the write has stored bytes
  int error;
};

class NodeFileIoTest : public NodeFileTest, public ::testing::WithParamInterface<IoCase> {};

TEST_P(NodeFileIoTest, MapsTheFailureToItsNumber) {
  const IoCase& c = GetParam();
  const std::string before = NodeBytes(c.size);
  fs_.AddFile(kNodePath, before);
  fs_.faults = {c.fault};
  EXPECT_EQ(Update(1), c.error);
  if (!c.changedBefore) {
    EXPECT_EQ(Contents(), before);
  }
  EXPECT_TRUE(fs_.faults.empty()) << "the fault was never met";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, NodeFileIoTest,
    ::testing::Values(
        IoCase{"ReadFails", 300, Fault(FileOperation::kRead, FileError::kOther), false,
               kPathFileAccessError},
        IoCase{"ReadRefused", 300, Fault(FileOperation::kRead, FileError::kAccessDenied), false,
               kPathFileAccessError},
        IoCase{"ReadSharingConflict", 300,
               Fault(FileOperation::kRead, FileError::kSharingViolation), false, kPermissionDenied},
        IoCase{"ShortFileReadFails", 100, Fault(FileOperation::kRead, FileError::kOther), false,
               kPathFileAccessError},
        IoCase{"WriteFails", 300, Fault(FileOperation::kWrite, FileError::kOther), false,
               kPathFileAccessError},
        IoCase{"WriteRefused", 300, Fault(FileOperation::kWrite, FileError::kAccessDenied), false,
               kPathFileAccessError},
        IoCase{"WriteSharingConflict", 100,
               Fault(FileOperation::kWrite, FileError::kSharingViolation), false,
               kPermissionDenied},
        IoCase{"WriteFindsTheDiskFull", 300, Fault(FileOperation::kWrite, FileError::kDiskFull),
               false, kDiskFull},
        IoCase{"WriteFindsTheDiskFullAfterSomeBytes", 100,
               Fault(FileOperation::kWrite, FileError::kDiskFull, 10), true, kDiskFull},
        IoCase{"ShortWriteOfTheRecord", 100, Fault(FileOperation::kWrite, FileError::kNone, 200),
               true, kDiskFull},
        IoCase{"ShortWriteOfTheFlag", 300, Fault(FileOperation::kWrite, FileError::kNone, 1), true,
               kDiskFull},
        IoCase{"NothingWritten", 300, Fault(FileOperation::kWrite, FileError::kNone, 0), false,
               kDiskFull},
        IoCase{"CloseFindsTheDiskFull", 300, Fault(FileOperation::kClose, FileError::kDiskFull),
               true, kDiskFull},
        IoCase{"CloseFails", 300, Fault(FileOperation::kClose, FileError::kOther), true,
               kPathFileAccessError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeFileTest, ShortWriteClosesTheFileBeforeTheError) {
  fs_.AddFile(kNodePath, NodeBytes(300));
  fs_.faults = {Fault(FileOperation::kWrite, FileError::kNone, 1)};
  ASSERT_EQ(Update(1), kDiskFull);
  EXPECT_FALSE(channels_.IsOpen(kMainChannel));
  EXPECT_EQ(fs_.OpenFiles(), 0);
  EXPECT_EQ(Matching(fs_.log, "close ").size(), 1u);
}

TEST_F(NodeFileTest, ClosesEveryChannelAfterTheUpdate) {
  fs_.AddFile("ringlist.txt", "x\r\n");
  fs_.AddFile(kNodePath, NodeBytes(300));
  channels_.AttachText(kCallerListChannel,
                       std::move(fs_.Open("ringlist.txt", FileAccess::kRead).file));
  ASSERT_EQ(Update(1), 0);
  EXPECT_FALSE(channels_.IsOpen(kCallerListChannel));
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST_F(NodeFileTest, FailedCloseStillLeavesNoFileOpen) {
  fs_.AddFile(kNodePath, NodeBytes(300));
  fs_.faults = {Fault(FileOperation::kClose, FileError::kDiskFull)};
  ASSERT_EQ(Update(1), kDiskFull);
  EXPECT_EQ(fs_.OpenFiles(), 0);
  EXPECT_EQ(Contents(), AfterUpdate(NodeBytes(300), 1));
}

// ---- Another program writing between the read and the write ----------------

class LostUpdateTest : public NodeFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LostUpdateTest, BytesWrittenMeanwhileAreKept) {
  const std::size_t size = GetParam();
  fs_.AddFile(kNodePath, NodeBytes(size));
  std::string meanwhile = NodeBytes(size);
  for (std::size_t i = 0; i < kPageBellOffset; ++i) meanwhile[i] = '\xEE';
  meanwhile[200] = '\x5A';
  fs_.beforeWrite = [&](const std::string& path) {
    if (path == kNodePath) fs_.AddFile(kNodePath, meanwhile);
  };
  ASSERT_EQ(Update(0), 0);
  EXPECT_EQ(Contents(), AfterUpdate(meanwhile, 0));
  EXPECT_EQ(Matching(fs_.log, "write "), std::vector<std::string>{"write node1/node.dat 115 2"});
}

INSTANTIATE_TEST_SUITE_P(WholeRecords, LostUpdateTest, ::testing::Values(256, 257, 2000));

TEST_F(NodeFileTest, ShortFileIsStillMadeUpToAWholeRecord) {
  fs_.AddFile(kNodePath, NodeBytes(100));
  ASSERT_EQ(Update(1), 0);
  EXPECT_EQ(Matching(fs_.log, "write "), std::vector<std::string>{"write node1/node.dat 0 256"});
  EXPECT_EQ(Contents(), AfterUpdate(NodeBytes(100), 1));
}

// A read may deliver fewer bytes than asked without being at the end; the
// record is read on until it is whole or the file ends.
struct ShortReadCase {
  const char* name;
  std::size_t size;
  std::size_t readCap;
};

class NodeFileShortReadTest : public NodeFileTest,
                              public ::testing::WithParamInterface<ShortReadCase> {};

TEST_P(NodeFileShortReadTest, PiecemealReadsLoseNothing) {
  const ShortReadCase& c = GetParam();
  fs_.AddFile(kNodePath, NodeBytes(c.size));
  fs_.readCap = c.readCap;
  ASSERT_EQ(Update(1), 0);
  EXPECT_EQ(Contents(), AfterUpdate(NodeBytes(c.size), 1));
}

INSTANTIATE_TEST_SUITE_P(Reads, NodeFileShortReadTest,
                         ::testing::Values(ShortReadCase{"LongFileInPiecesOf100", 2000, 100},
                                           ShortReadCase{"WholeRecordInPiecesOf255", 256, 255},
                                           ShortReadCase{"ShortFileInPiecesOf30", 100, 30},
                                           ShortReadCase{"ShortFileByteByByte", 200, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Through the whole run: every file closed, the error as exit status ----

struct RunCase {
  const char* name;
  std::string arguments;
  std::vector<FileFault> faults;
  int status;
  std::string nodeAfter;
};

class SwitchModeRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SwitchModeRunTest, EndsWithNoFileOpen) {
  const RunCase& c = GetParam();
  FakeHost host;
  host.process.arguments = c.arguments;
  host.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\nNO\r\n");
  host.files.AddDirectory("node1");
  host.files.AddFile(kNodePath, NodeBytes(300));
  host.files.faults = c.faults;
  EXPECT_EQ(RunNodebell(host.host), c.status);
  EXPECT_EQ(host.files.OpenFiles(), 0);
  EXPECT_EQ(host.files.Contents(kNodePath), c.nodeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SwitchModeRunTest,
    ::testing::Values(RunCase{"On", "node1.cfg on", {}, 0, AfterUpdate(NodeBytes(300), 1)},
                      RunCase{"Off", "node1.cfg OFF", {}, 0, AfterUpdate(NodeBytes(300), 0)},
                      RunCase{"ReadFails",
                              "node1.cfg on",
                              {Fault(FileOperation::kRead, FileError::kOther, 0, kNodePath)},
                              kPathFileAccessError,
                              NodeBytes(300)},
                      RunCase{"WriteFails",
                              "node1.cfg on",
                              {Fault(FileOperation::kWrite, FileError::kSharingViolation)},
                              kPermissionDenied,
                              NodeBytes(300)},
                      RunCase{"ShortWrite",
                              "node1.cfg off",
                              {Fault(FileOperation::kWrite, FileError::kNone, 1)},
                              kDiskFull,
                              [] {
                                std::string partly = NodeBytes(300);
                                partly[kPageBellOffset] = '\x00';
                                return partly;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Real files ------------------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A node directory of its own under the system's temporary directory,
// removed again afterwards.
class RealNodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "nodebell-node-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    nodePath_ = dir_ + "/node.dat";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  int Update(const std::string& path, std::int16_t flag) {
    PosixFileSystem files;
    FileChannels channels(files);
    const int error = ErrorNumberOf([&] { UpdatePageBell(channels, path, flag); });
    EXPECT_FALSE(channels.IsOpen(kMainChannel));
    return error;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::string dir_;
  std::string nodePath_;
};

struct RealContentCase {
  const char* name;
  std::optional<std::size_t> size;
  const char* word;
};

class RealNodeFileContentTest : public RealNodeFileTest,
                                public ::testing::WithParamInterface<RealContentCase> {};

TEST_P(RealNodeFileContentTest, ComparesByteForByte) {
  const RealContentCase& c = GetParam();
  std::optional<std::string> before;
  if (c.size) {
    before = NodeBytes(*c.size);
    WriteFile(nodePath_, *before);
  }
  struct stat statBefore {};
  if (before) {
    ASSERT_EQ(stat(nodePath_.c_str(), &statBefore), 0);
  }

  const std::int16_t flag = FlagFromSwitchWord(c.word);
  ASSERT_EQ(Update(nodePath_, flag), 0);

  const std::string after = ReadFile(nodePath_);
  EXPECT_EQ(after, AfterUpdate(before, flag));
  EXPECT_GE(after.size(), kNodeRecordSize);
  if (before) {
    // Changed in place: the same file, not a new one put in its stead.
    struct stat statAfter {};
    ASSERT_EQ(stat(nodePath_.c_str(), &statAfter), 0);
    EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);
    EXPECT_EQ(statAfter.st_mode, statBefore.st_mode);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"node.dat"});
}

INSTANTIATE_TEST_SUITE_P(Files, RealNodeFileContentTest,
                         ::testing::Values(RealContentCase{"MissingOn", std::nullopt, "On"},
                                           RealContentCase{"MissingOff", std::nullopt, "Off"},
                                           RealContentCase{"EmptyOn", 0, "On"},
                                           RealContentCase{"EmptyOff", 0, "Off"},
                                           RealContentCase{"Bytes100On", 100, "On"},
                                           RealContentCase{"Bytes100Off", 100, "Off"},
                                           RealContentCase{"Bytes256On", 256, "On"},
                                           RealContentCase{"Bytes256Off", 256, "Off"},
                                           RealContentCase{"Bytes2000On", 2000, "On"},
                                           RealContentCase{"Bytes2000Off", 2000, "Off"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealNodeFileTest, MissingFileBecomesAZeroRecordWithTheFlag) {
  ASSERT_EQ(Update(nodePath_, 1), 0);
  std::string expected(256, '\0');
  expected[115] = '\x01';
  EXPECT_EQ(ReadFile(nodePath_), expected);
}

TEST_F(RealNodeFileTest, FlagBytesOneOneBecomeTheWantedFlag) {
  for (const auto& [flag, low] : {std::pair<std::int16_t, char>{0, '\x00'}, {1, '\x01'}}) {
    SCOPED_TRACE(flag);
    std::string bytes(2000, '\x33');
    bytes[115] = bytes[116] = '\x01';
    WriteFile(nodePath_, bytes);
    ASSERT_EQ(Update(nodePath_, flag), 0);
    bytes[115] = low;
    bytes[116] = '\x00';
    EXPECT_EQ(ReadFile(nodePath_), bytes);
  }
}

TEST_F(RealNodeFileTest, WritesTheRecordAgainWhenTheFlagAlreadyHoldsIt) {
  const std::string bytes = AfterUpdate(NodeBytes(300), 1);
  WriteFile(nodePath_, bytes);
  // An old modification time: the write that follows moves it on.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, nodePath_.c_str(), old, 0), 0);
  ASSERT_EQ(Update(nodePath_, 1), 0);
  struct stat info {};
  ASSERT_EQ(stat(nodePath_.c_str(), &info), 0);
  EXPECT_GT(info.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(ReadFile(nodePath_), bytes);
}

TEST_F(RealNodeFileTest, ExistingFileOfAnotherCaseIsUpdated) {
  const std::string upper = dir_ + "/NODE.DAT";
  WriteFile(upper, NodeBytes(300));
  ASSERT_EQ(Update(nodePath_, 1), 0);
  EXPECT_EQ(ReadFile(upper), AfterUpdate(NodeBytes(300), 1));
  EXPECT_EQ(Entries(), std::vector<std::string>{"NODE.DAT"});
}

TEST_F(RealNodeFileTest, MissingNodeDirectoryIsPathNotFound) {
  EXPECT_EQ(Update(dir_ + "/missing/node.dat", 1), kPathNotFound);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(RealNodeFileTest, FileInTheDirectoryPartIsPathNotFound) {
  WriteFile(dir_ + "/plain", "x");
  EXPECT_EQ(Update(dir_ + "/plain/node.dat", 1), kPathNotFound);
  EXPECT_EQ(ReadFile(dir_ + "/plain"), "x");
}

TEST_F(RealNodeFileTest, DirectoryInPlaceOfTheFileIsRefused) {
  ASSERT_EQ(mkdir(nodePath_.c_str(), 0755), 0);
  EXPECT_EQ(Update(nodePath_, 1), kPathFileAccessError);
}

TEST_F(RealNodeFileTest, FullDiskIsDiskFull) {
  ASSERT_EQ(symlink("/dev/full", nodePath_.c_str()), 0);
  EXPECT_EQ(Update(nodePath_, 1), kDiskFull);
}

// The tests run as root, which ignores permission bits: the update runs in a
// child that gives up its privileges first. The child reports the error
// number as its exit status.
struct PermissionCase {
  const char* name;
  mode_t mode;
  int error;
};

class RealNodeFilePermissionTest : public RealNodeFileTest,
                                   public ::testing::WithParamInterface<PermissionCase> {};

constexpr uid_t kUnprivileged = 65534;
constexpr int kCannotDropRoot = 200;
constexpr int kStillRoot = 201;

// Runs the update of `path` in a child that has given up root privileges, and
// returns its exit status: the error number, or one of the two above. A child
// still busy after a few seconds is ended by its alarm and counts as -1.
int UpdateAsUnprivilegedChild(const std::string& path) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    alarm(5);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)) {
      _exit(kCannotDropRoot);
    }
    if (geteuid() == 0) _exit(kStillRoot);
    int error = 0;
    try {
      PosixFileSystem files;
      FileChannels channels(files);
      UpdatePageBell(channels, path, 1);
    } catch (const RunError& raised) {
      error = raised.number();
    } catch (...) {
      error = 202;
    }
    _exit(error);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_P(RealNodeFilePermissionTest, RefusedAccessLeavesTheFileUnchanged) {
  const PermissionCase& c = GetParam();
  const std::string before = NodeBytes(300);
  WriteFile(nodePath_, before);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(nodePath_.c_str(), c.mode), 0);

  const int status = UpdateAsUnprivilegedChild(nodePath_);
  if (status == kCannotDropRoot || status == kStillRoot) {
    GTEST_SKIP() << "cannot give up root privileges here";
  }
  EXPECT_EQ(status, c.error);
  EXPECT_EQ(ReadFile(nodePath_), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, RealNodeFilePermissionTest,
                         ::testing::Values(PermissionCase{"ReadOnly", 0444, kPathFileAccessError},
                                           PermissionCase{"WriteOnly", 0222, kPathFileAccessError},
                                           PermissionCase{"NoAccess", 0000, kPathFileAccessError}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO or a socket under the node file's name is refused at once, whatever
// access its mode leaves: opening a FIFO for reading alone would otherwise
// wait for a writer for ever.
struct SpecialFileCase {
  const char* name;
  bool socket;
  mode_t mode;
};

class RealNodeFileSpecialTest : public RealNodeFileTest,
                                public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(RealNodeFileSpecialTest, IsRefusedWithoutWaiting) {
  const SpecialFileCase& c = GetParam();
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  if (c.socket) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(nodePath_.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, nodePath_.c_str(), nodePath_.size() + 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(server);
  } else {
    ASSERT_EQ(mkfifo(nodePath_.c_str(), 0644), 0);
  }
  ASSERT_EQ(chmod(nodePath_.c_str(), c.mode), 0);

  const int status = UpdateAsUnprivilegedChild(nodePath_);
  if (status == kCannotDropRoot || status == kStillRoot) {
    GTEST_SKIP() << "cannot give up root privileges here";
  }
  EXPECT_EQ(status, kPathFileAccessError) << "-1: the update was still waiting after 5 s";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealNodeFileSpecialTest,
                         ::testing::Values(SpecialFileCase{"Fifo", false, 0666},
                                           SpecialFileCase{"FifoOnlyForReading", false, 0444},
                                           SpecialFileCase{"FifoOnlyForWriting", false, 0222},
                                           SpecialFileCase{"Socket", true, 0666}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
