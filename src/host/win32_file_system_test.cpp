// The Windows file layer on a real file system (under Wine in the tests):
// how Windows errors are classed, the sharing a BBS relies on, names, and
// reading and writing at an offset.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "channel.h"
#include "fakes/error_number_of.h"
#include "fakes/node_file_bytes.h"
#include "host/win32_host.h"
#include "node/page_bell.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

namespace fs = std::filesystem;

using testing::AfterUpdate;
using testing::ErrorNumberOf;
using testing::NodeBytes;

// A fresh directory under the temporary directory for each test, removed
// afterwards. Names given to the file layer are in its text code page; the
// directory's own name is ASCII so that it converts either way.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  // The process id keeps runs at the same time apart, and the counter keeps the tests of one run
  // apart. A directory left by an earlier process with the same id is removed first, since
  // create_directories gives false for one that already exists.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("nodebell-files-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(counter_++));
    fs::remove_all(root_);
    ASSERT_TRUE(fs::create_directories(root_));
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail a test that has otherwise passed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The name of `relative` in the root, with backslashes, as a BBS names it.
  std::string Name(const std::string& relative) const {
    // Win32FileSystem decodes names from the text code page, so the root has to be encoded the
    // same way here.
    return TextFromWide(root_.wstring(), TextCodePage()) + "\\" + relative;
  }
  fs::path Path(const std::string& relative) const { return root_ / relative; }
  void Write(const std::string& relative, const std::string& contents) const {
    // The stream is a temporary and closes at the end of the statement, so no handle of the test's
    // own is left to disturb the sharing checks. Binary mode keeps line ends as they are given.
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }
  std::string Contents(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Another program's handle on the file, opened with the given access and
  // sharing, as a BBS holds its node file.
  HANDLE Hold(const std::string& relative, DWORD access, DWORD share) const {
    // The file must exist already, and the caller closes the handle. A `share` of 0 denies other
    // opens both reading and writing for as long as it is held.
    HANDLE handle = CreateFileW(Path(relative).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    return handle;
  }

  // The small buffer makes longer contents take several reads. The loop goes by a count of 0, not
  // by reachedEnd, and also stops on an error so that a failing file cannot keep it going.
  static std::string ReadAll(HostFile& file) {
    std::string text;
    std::uint8_t buffer[7];
    for (;;) {
      const IoResult got = file.Read(buffer);
      EXPECT_EQ(got.error, FileError::kNone);
      if (got.count == 0 || got.error != FileError::kNone) return text;
      text.append(reinterpret_cast<const char*>(buffer), got.count);
    }
  }

  // Runs the whole update over the real file system and gives the number of the error it raised,
  // or 0 when it went through. The channels are new for each call, so nothing stays open from one
  // update to the next.
  int Update(const std::string& name, std::int16_t flag) {
    FileChannels channels(files_);
    return ErrorNumberOf([&] { UpdatePageBell(channels, name, flag); });
  }

  // Static because GoogleTest makes a new fixture object for each test; a plain member would start
  // at 0 every time and give the same directory name.
  static inline int counter_ = 0;
  fs::path root_;
  Win32FileSystem files_;
};

// ---- How refusals are classed ----------------------------------------------

struct RefusalCase {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores,
  // and has to be unique in the table.
  const char* name;
  std::string asked;  // relative to the root; "NUL" alone is the device
  FileAccess access;
  FileError error;
};

class Win32RefusalTest : public Win32FileSystemTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Win32RefusalTest, ClassesTheWindowsError) {
  const RefusalCase& c = GetParam();
  fs::create_directories(Path("node1"));
  Write("plain.txt", "x");
  // NUL goes in without the root in front, so that it names the device. Windows opens it, and Open
  // then refuses it because its handle is not of the disk type.
  const OpenResult opened = files_.Open(c.asked == "NUL" ? c.asked : Name(c.asked), c.access);
  EXPECT_EQ(opened.error, c.error);
  // The file is set exactly when there is no error, so callers may test either one.
  EXPECT_EQ(opened.file == nullptr, c.error != FileError::kNone);
}

// What is missing decides the class: if only the last component is absent it is kFileNotFound, if
// a directory on the way is absent it is kPathNotFound. A directory is refused even for reading,
// as CreateFileW opens one only with a flag that Open does not pass.
const RefusalCase kRefusalCases[] = {
    {"Opens", "plain.txt", FileAccess::kRead, FileError::kNone},
    {"OpensForReadingAndWriting", "node1\\..\\plain.txt", FileAccess::kReadWrite, FileError::kNone},
    {"MissingFile", "node1\\missing.dat", FileAccess::kRead, FileError::kFileNotFound},
    {"MissingFileForWriting", "missing.dat", FileAccess::kReadWrite, FileError::kFileNotFound},
    {"MissingDirectory", "nodir\\node.dat", FileAccess::kRead, FileError::kPathNotFound},
    {"MissingDirectoriesDeep", "a\\b\\c\\node.dat", FileAccess::kReadWrite,
     FileError::kPathNotFound},
    {"DirectoryOpenedForReading", "node1", FileAccess::kRead, FileError::kAccessDenied},
    {"DirectoryOpenedForWriting", "node1", FileAccess::kReadWrite, FileError::kAccessDenied},
    {"DeviceIsNoFile", "NUL", FileAccess::kRead, FileError::kAccessDenied},
};

INSTANTIATE_TEST_SUITE_P(Table, Win32RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many of these codes, such as a full disk or a bad network name, are hard to provoke on a test
// machine, so the mapping is called directly. The last two cases have no class of their own and
// fall to kOther.
TEST(Win32FileErrors, EveryCodeFallsIntoItsClass) {
  const struct {
    DWORD code;
    FileError error;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FileError::kFileNotFound},
      {ERROR_PATH_NOT_FOUND, FileError::kPathNotFound},
      {ERROR_INVALID_DRIVE, FileError::kPathNotFound},
      {ERROR_BAD_NETPATH, FileError::kPathNotFound},
      {ERROR_BAD_NET_NAME, FileError::kPathNotFound},
      {ERROR_DIRECTORY, FileError::kPathNotFound},
      {ERROR_ACCESS_DENIED, FileError::kAccessDenied},
      {ERROR_WRITE_PROTECT, FileError::kAccessDenied},
      {ERROR_NETWORK_ACCESS_DENIED, FileError::kAccessDenied},
      {ERROR_SHARING_VIOLATION, FileError::kSharingViolation},
      {ERROR_LOCK_VIOLATION, FileError::kSharingViolation},
      {ERROR_DISK_FULL, FileError::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FileError::kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, FileError::kNoFreeHandle},
      {ERROR_INVALID_NAME, FileError::kOther},
      {ERROR_GEN_FAILURE, FileError::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(FileErrorOf(c.code), c.error) << "code " << c.code;
}

// ---- Sharing with the BBS ----------------------------------------------------

TEST_F(Win32FileSystemTest, TheBbsKeepsItsAccessWhileTheFlagIsWritten) {
  Write("node.dat", NodeBytes(300));
  // The BBS holds the node file for reading and writing, sharing both.
  HANDLE bbs = Hold("node.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  // Windows checks sharing both ways: the access asked for here must be allowed by the BBS's
  // handle, and the access the BBS already has must be allowed by kShareMode.
  EXPECT_EQ(Update(Name("node.dat"), 1), 0);
  CloseHandle(bbs);
  EXPECT_EQ(Contents("node.dat"), AfterUpdate(NodeBytes(300), 1));

  // And the other way round: while the file is open here, the BBS can open it
  // for reading and writing.
  OpenResult ours = files_.Open(Name("node.dat"), FileAccess::kReadWrite);
  ASSERT_EQ(ours.error, FileError::kNone);
  // The sharing given here has to cover the reading and writing that `ours` already holds, or this
  // open would fail whatever kShareMode says.
  HANDLE later = CreateFileW(Path("node.dat").c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(later, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(later);
}

TEST_F(Win32FileSystemTest, ABbsDenyingEveryAccessIsASharingViolationAndPermissionDenied) {
  Write("node.dat", NodeBytes(300));
  HANDLE bbs = Hold("node.dat", GENERIC_READ | GENERIC_WRITE, 0);  // deny all
  for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kWrite, FileAccess::kRead}) {
    EXPECT_EQ(files_.Open(Name("node.dat"), access).error, FileError::kSharingViolation);
  }
  // The sharing violation of the open comes out of the update as "permission denied", not as the
  // path/file access error that a refused access gives in the tests below.
  EXPECT_EQ(Update(Name("node.dat"), 1), kPermissionDenied);
  CloseHandle(bbs);
  EXPECT_EQ(Contents("node.dat"), NodeBytes(300));
}

TEST_F(Win32FileSystemTest, ABbsDenyingWritesLeavesOnlyReadingAndTheWriteIsRefused) {
  Write("node.dat", NodeBytes(300));
  HANDLE bbs = Hold("node.dat", GENERIC_READ, FILE_SHARE_READ);  // deny write
  EXPECT_EQ(files_.Open(Name("node.dat"), FileAccess::kReadWrite).error,
            FileError::kSharingViolation);
  EXPECT_EQ(files_.Open(Name("node.dat"), FileAccess::kWrite).error, FileError::kSharingViolation);
  // Reading gets through because the holder shares it, and because kShareMode in turn allows the
  // reading the holder does.
  EXPECT_EQ(files_.Open(Name("node.dat"), FileAccess::kRead).error, FileError::kNone);
  // The update falls back to reading alone, as on DOS, and the write on that
  // handle is refused access: 75, and the file stays as it was.
  EXPECT_EQ(Update(Name("node.dat"), 1), kPathFileAccessError);
  CloseHandle(bbs);
  EXPECT_EQ(Contents("node.dat"), NodeBytes(300));
}

TEST_F(Win32FileSystemTest, ABbsDenyingEverythingIsPermissionDeniedForATextFileToo) {
  Write("tribbs.sys", "1\r\n");
  HANDLE bbs = Hold("tribbs.sys", GENERIC_READ | GENERIC_WRITE, 0);
  EXPECT_EQ(files_.Open(Name("tribbs.sys"), FileAccess::kRead).error, FileError::kSharingViolation);
  FileChannels channels(files_);
  // The same refusal by way of the text file reader: a sharing violation has to give the same
  // error number whichever path the open takes.
  EXPECT_EQ(ErrorNumberOf([&] { OpenTextFile(channels, Name("tribbs.sys"), kMainChannel); }),
            kPermissionDenied);
  CloseHandle(bbs);
}

// ---- The node file ----------------------------------------------------------

TEST_F(Win32FileSystemTest, MissingNodeFileIsCreatedAsAZeroRecordWithTheFlag) {
  EXPECT_EQ(Update(Name("node.dat"), 1), 0);
  // The missing optional stands for a node file that was not there before the update.
  EXPECT_EQ(Contents("node.dat"), AfterUpdate(std::nullopt, 1));
}

TEST_F(Win32FileSystemTest, OnlyTheFlagBytesChangeInALongFile) {
  Write("node.dat", NodeBytes(2000));
  EXPECT_EQ(Update(Name("node.dat"), 0), 0);
  EXPECT_EQ(Contents("node.dat"), AfterUpdate(NodeBytes(2000), 0));
}

TEST_F(Win32FileSystemTest, MissingNodeDirectoryIsPathNotFound) {
  EXPECT_EQ(Update(Name("nodir\\node.dat"), 1), kPathNotFound);
}

TEST_F(Win32FileSystemTest, DirectoryInPlaceOfTheNodeFileIsRefused) {
  fs::create_directories(Path("node.dat"));
  // Opening a directory is classed as kAccessDenied, which ends in a different number from the
  // sharing violation of a file held by the BBS.
  EXPECT_EQ(Update(Name("node.dat"), 1), kPathFileAccessError);
}

TEST_F(Win32FileSystemTest, CreateLeavesAnExistingFileAsItIs) {
  Write("node.dat", "kept");
  // Create asks for CREATE_NEW, which fails on an existing file without touching it, and that
  // failure is reported as kNone. A file made by another program between the failed open and the
  // creation is therefore kept.
  EXPECT_EQ(files_.Create(Name("node.dat")), FileError::kNone);
  EXPECT_EQ(Contents("node.dat"), "kept");
  EXPECT_EQ(files_.Create(Name("nodir\\node.dat")), FileError::kPathNotFound);
}

// ---- Names --------------------------------------------------------------------

TEST_F(Win32FileSystemTest, BothSeparatorsWorkAndLetterCaseIsTheFileSystemsAffair) {
  fs::create_directories(Path("node1"));
  Write("node1/tribbs.sys", "drop");
  // The name in capitals is found only because the file system ignores case; the file layer passes
  // the letters on as they were given.
  for (const std::string& name :
       {Name("node1\\tribbs.sys"), Name("node1/tribbs.sys"), Name("NODE1\\TRIBBS.SYS")}) {
    OpenResult opened = files_.Open(name, FileAccess::kRead);
    ASSERT_EQ(opened.error, FileError::kNone) << name;
    EXPECT_EQ(ReadAll(*opened.file), "drop") << name;
  }
}

TEST_F(Win32FileSystemTest, NamesAreTakenInTheTextCodePage) {
  // The byte that stands for u-umlaut in the code page becomes that letter
  // in the name on disk.
  const std::wstring umlaut = WideFromText("\x81", TextCodePage());
  // The check below looks for this one letter in the name, so the byte has to convert to a single
  // character.
  ASSERT_EQ(umlaut.size(), 1u);
  // The dot ends the hex escape; a letter from a to f straight after \x81 would be read as part of
  // it.
  EXPECT_EQ(files_.Create(Name("\x81.dat")), FileError::kNone);
  EXPECT_TRUE(fs::exists(root_ / (umlaut + L".dat")));
}

// ---- Reading and writing -----------------------------------------------------

TEST_F(Win32FileSystemTest, SequentialReadsAndReadsAtAnOffsetKeepTheirOwnPlaces) {
  Write("data.txt", "abcdefghij");
  OpenResult opened = files_.Open(Name("data.txt"), FileAccess::kReadWrite);
  ASSERT_EQ(opened.error, FileError::kNone);
  HostFile& file = *opened.file;
  std::uint8_t buffer[4];
  // Moves the sequential place from 0 to 3. The read at 6 and the write at 1 that follow must
  // leave it there.
  IoResult got = file.Read(std::span(buffer, 3));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.count), "abc");
  got = file.ReadAt(6, buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.count), "ghij");
  const std::uint8_t xy[] = {'X', 'Y'};
  EXPECT_EQ(file.WriteAt(1, xy).count, 2u);
  // Goes on at 3 and gives "def". Had the read at 6 moved the place, it would stand at 10 and
  // nothing would come.
  got = file.Read(std::span(buffer, 3));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got.count), "def");
  // Windows reports a read at an offset past the end as ERROR_HANDLE_EOF, which ReadOnce turns
  // into a count of 0.
  got = file.ReadAt(20, buffer);  // past the end: nothing, and no error
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(got.error, FileError::kNone);
  // Close marks the handle invalid, so the destructor does not close it a second time.
  EXPECT_EQ(file.Close(), FileError::kNone);
  EXPECT_EQ(Contents("data.txt"), "aXYdefghij");
}

TEST_F(Win32FileSystemTest, AccessNotAskedForIsRefused) {
  Write("data.txt", "abc");
  OpenResult reading = files_.Open(Name("data.txt"), FileAccess::kRead);
  ASSERT_EQ(reading.error, FileError::kNone);
  const std::uint8_t byte[] = {'x'};
  // The handle was opened with GENERIC_READ alone, so it is WriteFile that fails, not the open.
  // The update refused by a BBS that denies writing ends the same way.
  EXPECT_EQ(reading.file->WriteAt(0, byte).error, FileError::kAccessDenied);
  OpenResult writing = files_.Open(Name("data.txt"), FileAccess::kWrite);
  ASSERT_EQ(writing.error, FileError::kNone);
  std::uint8_t buffer[3];
  EXPECT_EQ(writing.file->ReadAt(0, buffer).error, FileError::kAccessDenied);
}

// Each read is noted as its count, with an "e" when reachedEnd was set. The loop reads on after an
// "e" to show that the next read does give 0.
TEST_F(Win32FileSystemTest, ShortReadUpToTheSizeAtOpenReachesTheEnd) {
  const auto ends = [&](const std::string& contents, std::size_t bufferSize) {
    Write("t.txt", contents);
    OpenResult opened = files_.Open(Name("t.txt"), FileAccess::kRead);
    EXPECT_EQ(opened.error, FileError::kNone);
    std::vector<std::uint8_t> buffer(bufferSize);
    std::string reads;
    for (;;) {
      const IoResult got = opened.file->Read(buffer);
      EXPECT_EQ(got.error, FileError::kNone);
      reads += std::to_string(got.count) + (got.reachedEnd ? "e " : " ");
      if (got.count == 0) return reads;
    }
  };
  // Ten bytes by fours: the third read is short and brings the place to 10, the size at open, so
  // it has the mark.
  EXPECT_EQ(ends("abcdefghij", 4), "4 4 2e 0 ");
  // Eight bytes fill both reads, so neither is short and the end shows only in the read that gives
  // 0.
  EXPECT_EQ(ends("abcdefgh", 4), "4 4 0 ");
  // A count of 0 never sets reachedEnd; an empty file is known by the count alone.
  EXPECT_EQ(ends("", 4), "0 ");
}

// ---- Probing without touching ------------------------------------------------

// What Probe foresees is what the open for reading and writing, and for a
// missing file the creation, then meet; the probe itself changes nothing.
TEST_F(Win32FileSystemTest, ProbeForeseesTheOpenAndTheCreate) {
  fs::create_directories(Path("node1/adir"));
  Write("node1/node.dat", std::string(256, '\0'));
  Write("plain.txt", "x");
  // The last name uses a plain file as a directory. Its parent exists but lacks the directory
  // attribute, so Probe has to foresee kPathNotFound for the creation too.
  for (const std::string name : {"node1\\node.dat", "NODE1/NODE.DAT", "node1\\missing.dat",
                                 "gone\\node.dat", "node1\\adir", "plain.txt\\node.dat"}) {
    // Probed before the open and the creation, since Create really makes node1\missing.dat and a
    // later probe would find it.
    const PathProbe probe = files_.Probe(Name(name));
    const OpenResult opened = files_.Open(Name(name), FileAccess::kReadWrite);
    EXPECT_EQ(probe.readWrite, opened.error) << name;
    // The forecast for creating is compared only where the open found nothing; for a name that
    // exists, Create gives kNone and makes nothing.
    if (opened.error == FileError::kFileNotFound || opened.error == FileError::kPathNotFound) {
      EXPECT_EQ(probe.create, files_.Create(Name(name))) << name;
    }
  }
}

TEST_F(Win32FileSystemTest, ProbeSpellsTheNameAsOnDiskAsFarAsItExists) {
  fs::create_directories(Path("Node1"));
  Write("Node1/node.dat", "x");
  // The root passes through the same spelling, so these comparisons also need the temporary
  // directory's path to be spelt as it is on disk.
  EXPECT_EQ(files_.Probe(Name("NODE1\\NODE.DAT")).hostPath, Name("Node1\\node.dat"));
  // Once Missing is not found the rest stays as given, so NODE.DAT keeps its capitals, while the
  // forward slashes are left alone throughout.
  EXPECT_EQ(files_.Probe(Name("node1/Missing/NODE.DAT")).hostPath, Name("Node1/Missing/NODE.DAT"));
  // The wildcard must not be looked up: the search would match node.dat and put that name in place
  // of *.DAT.
  EXPECT_EQ(files_.Probe(Name("NODE1\\.\\..\\NODE1\\*.DAT")).hostPath,
            Name("Node1\\.\\..\\Node1\\*.DAT"));
}

TEST_F(Win32FileSystemTest, ProbeTakesAReadOnlyFileAsRefusedAndCreatesNothing) {
  fs::create_directories(Path("node1"));
  Write("node1/locked.dat", "x");
  ASSERT_TRUE(SetFileAttributesW(Path("node1/locked.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(files_.Probe(Name("node1\\locked.dat")).readWrite, FileError::kAccessDenied);
  const PathProbe missing = files_.Probe(Name("node1\\node.dat"));
  // The directory is there and only the file is missing, so the open would fail and the creation
  // would succeed.
  EXPECT_EQ(missing.readWrite, FileError::kFileNotFound);
  EXPECT_EQ(missing.create, FileError::kNone);
  EXPECT_FALSE(fs::exists(Path("node1/node.dat")));
  // Windows by default refuses to delete a read-only file, so the attribute comes off before
  // TearDown removes the directory.
  SetFileAttributesW(Path("node1/locked.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace nodebell
