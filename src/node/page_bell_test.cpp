/*
 * Checks how UpdatePageBell stores a two-byte flag at offset 115 of a node file, on an in-memory
 * file system that logs its operations and can be told to fail them. A typical case puts a file in
 * place, plants faults, runs the update through ErrorNumberOf, and then compares the error number,
 * the log and the bytes left behind with what AfterUpdate gives. InspectNodeFile gets the same
 * folder states as the update and has to end with the same number while leaving the files alone.
 * The last suite drives RunNodebell, where the error number comes out as the exit status.
 */
#include "node/page_bell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes/error_number_of.h"
#include "fakes/fake_host.h"
#include "fakes/node_file_bytes.h"
#include "node/node_record.h"
#include "run/driver.h"
#include "run_error.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;
using testing::MemoryFileSystem;

using testing::AfterUpdate;
using testing::ErrorNumberOf;
using testing::NodeBytes;

// Keeps log order. The position argument 0 makes rfind try only the front of an entry, so a path
// that happens to contain `start` further in is not counted.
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

// Case is folded but nothing is trimmed or abbreviated: "oN" gives 1, while " ON", "ON " and "O"
// give 0. An unknown word is not an error, it simply means 0.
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
      // GoogleTest takes only letters, digits and underscores in these names, so other bytes
      // become "_". The index keeps names unique: " ON" at index 11 becomes "W_ON_11", and the
      // empty word at index 10 becomes "W_10".
      std::string name;
      for (const char c : std::string(info.param.word)) {
        // isalnum is undefined for negative values other than EOF, and the byte 0xD6 is negative
        // where plain char is signed; hence the cast.
        name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "_";
      }
      return "W" + name + "_" + std::to_string(info.index);
    });

// ---- UpdatePageBell on the in-memory file system ---------------------------

constexpr const char* kNodePath = "node1/node.dat";

// Starts each test with the node directory present and no node file in it; a test that needs the
// file adds it.
class NodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs_.AddDirectory("node1"); }

  // Gives the number of the error that ended the update, or 0 when it went through.
  int Update(std::int16_t flag) {
    return ErrorNumberOf([&] { UpdatePageBell(channels_, kNodePath, flag); });
  }
  std::string Contents() const { return fs_.Contents(kNodePath); }

  // Has to be declared before channels_, which is built on it and must be destroyed first.
  MemoryFileSystem fs_;
  FileChannels channels_{fs_};
};

struct ContentCase {
  const char* name;
  std::optional<std::size_t> size;  // none: the file is missing
};

class NodeFileContentTest : public NodeFileTest,
                            public ::testing::WithParamInterface<ContentCase> {};

// Runs both flag values on one fixture, so the state of the file has to be set afresh on each
// pass.
TEST_P(NodeFileContentTest, StoresTheFlagAndKeepsTheRest) {
  for (const std::int16_t flag : {1, 0}) {
    SCOPED_TRACE(flag);
    std::optional<std::string> before;
    if (GetParam().size) before = NodeBytes(*GetParam().size);
    if (before) {
      fs_.AddFile(kNodePath, *before);
    } else {
      // The first pass has created the file; without the erase the second would no longer start
      // from a missing one.
      fs_.files.erase(kNodePath);
    }
    ASSERT_EQ(Update(flag), 0);
    EXPECT_EQ(Contents(), AfterUpdate(before, flag));
    // A handle or channel left open here would also spoil the second pass, since an update fails
    // when its channel is already in use.
    EXPECT_EQ(fs_.OpenFiles(), 0);
    EXPECT_FALSE(channels_.IsOpen(kMainChannel));
  }
}

// The sizes sit around the edges of the 256-byte record. A file of 100 bytes ends before the flag,
// 116 bytes hold only the first of its two bytes (offsets 115 and 116), 255 is one short of a
// whole record, 256 is exact, and 2000 has further bytes behind the record that must survive.
INSTANTIATE_TEST_SUITE_P(Sizes, NodeFileContentTest,
                         ::testing::Values(ContentCase{"Missing", std::nullopt},
                                           ContentCase{"Empty", 0}, ContentCase{"Bytes100", 100},
                                           ContentCase{"Bytes116", 116},
                                           ContentCase{"Bytes255", 255},
                                           ContentCase{"Bytes256", 256},
                                           ContentCase{"Bytes2000", 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// An update to the value already stored is not skipped: the same two bytes are written again at
// offset 115, and the file ends up identical.
TEST_F(NodeFileTest, WritesTheRecordAgainWhenTheFlagAlreadyHoldsTheWantedValue) {
  for (const std::int16_t flag : {1, 0}) {
    SCOPED_TRACE(flag);
    const std::string before = AfterUpdate(NodeBytes(300), flag);
    fs_.AddFile(kNodePath, before);
    // Drops the entries of the pass before, whose write would otherwise be matched as well.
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
  // The expected "open " log entries, in the order the update tries them.
  std::vector<std::string> opens;
  // Whether the update gets as far as a write, even one that fails.
  bool writeTried;
  int error;
};

// `transfer` is the number of bytes that still go through: with FileError::kNone and 1, a write
// stores one byte and reports no error. A fault without a path is not tied to one file.
FileFault Fault(FileOperation operation, FileError error, std::size_t transfer = 0,
                std::string path = {}) {
  FileFault fault{};
  fault.operation = operation;
  fault.error = error;
  fault.transfer = transfer;
  fault.path = std::move(path);
  return fault;
}

// Ties the fault to one kind of access, so refusing read-write leaves the write-only and read-only
// attempts that follow it untouched.
FileFault OpenFault(FileAccess access, FileError error) {
  FileFault fault = Fault(FileOperation::kOpen, error);
  fault.access = access;
  return fault;
}

class NodeFileOpenTest : public NodeFileTest, public ::testing::WithParamInterface<OpenCase> {};

// Each case ends in an error, and the file must still hold its old bytes whichever of the opens
// succeeded.
TEST_P(NodeFileOpenTest, FallsBackAndFailsWithoutChangingTheFile) {
  const OpenCase& c = GetParam();
  const std::string before = NodeBytes(300);
  fs_.AddFile(kNodePath, before);
  fs_.faults = c.faults;
  // Refuses both read-write and write-only opens, so only the third attempt can succeed.
  if (c.readOnly) fs_.readOnly.insert(kNodePath);
  EXPECT_EQ(Update(1), c.error);
  EXPECT_EQ(Matching(fs_.log, "open "), c.opens);
  EXPECT_EQ(Matching(fs_.log, "write ").size(), c.writeTried ? 1u : 0u);
  EXPECT_EQ(Contents(), before);
}

// The log entries of the three attempts, in the order of the fall-back: read-write, write-only,
// read-only.
const std::string kRw = "open node1/node.dat rw";
const std::string kW = "open node1/node.dat w";
const std::string kR = "open node1/node.dat r";

// Only an access refusal or a sharing conflict moves on to the next kind of access; kOther,
// kNoFreeHandle and kPathNotFound end the update after the first open. A fall-back open that
// succeeds still cannot complete the update: write-only stops at the read, read-only at the write.
// When all three are refused, the number follows the kind of refusal: kPathFileAccessError for
// access, kPermissionDenied for sharing.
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

// The number comes from the failing write and not from the refused opens before it: those were
// access refusals, yet the result is kPermissionDenied because the write met a sharing conflict.
TEST_F(NodeFileTest, ReadOnlyFallBackWriteFailsAsASharingConflict) {
  const std::string before = NodeBytes(300);
  fs_.AddFile(kNodePath, before);
  fs_.faults = {OpenFault(FileAccess::kReadWrite, FileError::kAccessDenied),
                OpenFault(FileAccess::kWrite, FileError::kAccessDenied),
                Fault(FileOperation::kWrite, FileError::kSharingViolation)};
  EXPECT_EQ(Update(0), kPermissionDenied);
  EXPECT_EQ(Contents(), before);
}

// A directory in the place of the file must not be taken for a missing file, which would lead to a
// create.
TEST_F(NodeFileTest, NodePathNamingADirectoryIsRefused) {
  fs_.AddDirectory(kNodePath);
  EXPECT_EQ(Update(1), kPathFileAccessError);
  EXPECT_TRUE(Matching(fs_.log, "create ").empty());
  EXPECT_FALSE(fs_.HasFile(kNodePath));
}

// The channel is checked first, so neither an open nor a create reaches the file system. The node
// file is missing on purpose: had the update gone on, it would have created one.
TEST_F(NodeFileTest, ChannelOneInUseFailsBeforeTheFileIsLookedAt) {
  fs_.AddFile("other.txt", "x\r\n");
  channels_.AttachText(kMainChannel, std::move(fs_.Open("other.txt", FileAccess::kRead).file));
  // Removes the log entry of the open just above, so that the log shows only what the update does.
  fs_.log.clear();
  EXPECT_EQ(Update(1), kFileAlreadyOpen);
  EXPECT_TRUE(fs_.log.empty());
  EXPECT_FALSE(fs_.HasFile(kNodePath));
}

// The directory exists, so the failure can only come from the name itself, and it must come before
// any file operation is logged.
TEST_F(NodeFileTest, BadNameFailsBeforeTheFileIsLookedAt) {
  fs_.AddDirectory("no+de");
  EXPECT_EQ(ErrorNumberOf([&] { UpdatePageBell(channels_, "no+de/node.dat", 1); }), kBadFileName);
  EXPECT_TRUE(fs_.log.empty());
  EXPECT_FALSE(fs_.HasFile("no+de/node.dat"));
}

// ---- The inspection foresees the update -----------------------------------

// One state of the node directory, set up afresh on each file system.
struct NodeFolderCase {
  const char* name;
  // Called once for each of two file systems, so it must build the whole state itself and depend
  // on nothing left from an earlier call.
  std::function<void(MemoryFileSystem&)> setUp;
  int error;  // what the update and the inspection both end with, or 0
};

class InspectionTest : public ::testing::TestWithParam<NodeFolderCase> {};

// The update changes its files, so the inspection runs on a second file system built the same way.
// Equal error numbers are what lets a caller rely on the inspection to foretell the update.
TEST_P(InspectionTest, EndsAsTheUpdateDoesAndChangesNothing) {
  const NodeFolderCase& c = GetParam();
  MemoryFileSystem updated;
  c.setUp(updated);
  FileChannels updateChannels(updated);
  EXPECT_EQ(ErrorNumberOf([&] { UpdatePageBell(updateChannels, kNodePath, 1); }), c.error);

  MemoryFileSystem inspected;
  c.setUp(inspected);
  // A copy, not a reference, since it is compared with the files after the inspection.
  const auto before = inspected.files;
  FileChannels inspectChannels(inspected);
  EXPECT_EQ(ErrorNumberOf([&] { InspectNodeFile(inspectChannels, kNodePath); }), c.error);
  EXPECT_EQ(inspected.files, before);
  EXPECT_TRUE(Matching(inspected.log, "create ").empty());
  // An open entry ends in its access: "... r" ends in " r", while "... rw" ends in "rw" and "...
  // w" in " w". Comparing the last two characters therefore admits read-only opens alone.
  for (const std::string& open : Matching(inspected.log, "open ")) {
    EXPECT_EQ(open.substr(open.size() - 2), " r") << open;
  }
  EXPECT_EQ(inspected.OpenFiles(), 0);
}

// A missing file counts as success for both, although the inspection does not create it. It still
// has to notice when the create would fail, as in the read-only directory, and when the directory
// itself is missing.
INSTANTIATE_TEST_SUITE_P(
    Folders, InspectionTest,
    ::testing::Values(NodeFolderCase{"WholeRecord",
                                     [](MemoryFileSystem& fs) {
                                       fs.AddDirectory("node1");
                                       fs.AddFile(kNodePath, std::string(256, '\0'));
                                     },
                                     0},
                      NodeFolderCase{"MissingFile",
                                     [](MemoryFileSystem& fs) { fs.AddDirectory("node1"); }, 0},
                      NodeFolderCase{"MissingDirectory", [](MemoryFileSystem&) {}, kPathNotFound},
                      NodeFolderCase{"ReadOnlyFile",
                                     [](MemoryFileSystem& fs) {
                                       fs.AddDirectory("node1");
                                       fs.AddFile(kNodePath, std::string(256, '\0'));
                                       fs.readOnly.insert(kNodePath);
                                     },
                                     kPathFileAccessError},
                      NodeFolderCase{"MissingFileInAReadOnlyDirectory",
                                     [](MemoryFileSystem& fs) {
                                       fs.AddDirectory("node1");
                                       fs.readOnlyDirectories.insert("node1");
                                     },
                                     kPathFileAccessError},
                      // The create finds the link and leaves it; the open after it
                      // follows the link to nothing.
                      NodeFolderCase{"LinkToNothing",
                                     [](MemoryFileSystem& fs) {
                                       fs.AddDirectory("node1");
                                       fs.danglingLinks.insert(kNodePath);
                                     },
                                     kPathFileAccessError}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Creating a missing node file ------------------------------------------

struct CreateCase {
  const char* name;
  bool directory;
  std::optional<FileError> createFault;
  // False where the update has to stop before it asks for a create.
  bool createTried;
  int error;
};

// Does not build on NodeFileTest, whose SetUp makes the node directory; one case needs it missing.
class NodeFileCreateTest : public ::testing::Test,
                           public ::testing::WithParamInterface<CreateCase> {};

// A create is tried once at most and leaves neither a file nor an open handle behind when it
// fails.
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

// A missing directory is already found by the open, so no create follows. A full directory has its
// own number, kTooManyFiles. A disk found full by the create gives kPathFileAccessError, unlike a
// write or close that finds it full, which gives kDiskFull.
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

// The first open finds nothing, the create makes the file, and a second open in the same mode then
// gives the update its handle.
TEST_F(NodeFileTest, CreatesAMissingFileUnderTheNameGiven) {
  ASSERT_EQ(Update(1), 0);
  const std::vector<std::string> expected = {"open node1/node.dat rw", "create node1/node.dat",
                                             "open node1/node.dat rw"};
  // Matching takes a single prefix, and two separate lists would lose the order between opens and
  // creates; so both kinds are collected in one pass.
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

// Covers failures after a successful open, on short files (100 bytes) as well as on files that
// hold a whole record (300 bytes), because the two are written differently.
TEST_P(NodeFileIoTest, MapsTheFailureToItsNumber) {
  const IoCase& c = GetParam();
  const std::string before = NodeBytes(c.size);
  fs_.AddFile(kNodePath, before);
  fs_.faults = {c.fault};
  EXPECT_EQ(Update(1), c.error);
  // Where some bytes got through before the failure, the content is deliberately left unchecked
  // here.
  if (!c.changedBefore) {
    EXPECT_EQ(Contents(), before);
  }
  // The fake removes a fault once it has struck. One left over would mean that the error came from
  // somewhere else.
  EXPECT_TRUE(fs_.faults.empty()) << "the fault was never met";
}

// A write that stores too little without reporting an error counts as a full disk: 200 of the 256
// record bytes, 1 of the 2 flag bytes, or none at all. A failing close comes after the write, so
// the new flag may already be in the file although the update ends in an error.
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

// The caller sees the error only after the channel and its file are closed, and the close happens
// once, not again during the clean-up.
TEST_F(NodeFileTest, ShortWriteClosesTheFileBeforeTheError) {
  fs_.AddFile(kNodePath, NodeBytes(300));
  fs_.faults = {Fault(FileOperation::kWrite, FileError::kNone, 1)};
  ASSERT_EQ(Update(1), kDiskFull);
  EXPECT_FALSE(channels_.IsOpen(kMainChannel));
  EXPECT_EQ(fs_.OpenFiles(), 0);
  EXPECT_EQ(Matching(fs_.log, "close ").size(), 1u);
}

// The update closes the channels it did not open too, here the caller list. Code that still needs
// another channel cannot keep it open across an update.
TEST_F(NodeFileTest, ClosesEveryChannelAfterTheUpdate) {
  fs_.AddFile("ringlist.txt", "x\r\n");
  fs_.AddFile(kNodePath, NodeBytes(300));
  channels_.AttachText(kCallerListChannel,
                       std::move(fs_.Open("ringlist.txt", FileAccess::kRead).file));
  ASSERT_EQ(Update(1), 0);
  EXPECT_FALSE(channels_.IsOpen(kCallerListChannel));
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

// A close that reports an error still releases the handle. The flag had been written before, so
// the file holds the new value despite kDiskFull.
TEST_F(NodeFileTest, FailedCloseStillLeavesNoFileOpen) {
  fs_.AddFile(kNodePath, NodeBytes(300));
  fs_.faults = {Fault(FileOperation::kClose, FileError::kDiskFull)};
  ASSERT_EQ(Update(1), kDiskFull);
  EXPECT_EQ(fs_.OpenFiles(), 0);
  EXPECT_EQ(Contents(), AfterUpdate(NodeBytes(300), 1));
}

// ---- Another program writing between the read and the write ----------------

class LostUpdateTest : public NodeFileTest, public ::testing::WithParamInterface<std::size_t> {};

// The other program's bytes survive because only the two flag bytes are written, not the record as
// it was read. Writing the whole record back would undo what was changed in between.
TEST_P(LostUpdateTest, BytesWrittenMeanwhileAreKept) {
  const std::size_t size = GetParam();
  fs_.AddFile(kNodePath, NodeBytes(size));
  std::string meanwhile = NodeBytes(size);
  // Changes bytes on both sides of the flag, offsets 0 to 114 and offset 200, so that a write
  // reaching too far either way shows up.
  for (std::size_t i = 0; i < kPageBellOffset; ++i) meanwhile[i] = '\xEE';
  meanwhile[200] = '\x5A';
  // Runs between the update's read and its write, and swaps in the other content at that point.
  fs_.beforeWrite = [&](const std::string& path) {
    if (path == kNodePath) fs_.AddFile(kNodePath, meanwhile);
  };
  ASSERT_EQ(Update(0), 0);
  EXPECT_EQ(Contents(), AfterUpdate(meanwhile, 0));
  EXPECT_EQ(Matching(fs_.log, "write "), std::vector<std::string>{"write node1/node.dat 115 2"});
}

// All sizes hold a whole record, which is the condition for the two-byte write; they also make
// sure that offset 200 exists.
INSTANTIATE_TEST_SUITE_P(WholeRecords, LostUpdateTest, ::testing::Values(256, 257, 2000));

// Here the flag cannot be written alone: 100 bytes do not reach offset 115. The write starts at 0
// and covers 256 bytes, the 100 old ones included.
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
  // The most bytes one read delivers.
  std::size_t readCap;
};

class NodeFileShortReadTest : public NodeFileTest,
                              public ::testing::WithParamInterface<ShortReadCase> {};

// Taking a short read for the end of the file would make a long file look like one to be padded,
// and the 256-byte write would then overwrite bytes that had never been read.
TEST_P(NodeFileShortReadTest, PiecemealReadsLoseNothing) {
  const ShortReadCase& c = GetParam();
  fs_.AddFile(kNodePath, NodeBytes(c.size));
  fs_.readCap = c.readCap;
  ASSERT_EQ(Update(1), 0);
  EXPECT_EQ(Contents(), AfterUpdate(NodeBytes(c.size), 1));
}

// With pieces of 100, the record of the 2000-byte file takes three reads (100, 100, 56). With 255,
// a second read has to fetch the single last byte. The short files end before the record is full,
// so there the reading must stop at the end of the file.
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
  // 0, or the number of the error that ended the run.
  int status;
  std::string nodeAfter;
};

class SwitchModeRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SwitchModeRunTest, EndsWithNoFileOpen) {
  const RunCase& c = GetParam();
  FakeHost host;
  host.process.arguments = c.arguments;
  // The name is in upper case because the command text is folded: "node1.cfg" on the command line
  // looks for "NODE1.CFG". The third line supplies the directory of kNodePath.
  host.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode1/\r\nNO\r\n");
  host.files.AddDirectory("node1");
  host.files.AddFile(kNodePath, NodeBytes(300));
  host.files.faults = c.faults;
  EXPECT_EQ(RunNodebell(host.host), c.status);
  EXPECT_EQ(host.files.OpenFiles(), 0);
  EXPECT_EQ(host.files.Contents(kNodePath), c.nodeAfter);
}

// The read fault names the node file, since the configuration file is read in the same run and
// could meet the fault first.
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
                                // One of two bytes got through: offset 115 holds the low byte of
                                // the new flag 0, and offset 116 keeps its old value.
                                std::string partly = NodeBytes(300);
                                partly[kPageBellOffset] = '\x00';
                                return partly;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
