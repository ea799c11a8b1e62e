#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/posix_host.h"

namespace nodebell {
namespace {

namespace fs = std::filesystem;

// A runtime directory and a drop file of the test's own under /tmp, named to
// the service through its environment as systemd names them.
class PosixServiceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nodebell-service-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "run");
    setenv("RUNTIME_DIRECTORY", (root_ / "run").c_str(), 1);
    setenv("TRIGGER_PATH", (root_ / "tribbs.sys").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("RUNTIME_DIRECTORY");
    unsetenv("TRIGGER_PATH");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

TEST_F(PosixServiceHostTest, TheTriggerAndTheRecordComeFromTheEnvironment) {
  setenv("RUNTIME_DIRECTORY", ((root_ / "run").string() + ":/elsewhere").c_str(), 1);
  PosixServiceHost service;
  EXPECT_EQ(service.TriggerPath(), (root_ / "tribbs.sys").string());
  EXPECT_EQ(service.ReadRecord(), "");
  ASSERT_TRUE(service.WriteRecord("one\n"));
  EXPECT_EQ(Read(root_ / "run/last-read"), "one\n");
  ASSERT_TRUE(service.WriteRecord("two\n"));
  EXPECT_EQ(service.ReadRecord(), "two\n");
  // Written beside and renamed over: no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "run"), fs::directory_iterator()), 1);
  struct stat info {};
  ASSERT_EQ(stat((root_ / "run/last-read").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PosixServiceHostTest, WithoutARuntimeDirectoryNoRecordIsKept) {
  unsetenv("RUNTIME_DIRECTORY");
  unsetenv("TRIGGER_PATH");
  PosixServiceHost service;
  EXPECT_EQ(service.TriggerPath(), "");
  EXPECT_FALSE(service.WriteRecord("one\n"));
  EXPECT_EQ(service.ReadRecord(), "");
}

// Whoever may write the runtime directory could plant a link under the
// record's name: it is neither read through nor written through, but
// replaced.
TEST_F(PosixServiceHostTest, ALinkInThePlaceOfTheRecordIsReplacedNotFollowed) {
  Write(root_ / "target", "kept\n");
  fs::create_symlink(root_ / "target", root_ / "run/last-read");
  PosixServiceHost service;
  EXPECT_EQ(service.ReadRecord(), "");
  ASSERT_TRUE(service.WriteRecord("one\n"));
  EXPECT_EQ(Read(root_ / "target"), "kept\n");
  EXPECT_FALSE(fs::is_symlink(root_ / "run/last-read"));
  EXPECT_EQ(service.ReadRecord(), "one\n");
}

TEST_F(PosixServiceHostTest, ARecordThatIsNoPlainFileIsNone) {
  fs::create_directory(root_ / "run/last-read");
  PosixServiceHost service;
  EXPECT_EQ(service.ReadRecord(), "");
  EXPECT_FALSE(service.WriteRecord("one\n")) << "a directory is not replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "run"), fs::directory_iterator()), 1);
}

// What the stamp tells apart: a write, a touch, another file moved over the
// old one, a deletion; an open for writing closed unchanged is none.
TEST_F(PosixServiceHostTest, TheStampChangesWithTheFileAndOnlyThen) {
  const fs::path drop = root_ / "tribbs.sys";
  PosixServiceHost service;
  EXPECT_FALSE(service.Stamp(drop.string()).exists);
  Write(drop, "caller\r\n");
  const FileStamp written = service.Stamp(drop.string());
  EXPECT_TRUE(written.exists);
  EXPECT_EQ(written.size, 8u);
  std::ofstream(drop, std::ios::binary | std::ios::app).close();
  EXPECT_EQ(service.Stamp(drop.string()), written);

  service.Sleep(20);
  ASSERT_EQ(utimensat(AT_FDCWD, drop.c_str(), nullptr, 0), 0);
  const FileStamp touched = service.Stamp(drop.string());
  EXPECT_NE(touched, written);

  Write(root_ / "new", "caller\r\n");
  ASSERT_EQ(rename((root_ / "new").c_str(), drop.c_str()), 0);
  EXPECT_NE(service.Stamp(drop.string()), touched);
  fs::remove(drop);
  EXPECT_FALSE(service.Stamp(drop.string()).exists);
}

}  // namespace
}  // namespace nodebell
