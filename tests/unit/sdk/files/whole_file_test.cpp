// Whole-file writes of files only this node writes: the new text replaces the old file at once, or the
// old file stays as it was.
#include "sdk/files/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "host_files_fixture.h"

using namespace host_test;

namespace {

namespace fs = std::filesystem;

// Checks that write_whole_file either replaces a file completely or leaves the old one untouched,
// and that its result tells a failed open from a failed write. Each test works on one path in the
// host directory and then looks at the bytes, the permissions or the directory listing. The
// listing is sorted because directory order is unspecified.
class WholeFile : public HostFiles {
 protected:
  std::string path() const { return host_dir + "INFO.1"; }
  // Every name in the directory: a temporary file left behind shows here.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(host_dir)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(WholeFile, ReplacesTheFileAndKeepsItsPermissions) {
  // Longer than the new text, so a write over the old bytes would leave a tail.
  write_bytes(path(), "old text that is longer than the new\r\n");
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  ASSERT_EQ(write_whole_file(path(), "new\r\n"), WholeFileWrite::kDone);
  EXPECT_EQ(read_bytes(path()), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"INFO.1"});
}

TEST_F(WholeFile, MakesAMissingFileWithTheUsualPermissions) {
  // Fixes the mask so that 0666 becomes 0644; it belongs to the whole process and is put back
  // afterwards.
  mode_t mask = umask(022);
  EXPECT_EQ(write_whole_file(path(), "first\r\n"), WholeFileWrite::kDone);
  umask(mask);
  EXPECT_EQ(read_bytes(path()), "first\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(WholeFile, ASymbolicLinkStaysALink) {
  write_bytes(module_dir + "real.txt", "old\r\n");
  fs::create_symlink(module_dir + "real.txt", path());
  ASSERT_EQ(write_whole_file(path(), "new\r\n"), WholeFileWrite::kDone);
  // Renaming a new file over the link itself would have replaced it with a regular file.
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(read_bytes(module_dir + "real.txt"), "new\r\n");
}

TEST_F(WholeFile, AWriteThatFailsKeepsTheOldFileAndLeavesNothingBehind) {
  write_bytes(path(), "LORD's text\r\n");
  full_disk_for("INFO.1");
  EXPECT_EQ(write_whole_file(path(), "new\r\n"), WholeFileWrite::kNotWritten);
  // The cause of the failed write must outlast the removal of the temporary file.
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(read_bytes(path()), "LORD's text\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"INFO.1"});
}

TEST_F(WholeFile, NoPlaceForTheTemporaryFileIsAFailedOpen) {
  EXPECT_EQ(write_whole_file(host_dir + "gone/INFO.1", "new\r\n"), WholeFileWrite::kNotOpened);
  fs::create_directory(path());
  EXPECT_EQ(write_whole_file(path(), "new\r\n"), WholeFileWrite::kNotOpened) << "a directory is not replaced";
  EXPECT_TRUE(fs::is_directory(path()));
}

}  // namespace
