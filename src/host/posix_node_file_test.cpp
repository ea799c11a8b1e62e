// The node record update on real files of a POSIX file system: the bytes
// on disk, the file kept in place, and the errors of a missing directory, a
// directory in place of the file, a full disk, refused access, and a FIFO, a
// socket or a device in its place.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "channel.h"
#include "fakes/error_number_of.h"
#include "fakes/node_file_bytes.h"
#include "host/posix_host.h"
#include "node/node_record.h"
#include "node/page_bell.h"
#include "run_error.h"
#include "textfile/file_channels.h"

namespace nodebell {
namespace {

using testing::AfterUpdate;
using testing::ErrorNumberOf;
using testing::NodeBytes;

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

// A file-size limit stands in for a full disk: the write fails with EFBIG
// as it would with ENOSPC. The limit binds the child alone.
TEST_F(RealNodeFileTest, FullDiskIsDiskFull) {
  WriteFile(nodePath_, NodeBytes(100));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(200);
    _exit(Update(nodePath_, 1));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDiskFull);
  EXPECT_EQ(ReadFile(nodePath_), NodeBytes(100));
}

// A device is no node file: /dev/full would take the record and fail,
// /dev/null would swallow it and report success.
TEST_F(RealNodeFileTest, DeviceInPlaceOfTheFileIsRefused) {
  for (const char* device : {"/dev/full", "/dev/null", "/dev/zero"}) {
    std::filesystem::remove(nodePath_);
    ASSERT_EQ(symlink(device, nodePath_.c_str()), 0);
    EXPECT_EQ(Update(nodePath_, 1), kPathFileAccessError) << device;
  }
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
