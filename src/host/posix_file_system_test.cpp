/*
 * Exercises the POSIX host layer against real files: name lookup, error classes, sequential and
 * positioned I/O, creation, and the probe that foretells their outcome. A test builds a small tree
 * in its fixture's own directory, asks the shared PosixFileSystem for a name in it, and checks the
 * result through plain streams or std::filesystem, so the code under test is not its own witness.
 * Tables of cases drive the parameterized suites. Checks that depend on permissions go through a
 * child process when the run is root, and the link tests build file systems with an explicit link
 * mode. Several tests keep names that differ only in letter case side by side, so /tmp must be
 * case-sensitive.
 */
#include "host/posix_host.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

namespace fs = std::filesystem;

// A fresh directory under /tmp for each test, removed afterwards.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and root_ is
  // taken from it after the call. The result has no trailing slash; Path adds the separator. The
  // directory gets mode 0700, which matters to the tests that switch to another user.
  void SetUp() override {
    char pattern[] = "/tmp/nodebell-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // Gives the owner back the rights on the top directory before deleting the tree. Subdirectories
  // are not reopened here, so a test that takes rights away from one must restore them itself.
  // Errors go to `ignored`, so a failed cleanup does not fail the test.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller goes on. An existing file is truncated. The parent directory has to exist
  // already; a failed open is not reported.
  void Write(const std::string& relative, const std::string& contents) const {
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }
  void MakeDirectory(const std::string& relative) const { fs::create_directories(Path(relative)); }
  // Reads through a plain stream instead of the host layer. A missing file gives an empty string,
  // just as an empty one does.
  std::string Contents(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Everything the file holds, read through the host layer.
  static std::string ReadAll(HostFile& file) {
    std::string text;
    // Small on purpose of the loop: an 18-byte text such as "Node1/Sub/node.dat" arrives as 7, 7
    // and 4 bytes, then 0, so the reads have to join up without gaps or repeats.
    std::uint8_t buffer[7];
    for (;;) {
      const IoResult got = file.Read(buffer);
      EXPECT_EQ(got.error, FileError::kNone);
      // EXPECT_EQ does not leave the function, so an error has to end the loop here too; otherwise
      // a read that keeps failing would spin for ever.
      if (got.count == 0 || got.error != FileError::kNone) return text;
      text.append(reinterpret_cast<const char*>(buffer), got.count);
    }
  }
  // Folds every refusal into the text "<error>", which the lookup table uses as its expected
  // value. Which error it was is lost; the refusal tests check that.
  std::string OpenAndRead(const std::string& name) {
    OpenResult opened = files_.Open(name, FileAccess::kRead);
    if (opened.error != FileError::kNone) return "<error>";
    return ReadAll(*opened.file);
  }

  std::string root_;
  // Built with the default constructor, which takes its link mode from OverridesPermissions().
  // Tests whose outcome depends on that mode construct their own object with true or false.
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, BackslashSeparatesDirectories) {
  MakeDirectory("node1/sub");
  Write("node1/sub/node.dat", "record");
  EXPECT_EQ(OpenAndRead(root_ + "\\node1\\sub\\node.dat"), "record");
  EXPECT_EQ(OpenAndRead(root_ + "/node1\\sub/node.dat"), "record");
  EXPECT_EQ(ResolveHostPath(root_ + "\\node1\\sub\\node.dat"), Path("node1/sub/node.dat"));
}

// One row of the lookup table. `asked` and `found` are relative to the test's directory, and
// directories are made before files because Write does not create parents.
struct LookupCase {
  // Becomes part of the GoogleTest name, so it must be unique in its table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> directories;
  std::vector<std::string> files;  // each file holds its own name
  std::string asked;
  std::string found;  // the file whose contents come back
};

class CaseLookupTest : public PosixFileSystemTest,
                       public ::testing::WithParamInterface<LookupCase> {};

TEST_P(CaseLookupTest, FindsTheComponentWithoutRegardToCase) {
  const LookupCase& c = GetParam();
  for (const std::string& directory : c.directories) MakeDirectory(directory);
  for (const std::string& file : c.files) Write(file, file);
  // Since each file holds its own name, the contents tell which of several spellings was opened.
  EXPECT_EQ(OpenAndRead(root_ + "/" + c.asked), c.found);
  // When nothing matches, the resolved path keeps the spelling asked for and names no file, so
  // there is no `found` path to compare it with.
  if (c.found != "<error>") {
    EXPECT_EQ(ResolveHostPath(root_ + "/" + c.asked), Path(c.found));
  }
}

// Byte order puts capitals before small letters: 'N' is 0x4E and 'n' is 0x6E, so of node1.CFG,
// Node1.cfg and nOde1.cfg the lookup takes Node1.cfg. An exact spelling beats that order, as
// node1.cfg does although Node1.cfg sorts earlier. In the accented row the letters are the UTF-8
// bytes C3 A9 and C3 89; T folds to match t, but A9 and 89 are compared as they are and differ.
const LookupCase kLookupCases[] = {
    {"UpperCaseWordFindsLowerCaseFile", {}, {"node1.cfg"}, "NODE1.CFG", "node1.cfg"},
    {"LowerCaseNameFindsUpperCaseFile", {}, {"TRIBBS.SYS"}, "tribbs.sys", "TRIBBS.SYS"},
    {"MixedCaseFile", {}, {"RingList.Txt"}, "ringlist.txt", "RingList.Txt"},
    {"DirectoryComponentsToo", {"Node1/Sub"}, {"Node1/Sub/node.dat"}, "NODE1\\SUB\\NODE.DAT",
     "Node1/Sub/node.dat"},
    {"FirstInByteOrderWins", {}, {"node1.CFG", "Node1.cfg", "nOde1.cfg"}, "NODE1.CFG",
     "Node1.cfg"},
    {"ExactSpellingPreferred", {}, {"NODE1.CFG", "node1.cfg"}, "node1.cfg", "node1.cfg"},
    {"ExactSpellingPreferredOverEarlierMatch", {}, {"Node1.cfg", "node1.cfg"}, "node1.cfg",
     "node1.cfg"},
    {"ExactDirectoryPreferred", {"NODE1", "node1"}, {"NODE1/x.txt", "node1/x.txt"},
     "node1/x.txt", "node1/x.txt"},
    {"OnlyAsciiLettersFold", {}, {"\xC3\xA9t\xC3\xA9.txt"}, "\xC3\x89T\xC3\x89.TXT", "<error>"},
    {"LengthMustMatch", {}, {"node1.cfg.bak"}, "NODE1.CFG", "<error>"},
    {"NoMatchAtAll", {}, {"other.cfg"}, "NODE1.CFG", "<error>"},
};

INSTANTIATE_TEST_SUITE_P(Table, CaseLookupTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A readdir with 32-bit offsets gives no entry at all where the kernel hands
// out 64-bit directory offsets (a 32-bit userland under a 64-bit kernel, on
// ext4 among others), and every lookup above fails. On a file system with
// small offsets those lookups pass either way; this holds every build to
// the 64-bit offsets, and to the 64-bit time beside them.
TEST(PosixHostTypes, FileOffsetsAndTimesAre64Bit) {
  EXPECT_EQ(sizeof(off_t), 8u);
  EXPECT_EQ(sizeof(ino_t), 8u);
  EXPECT_EQ(sizeof(time_t), 8u);
}

TEST_F(PosixFileSystemTest, DotComponentsAreKeptAndLookupGoesOn) {
  MakeDirectory("node1");
  Write("node1/a.txt", "dots");
  EXPECT_EQ(OpenAndRead(root_ + "/NODE1/./../NODE1/A.TXT"), "dots");
  EXPECT_EQ(ResolveHostPath(root_ + "/NODE1/./../NODE1/A.TXT"), Path("node1/./../node1/a.txt"));
}

TEST_F(PosixFileSystemTest, RelativeNamesResolveInTheCurrentDirectory) {
  Write("node1.cfg", "relative");
  // The current directory belongs to the whole process. Both results are taken first and the old
  // directory is put back before any check, so later tests and the removal of root_ do not run
  // from inside it.
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const std::string read = OpenAndRead("NODE1.CFG");
  const std::string resolved = ResolveHostPath("NODE1.CFG");
  fs::current_path(before);
  EXPECT_EQ(read, "relative");
  // The resolved name stays relative and gains no "./", even though the lookup lists "." when the
  // prefix is empty.
  EXPECT_EQ(resolved, "node1.cfg");
}

// ---- How refusals are classed ----------------------------------------------

struct RefusalCase {
  const char* name;
  std::string asked;
  FileAccess access;
  FileError error;
};

class RefusalTest : public PosixFileSystemTest,
                    public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ClassesTheHostError) {
  const RefusalCase& c = GetParam();
  MakeDirectory("node1");
  Write("plain.txt", "x");
  const OpenResult opened = files_.Open(root_ + "/" + c.asked, c.access);
  EXPECT_EQ(opened.error, c.error);
  // The two fields of OpenResult must agree: a file comes back exactly when there is no error.
  EXPECT_EQ(opened.file == nullptr, c.error != FileError::kNone);
}

// A missing name is told apart by its parent: node1/missing.dat lies in an existing directory and
// gives kFileNotFound, nodir/node.dat does not and gives kPathNotFound. The parent examined is the
// resolved one, so NODE1\MISSING.DAT is judged by node1. A regular file in the place of a
// directory fails with ENOTDIR, which is kPathNotFound as well. Opening a directory for reading
// succeeds in the kernel and is refused by the file type check; opening it for writing fails at
// once with EISDIR. Both end as kAccessDenied.
const RefusalCase kRefusalCases[] = {
    {"Opens", "plain.txt", FileAccess::kRead, FileError::kNone},
    {"MissingFile", "node1/missing.dat", FileAccess::kRead, FileError::kFileNotFound},
    {"MissingFileInADirectoryFoundByCase", "NODE1\\MISSING.DAT", FileAccess::kRead,
     FileError::kFileNotFound},
    {"MissingFileInTheTop", "missing.dat", FileAccess::kReadWrite, FileError::kFileNotFound},
    {"MissingDirectory", "nodir/node.dat", FileAccess::kRead, FileError::kPathNotFound},
    {"MissingDirectoryUnderOneFoundByCase", "NODE1/nodir/node.dat", FileAccess::kRead,
     FileError::kPathNotFound},
    {"MissingDirectoriesDeep", "a/b/c/node.dat", FileAccess::kReadWrite,
     FileError::kPathNotFound},
    {"DirectoryOpenedForReading", "node1", FileAccess::kRead, FileError::kAccessDenied},
    {"DirectoryOpenedForWriting", "node1", FileAccess::kReadWrite, FileError::kAccessDenied},
    {"DirectoryOpenedWriteOnly", "NODE1", FileAccess::kWrite, FileError::kAccessDenied},
    {"FileUsedAsDirectory", "plain.txt/node.dat", FileAccess::kRead, FileError::kPathNotFound},
    {"FileUsedAsDirectoryForWriting", "plain.txt/node.dat", FileAccess::kReadWrite,
     FileError::kPathNotFound},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Permissions do not bind the super-user: a test run as root checks them in
// a child process that has given up its privileges.
bool AsUnprivilegedUser(const std::function<bool()>& check) {
  // In this case the check runs in the test process itself. In a root run it runs in the child,
  // from which nothing but the exit status comes back, so the check has to report through its
  // return value and not through EXPECT macros.
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it. Status
    // 2 marks a failure to drop privileges, which the caller sees as false, like a failed check.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit skips exit handlers and the flushing of inherited stdio buffers, and the child never
    // returns into GoogleTest, so the fixture's TearDown does not delete the tree under the
    // parent.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and counts as a failed check.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PosixFileSystemTest, UnreadableFileIsRefusedAccess) {
  // mkdtemp leaves the directory at 0700. Without search permission for others the unprivileged
  // child would be refused at root_ itself, and the test would pass without looking at the file's
  // own mode.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  Write("secret.txt", "x");
  ASSERT_EQ(chmod(Path("secret.txt").c_str(), 0), 0);
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    return files_.Open(Path("secret.txt"), FileAccess::kRead).error == FileError::kAccessDenied;
  }));
}

TEST_F(PosixFileSystemTest, ReadOnlyFileRefusesWritingAccess) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  Write("node.dat", "x");
  ASSERT_EQ(chmod(Path("node.dat").c_str(), 0444), 0);
  // The successful open for reading shows that the file can be reached, so the two refusals come
  // from its mode and not from a directory on the way.
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    return files_.Open(Path("node.dat"), FileAccess::kReadWrite).error ==
               FileError::kAccessDenied &&
           files_.Open(Path("node.dat"), FileAccess::kWrite).error == FileError::kAccessDenied &&
           files_.Open(Path("node.dat"), FileAccess::kRead).error == FileError::kNone;
  }));
}

// The file's own mode would allow reading; the missing search permission on its directory gives
// EACCES. That must stay an access error and not turn into a missing file or path.
TEST_F(PosixFileSystemTest, UnsearchableDirectoryIsRefusedAccess) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  MakeDirectory("closed");
  Write("closed/node.dat", "x");
  ASSERT_EQ(chmod(Path("closed").c_str(), 0), 0);
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    return files_.Open(Path("closed/node.dat"), FileAccess::kRead).error ==
           FileError::kAccessDenied;
  }));
  // TearDown restores rights on the top directory alone, so this one is opened again for the
  // removal.
  chmod(Path("closed").c_str(), 0755);
}

// A FIFO or a socket is refused at once for every access, without waiting
// for a writer or a reader at the other end. The opens run in a child that
// its alarm ends when one of them waits.
TEST_F(PosixFileSystemTest, FifoAndSocketAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  // Binding the socket creates its entry in the file system; no listen is needed. Closing the
  // descriptor later does not remove the entry, which goes with the directory.
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating null
  // that the copy below includes.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGALRM has its default action here and kills the child. An open that blocks therefore shows
    // as "not exited", while an open that was wrongly granted shows as exit status 1.
    alarm(5);
    bool allRefused = true;
    // "SOCKET" also goes through the lookup and finds the entry "socket". The refusals come by two
    // ways: a FIFO opened for reading opens at once and fails the file type check, while opening
    // it for writing with no reader fails with ENXIO, as opening the socket does.
    for (const char* name : {"fifo", "SOCKET"}) {
      for (const FileAccess access :
           {FileAccess::kRead, FileAccess::kWrite, FileAccess::kReadWrite}) {
        const OpenResult opened = files_.Open(Path(name), access);
        allRefused = allRefused && opened.error == FileError::kAccessDenied && !opened.file;
      }
    }
    _exit(allRefused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(server);
  EXPECT_TRUE(WIFEXITED(status)) << "an open was still waiting after 5 s";
  // The -1 stands in when the child was killed, because WEXITSTATUS has a meaning just for a child
  // that exited.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "an open was not refused";
}

// A device reads without end (/dev/zero) or swallows what is written
// (/dev/null): it is refused for every access, also through a link and a
// name found without regard to case.
TEST_F(PosixFileSystemTest, DevicesAreRefusedAtOnce) {
  // In a run as root these links belong to root, so a file system that refuses links follows them
  // too, and it is the device that gets refused.
  ASSERT_EQ(symlink("/dev/zero", Path("ringlist.txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", Path("node.dat").c_str()), 0);
  for (const char* name : {"ringlist.txt", "RINGLIST.TXT", "node.dat"}) {
    for (const FileAccess access :
         {FileAccess::kRead, FileAccess::kWrite, FileAccess::kReadWrite}) {
      const OpenResult opened = files_.Open(Path(name), access);
      EXPECT_EQ(opened.error, FileError::kAccessDenied) << name;
      EXPECT_EQ(opened.file, nullptr) << name;
    }
    // The probe learns the type with stat and does not open the device, yet must reach the same
    // answer as the open.
    EXPECT_EQ(files_.Probe(Path(name)).readWrite, FileError::kAccessDenied) << name;
  }
}

// ---- Creating --------------------------------------------------------------

TEST_F(PosixFileSystemTest, CreatesANewFileUnderTheNameGiven) {
  MakeDirectory("node1");
  // The directory is matched without regard to case and becomes node1. The last component matches
  // nothing, so it keeps the capitals it was given.
  EXPECT_EQ(files_.Create(root_ + "\\NODE1\\NODE.DAT"), FileError::kNone);
  EXPECT_TRUE(fs::exists(Path("node1/NODE.DAT")));
  EXPECT_FALSE(fs::exists(Path("node1/node.dat")));
  EXPECT_EQ(fs::file_size(Path("node1/NODE.DAT")), 0u);
}

TEST_F(PosixFileSystemTest, CreateOfAnExistingFileLeavesItAlone) {
  Write("node.dat", "keep me");
  // The lookup turns NODE.DAT into node.dat, and the exclusive create then fails with EEXIST,
  // which Create reports as kNone. No second file under the other spelling may appear.
  EXPECT_EQ(files_.Create(Path("NODE.DAT")), FileError::kNone);
  EXPECT_EQ(Contents("node.dat"), "keep me");
  EXPECT_FALSE(fs::exists(Path("NODE.DAT")));
}

TEST_F(PosixFileSystemTest, CreateInAMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(files_.Create(Path("nodir/node.dat")), FileError::kPathNotFound);
}

TEST_F(PosixFileSystemTest, CreateUnderARegularFileIsPathNotFound) {
  Write("plain.txt", "x");
  EXPECT_EQ(files_.Create(Path("plain.txt/node.dat")), FileError::kPathNotFound);
}

TEST_F(PosixFileSystemTest, CreateInAReadOnlyDirectoryIsRefusedAccess) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  MakeDirectory("locked");
  ASSERT_EQ(chmod(Path("locked").c_str(), 0555), 0);
  EXPECT_TRUE(AsUnprivilegedUser(
      [&] { return files_.Create(Path("locked/node.dat")) == FileError::kAccessDenied; }));
  // Made writable again so that TearDown can remove it.
  chmod(Path("locked").c_str(), 0755);
  EXPECT_FALSE(fs::exists(Path("locked/node.dat")));
}

// ---- Reading and writing ---------------------------------------------------

TEST_F(PosixFileSystemTest, ReadContinuesWhereTheLastStopped) {
  Write("t.txt", "abcdefghij");
  OpenResult opened = files_.Open(Path("t.txt"), FileAccess::kRead);
  ASSERT_EQ(opened.error, FileError::kNone);
  std::uint8_t buffer[4];
  std::string seen;
  std::vector<std::size_t> counts;
  for (;;) {
    const IoResult got = opened.file->Read(buffer);
    ASSERT_EQ(got.error, FileError::kNone);
    counts.push_back(got.count);
    if (got.count == 0) break;
    seen.append(reinterpret_cast<const char*>(buffer), got.count);
  }
  EXPECT_EQ(seen, "abcdefghij");
  // Ten bytes through a buffer of four. The final 0 is recorded because the count is stored before
  // the loop tests it.
  EXPECT_EQ(counts, (std::vector<std::size_t>{4, 4, 2, 0}));
  EXPECT_EQ(opened.file->Close(), FileError::kNone);
}

// Which reads say they reached the end: the short one up to the size the
// file was opened with; not a full read that happens to end there, and not a
// file that has grown meanwhile until its new end.
TEST_F(PosixFileSystemTest, ShortReadUpToTheSizeAtOpenReachesTheEnd) {
  // Returns the counts of all reads as text, with an "e" after those that report the end, so one
  // string shows the whole sequence.
  const auto ends = [&](const std::string& contents, std::size_t bufferSize,
                        const std::string& appended) {
    Write("t.txt", contents);
    OpenResult opened = files_.Open(Path("t.txt"), FileAccess::kRead);
    EXPECT_EQ(opened.error, FileError::kNone);
    // Appended after the open, so the size that PosixFile remembers is still that of `contents`.
    if (!appended.empty()) std::ofstream(Path("t.txt"), std::ios::app) << appended;
    std::vector<std::uint8_t> buffer(bufferSize);
    std::string reads;
    for (;;) {
      const IoResult got = opened.file->Read(buffer);
      EXPECT_EQ(got.error, FileError::kNone);
      reads += std::to_string(got.count) + (got.reachedEnd ? "e " : " ");
      if (got.count == 0) return reads;
    }
  };
  // The offsets run 4, 8, 10. The third read is short (2 of 4) and reaches the remembered size 10,
  // so it carries the mark.
  EXPECT_EQ(ends("abcdefghij", 4, ""), "4 4 2e 0 ");
  // The second read reaches the size 8 but fills the buffer, so the end shows first in the read of
  // 0.
  EXPECT_EQ(ends("abcdefgh", 4, ""), "4 4 0 ");
  // Opened at 6 bytes, grown to 11. The second read passes 6, but it is full and stays unmarked;
  // the third gives 3 bytes and is marked at offset 11.
  EXPECT_EQ(ends("abcdef", 4, "ghijk"), "4 4 3e 0 ");
  // A size of 0 means there is no size to go by, so no read is marked.
  EXPECT_EQ(ends("", 4, ""), "0 ");
}

TEST_F(PosixFileSystemTest, ReadAtAddressesFromTheStart) {
  Write("node.dat", "0123456789");
  OpenResult opened = files_.Open(Path("node.dat"), FileAccess::kReadWrite);
  ASSERT_EQ(opened.error, FileError::kNone);
  std::uint8_t buffer[4];
  IoResult got = opened.file->ReadAt(3, buffer);
  EXPECT_EQ(got.error, FileError::kNone);
  ASSERT_EQ(got.count, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "3456");
  // Two bytes remain from offset 8. ReadAt asks again for the rest, gets 0 and stops, so the end
  // shows as a short count and not as an error. From offset 50 the count is 0 in the same way.
  got = opened.file->ReadAt(8, buffer);
  EXPECT_EQ(got.count, 2u);
  got = opened.file->ReadAt(50, buffer);
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(got.error, FileError::kNone);
}

TEST_F(PosixFileSystemTest, WriteAtChangesTheFileInPlace) {
  Write("node.dat", "0123456789");
  // The inode number is compared afterwards: writing a new file and renaming it over the old one
  // would give the same contents but another inode.
  struct stat before {};
  ASSERT_EQ(stat(Path("node.dat").c_str(), &before), 0);
  OpenResult opened = files_.Open(Path("NODE.DAT"), FileAccess::kReadWrite);
  ASSERT_EQ(opened.error, FileError::kNone);
  const std::uint8_t flag[] = {1, 0};
  IoResult put = opened.file->WriteAt(4, flag);
  EXPECT_EQ(put.error, FileError::kNone);
  EXPECT_EQ(put.count, 2u);
  const std::uint8_t tail[] = {'X', 'Y'};
  put = opened.file->WriteAt(12, tail);  // beyond the end: the gap is zeros
  EXPECT_EQ(put.count, 2u);
  EXPECT_EQ(opened.file->Close(), FileError::kNone);
  // Bytes 4 and 5 become 01 00, the old end is at 10, and the write at 12 leaves two zeros before
  // XY, 14 bytes in all. The length is passed because the text holds nulls, and the literal is
  // split so that "6789" is not read as more digits of \x00.
  EXPECT_EQ(Contents("node.dat"), std::string("0123\x01\x00" "6789\0\0XY", 14));
  struct stat after {};
  ASSERT_EQ(stat(Path("node.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file is changed where it is";
}

TEST_F(PosixFileSystemTest, WriteOnAReadOnlyHandleIsRefusedAccess) {
  Write("node.dat", "0123");
  OpenResult opened = files_.Open(Path("node.dat"), FileAccess::kRead);
  ASSERT_EQ(opened.error, FileError::kNone);
  const std::uint8_t flag[] = {1, 0};
  const IoResult put = opened.file->WriteAt(0, flag);
  // The kernel answers a write on such a descriptor with EBADF, which PosixFile turns into
  // kAccessDenied; it does not check the mode beforehand.
  EXPECT_EQ(put.error, FileError::kAccessDenied);
  EXPECT_EQ(put.count, 0u);
  EXPECT_EQ(Contents("node.dat"), "0123");
}

TEST_F(PosixFileSystemTest, ReadOnAWriteOnlyHandleIsRefusedAccess) {
  Write("node.dat", "0123");
  OpenResult opened = files_.Open(Path("node.dat"), FileAccess::kWrite);
  ASSERT_EQ(opened.error, FileError::kNone);
  std::uint8_t buffer[4];
  // Read and ReadAt use different system calls, so both are tried.
  EXPECT_EQ(opened.file->Read(buffer).error, FileError::kAccessDenied);
  EXPECT_EQ(opened.file->ReadAt(0, buffer).error, FileError::kAccessDenied);
}

TEST_F(PosixFileSystemTest, OpenNeverCreates) {
  EXPECT_EQ(files_.Open(Path("node.dat"), FileAccess::kReadWrite).error,
            FileError::kFileNotFound);
  EXPECT_EQ(files_.Open(Path("node.dat"), FileAccess::kWrite).error, FileError::kFileNotFound);
  EXPECT_FALSE(fs::exists(Path("node.dat")));
}

TEST_F(PosixFileSystemTest, ClosingReleasesTheDescriptor) {
  Write("t.txt", "x");
  // The process's open descriptors: Linux lists them in /proc/self/fd, the
  // BSDs and macOS in /dev/fd.
  const auto openDescriptors = [] {
    const char* const list = fs::exists("/proc/self/fd") ? "/proc/self/fd" : "/dev/fd";
    // The descriptor that lists the directory is counted too, but it is there in every count, so
    // comparing two counts cancels it out.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(list)) {
      (void)entry;
      ++count;
    }
    return count;
  };
  const std::size_t before = openDescriptors();
  {
    OpenResult opened = files_.Open(Path("t.txt"), FileAccess::kRead);
    ASSERT_EQ(opened.error, FileError::kNone);
    EXPECT_EQ(opened.file->Close(), FileError::kNone);
    // Counted while the file object still exists, so it is Close that released the descriptor.
    // Close also forgets the number, so the destructor does not close it a second time, when it
    // might already belong to another file.
    EXPECT_EQ(openDescriptors(), before);
  }
  {
    OpenResult dropped = files_.Open(Path("t.txt"), FileAccess::kRead);
    ASSERT_EQ(dropped.error, FileError::kNone);
  }  // destroyed without Close
  EXPECT_EQ(openDescriptors(), before);
}

// ---- Through the text reader ----------------------------------------------

struct TextOpenCase {
  // `asked` is relative to the test's directory, and an `error` of 0 means that the file opens and
  // can be read to its end.
  const char* name;
  std::string asked;
  int error;
};

class TextOpenOnHostTest : public PosixFileSystemTest,
                           public ::testing::WithParamInterface<TextOpenCase> {};

TEST_P(TextOpenOnHostTest, HostRefusalsBecomeTheirErrorNumbers) {
  const TextOpenCase& c = GetParam();
  MakeDirectory("node1");
  Write("node1/node1.cfg", "one\r\ntwo\r\n");
  Write("plain.txt", "x");
  FileChannels channels(files_);
  int error = 0;
  // The reads are inside the try as well, so a failure after a successful open also ends up in
  // `error` and fails the comparison.
  try {
    OpenTextFile(channels, root_ + "/" + c.asked, 1);
    EXPECT_EQ(ReadTextLine(channels, 1), "one");
    EXPECT_EQ(ReadTextLine(channels, 1), "two");
    // True straight after the second line: the CR LF that ends it does not begin a third, empty
    // one.
    EXPECT_TRUE(AtEndOfFile(channels, 1));
  } catch (const RunError& raised) {
    error = raised.number();
  }
  EXPECT_EQ(error, c.error);
}

// The host's kAccessDenied for a directory arrives as kPathFileAccessError. The names use
// backslashes and mixed case, so the host lookup is passed on the way.
const TextOpenCase kTextOpenCases[] = {
    {"CommandLineWordFindsTheFile", "NODE1\\NODE1.CFG", 0},
    {"MissingFile", "node1\\node2.cfg", kFileNotFound},
    {"MissingDirectory", "node2\\node1.cfg", kPathNotFound},
    {"DirectoryAsFile", "NODE1", kPathFileAccessError},
    {"FileAsDirectory", "plain.txt\\node1.cfg", kPathNotFound},
};

INSTANTIATE_TEST_SUITE_P(Table, TextOpenOnHostTest, ::testing::ValuesIn(kTextOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Probing without touching ----------------------------------------------

// What Probe foresees is what the open for reading and writing, and for a
// missing file the creation, then meet; the probe itself changes nothing.
TEST_F(PosixFileSystemTest, ProbeForeseesTheOpenAndTheCreate) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  MakeDirectory("node1");
  Write("node1/NODE.DAT", std::string(256, '\0'));
  Write("node1/locked.dat", "x");
  ASSERT_EQ(chmod(Path("node1/locked.dat").c_str(), 0444), 0);
  MakeDirectory("shut");
  ASSERT_EQ(chmod(Path("shut").c_str(), 0555), 0);
  MakeDirectory("node1/adir");
  ASSERT_EQ(mkfifo(Path("node1/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", Path("node1/device").c_str()), 0);
  // Between them these cover an exact name, one found by case, a missing file, a missing
  // directory, modes that forbid writing, and four kinds of entry that are not regular files.
  const std::vector<std::string> names = {
      "node1/node.dat",   "NODE1\\Node.Dat", "node1/missing.dat", "gone/node.dat",
      "node1/locked.dat", "shut/node.dat",   "node1/adir",        "node1/fifo",
      "node1/device",
  };
  // The two answers are compared with each other and not with a fixed value, because the right one
  // depends on who runs the test. An ordinary user owns the tree and can create node1/missing.dat;
  // after a root run has dropped its privileges, the child may not write there.
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    bool agree = true;
    for (const std::string& name : names) {
      // The probe has to come first: a successful Create changes what a later probe of the same
      // name would find.
      const PathProbe probe = files_.Probe(Path(name));
      const OpenResult opened = files_.Open(Path(name), FileAccess::kReadWrite);
      agree = agree && probe.readWrite == opened.error;
      // A create is compared just for names that the open reports as missing.
      if (opened.error == FileError::kFileNotFound || opened.error == FileError::kPathNotFound) {
        agree = agree && probe.create == files_.Create(Path(name));
      }
    }
    return agree;
  }));
  // Back in the test process, which made the file, so reading and writing are allowed here even if
  // the child above was refused.
  const PathProbe resolved = files_.Probe(root_ + "\\NODE1\\Node.Dat");
  EXPECT_EQ(resolved.hostPath, Path("node1/NODE.DAT"));
  EXPECT_EQ(resolved.readWrite, FileError::kNone);
  chmod(Path("shut").c_str(), 0755);
  EXPECT_FALSE(fs::exists(Path("shut/node.dat")));
}

TEST_F(PosixFileSystemTest, ProbeCreatesAndChangesNothing) {
  MakeDirectory("node1");
  // Adding or removing an entry updates the directory's modification time, so even a file that the
  // probe made and deleted again would normally show.
  const auto before = fs::last_write_time(Path("node1"));
  const PathProbe probe = files_.Probe(Path("NODE1/node.dat"));
  EXPECT_EQ(probe.hostPath, Path("node1/node.dat"));
  EXPECT_EQ(probe.readWrite, FileError::kFileNotFound);
  // The two answers are separate: the open fails because the file is missing, while the create is
  // expected to succeed.
  EXPECT_EQ(probe.create, FileError::kNone);
  EXPECT_TRUE(fs::is_empty(Path("node1")));
  EXPECT_EQ(fs::last_write_time(Path("node1")), before);
}

// Where a directory holds names that differ only in letter case, the probe
// says which the lookup takes and which it passes over.
TEST_F(PosixFileSystemTest, ProbeNamesTheEntriesThatDifferOnlyInLetterCase) {
  MakeDirectory("node1");
  Write("node1/tribbs.sys", "old");
  Write("node1/TRIBBS.SYS", "new");
  // The file is put in node2 alone. The lookup settles each component before it looks at the next,
  // so Node2 becomes NODE2, first in byte order, although the file asked for lies in the other
  // directory.
  MakeDirectory("NODE2");
  MakeDirectory("node2");
  Write("node2/TRIBBS.SYS", "x");
  MakeDirectory("node3");
  Write("node3/TRIBBS.SYS", "x");
  struct Case {
    const char* name;
    const char* taken;
    std::vector<std::string> others;
    bool asNamed;
  };
  // Tribbs.Sys has no exact match and takes TRIBBS.SYS, whose capitals sort first. In the Node2
  // row the choice is made at the directory, so `taken` ends there, and the empty NODE2 adds no
  // second choice.
  for (const Case& c : std::vector<Case>{
           {"node1/tribbs.sys", "node1/tribbs.sys", {"node1/TRIBBS.SYS"}, true},
           {"node1\\Tribbs.Sys", "node1/TRIBBS.SYS", {"node1/tribbs.sys"}, false},
           {"Node2/tribbs.sys", "NODE2", {"node2"}, false},
       }) {
    const PathProbe probe = files_.Probe(Path(c.name));
    // Must stop the test on failure, as the checks below index the first element.
    ASSERT_EQ(probe.caseTwins.size(), 1u) << c.name;
    EXPECT_EQ(probe.caseTwins[0].taken, Path(c.taken)) << c.name;
    std::vector<std::string> others;
    for (const std::string& other : c.others) others.push_back(Path(other));
    EXPECT_EQ(probe.caseTwins[0].others, others) << c.name;
    EXPECT_EQ(probe.caseTwins[0].asNamed, c.asNamed) << c.name;
  }
  EXPECT_EQ(files_.Probe(Path("node1/tribbs.sys")).hostPath, Path("node1/tribbs.sys"));
  // A different spelling alone is no choice: NODE3 has one match at every step. Twins elsewhere in
  // a directory do not count either, as with node1/node.dat beside the two tribbs.sys files.
  for (const char* single : {"NODE3/TRIBBS.SYS", "node3/tribbs.sys", "node1/node.dat"}) {
    EXPECT_TRUE(files_.Probe(Path(single)).caseTwins.empty()) << single;
  }
}

TEST_F(PosixFileSystemTest, ProbeTellsADriveLetterThatThisHostLacks) {
  // The test looks at the start of the name alone: a letter followed by a colon. No separator is
  // needed after it, and "C:" further along in a path does not count.
  EXPECT_TRUE(files_.Probe("C:\\BBS\\NODE1\\node.dat").driveLetterUnknown);
  EXPECT_TRUE(files_.Probe("c:node.dat").driveLetterUnknown);
  EXPECT_FALSE(files_.Probe(Path("node.dat")).driveLetterUnknown);
  EXPECT_FALSE(files_.Probe("node1/C:").driveLetterUnknown);
}

// A file system that refuses links (a run as root) follows only the links
// that root owns, on every component of the name, the one found without
// regard to letter case included; one that does not follows them all.
TEST_F(PosixFileSystemTest, ARefusingFileSystemFollowsOnlyRootsLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link another owner";
  constexpr uid_t kOther = 65534;
  MakeDirectory("real");
  Write("real/node.dat", "record");
  Write("victim", "secret");
  // lchown changes the owner of the link itself; chown would follow it and change the target.
  const auto link = [this](const std::string& target, const std::string& name, uid_t owner) {
    fs::create_symlink(target, Path(name));
    ASSERT_EQ(lchown(Path(name).c_str(), owner, owner), 0);
  };
  link(Path("victim"), "planted", kOther);
  link(Path("real"), "dir", kOther);
  link(Path("real/node.dat"), "roots", 0);
  link("planted", "chain", 0);  // root's link to a planted one
  link("real", "rootsdir", 0);

  PosixFileSystem refusing(true);
  PosixFileSystem following(false);
  // `refused` is the result expected from the refusing file system. For "chain" the first link is
  // root's and is followed; its target "planted" is then looked at in the same directory, belongs
  // to kOther, and stops the walk. The names in capitals show that the owner check applies to the
  // path after the case lookup.
  const struct {
    const char* name;
    FileError refused;
  } cases[] = {
      {"planted", FileError::kAccessDenied},
      {"dir/node.dat", FileError::kAccessDenied},
      {"DIR/NODE.DAT", FileError::kAccessDenied},
      {"chain", FileError::kAccessDenied},
      {"roots", FileError::kNone},
      {"rootsdir/node.dat", FileError::kNone},
      {"ROOTSDIR\\NODE.DAT", FileError::kNone},
      {"real/node.dat", FileError::kNone},
      {"real/missing.dat", FileError::kFileNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusing.Open(Path(c.name), FileAccess::kReadWrite).error, c.refused) << c.name;
    EXPECT_EQ(refusing.Open(Path(c.name), FileAccess::kRead).error, c.refused) << c.name;
    EXPECT_EQ(refusing.Probe(Path(c.name)).readWrite, c.refused) << c.name;
    // Without refusal the owner makes no difference, so the missing file is the one row that
    // fails.
    const FileError followed =
        std::string(c.name) == "real/missing.dat" ? FileError::kFileNotFound : FileError::kNone;
    EXPECT_EQ(following.Open(Path(c.name), FileAccess::kReadWrite).error, followed) << c.name;
  }
  // The following file system has opened it for reading and writing through the planted links, and
  // an open does not truncate.
  EXPECT_EQ(Contents("victim"), "secret");

  // A create through a planted directory link is refused and makes nothing.
  EXPECT_EQ(refusing.Create(Path("dir/new.dat")), FileError::kAccessDenied);
  EXPECT_EQ(refusing.Probe(Path("dir/new.dat")).create, FileError::kAccessDenied);
  // Looked for under "real", where "dir" leads. This check has to come before the next create,
  // which makes the same file through root's link.
  EXPECT_FALSE(fs::exists(Path("real/new.dat")));
  EXPECT_EQ(refusing.Create(Path("rootsdir/new.dat")), FileError::kNone);
  EXPECT_TRUE(fs::exists(Path("real/new.dat")));

  // The probe names each link on the way, its owner and where it leads.
  const PathProbe chain = refusing.Probe(Path("chain"));
  // Probe walks the path with refusal switched off and marks the links afterwards, so a refused
  // link does not cut the list short.
  ASSERT_EQ(chain.links.size(), 2u);
  EXPECT_EQ(chain.links[0].path, Path("chain"));
  EXPECT_EQ(chain.links[0].target, "planted");
  EXPECT_EQ(chain.links[0].owner, 0u);
  EXPECT_FALSE(chain.links[0].refused);
  EXPECT_EQ(chain.links[1].path, Path("planted"));
  EXPECT_EQ(chain.links[1].owner, kOther);
  EXPECT_TRUE(chain.links[1].refused);
  // leadsTo comes from realpath, so the expected path is made canonical as well.
  EXPECT_EQ(chain.links[1].leadsTo, fs::canonical(Path("victim")).string());
  const PathProbe followedChain = following.Probe(Path("chain"));
  ASSERT_EQ(followedChain.links.size(), 2u);
  // The same link with the same owner, but this file system does not refuse it, so the open is
  // foretold to succeed.
  EXPECT_FALSE(followedChain.links[1].refused);
  EXPECT_EQ(followedChain.readWrite, FileError::kNone);
}

// A link that leads out of the current folder, the BBS's, is told apart
// from one that stays in it.
TEST_F(PosixFileSystemTest, ProbeTellsALinkThatLeadsOutOfTheCurrentFolder) {
  MakeDirectory("bbs/node1");
  MakeDirectory("other");
  Write("other/node.dat", "x");
  Write("bbs/node1/real.dat", "x");
  fs::create_symlink(Path("other/node.dat"), Path("bbs/node1/node.dat"));
  fs::create_symlink("real.dat", Path("bbs/node1/inside.dat"));
  const fs::path before = fs::current_path();
  // Probe takes the current directory as the folder to compare with, and the names below are
  // relative to it, so both probes run before the old directory is restored.
  fs::current_path(Path("bbs"));
  PosixFileSystem files(false);
  const PathProbe out = files.Probe("node1/node.dat");
  const PathProbe in = files.Probe("node1/inside.dat");
  fs::current_path(before);
  ASSERT_EQ(out.links.size(), 1u);
  EXPECT_EQ(out.links[0].path, "node1/node.dat");
  // The target lies under "other", which does not begin with the path of "bbs" and a slash. The
  // link in `in` ends at bbs/node1/real.dat, which does.
  EXPECT_TRUE(out.links[0].leavesFolder);
  EXPECT_EQ(out.links[0].leadsTo, fs::canonical(Path("other/node.dat")).string());
  ASSERT_EQ(in.links.size(), 1u);
  EXPECT_FALSE(in.links[0].leavesFolder);
}

}  // namespace
}  // namespace nodebell
