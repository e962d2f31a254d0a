// Whole files replaced through a temporary file and a rename: the old file survives every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sdk/whole_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits. If
// stat fails, the zeroed struct gives 0, which matches no mode expected below.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Only the files the test made itself: no temporary file is left behind.
size_t entries(const TempDir& dir) {
  // The iterator skips "." and ".." and does not descend into subdirectories.
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++count;
  return count;
}

TEST(WriteWholeFile, ReplacesTheContentAndKeepsTheOldPermissions) {
  TempDir dir;
  std::string path = dir.write("3RDPARTY.DAT", "old line\r\n");
  // 0640 differs from the 0644 a new file gets under umask 022, so a replacement with default
  // permissions would show.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteWholeFile(path, "new\r\n"));
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), "new\r\n");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries(dir), 1u);
}

TEST(WriteWholeFile, ANewFileGetsTheUsualPermissions) {
  TempDir dir;
  // The umask is process-wide; fixing it makes the result independent of the caller's shell: 0666
  // without 022 is 0644.
  mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteWholeFile(dir.file("KELMORA.CFG"), "SysopName Me\r\n"));
  ::umask(mask);
  EXPECT_EQ(dir.read("KELMORA.CFG"), "SysopName Me\r\n");
  EXPECT_EQ(mode_of(dir.file("KELMORA.CFG")), 0644u);
}

TEST(WriteWholeFile, AFailedWriteLeavesNothingBehind) {
  TempDir dir;
  EXPECT_FALSE(WriteWholeFile(dir.file("missing/KELMORA.CFG"), "text")) << "no such directory";
  fs::create_directory(dir.file("3RDPARTY.DAT"));
  EXPECT_FALSE(WriteWholeFile(dir.file("3RDPARTY.DAT"), "text")) << "a directory is no file to replace";
  EXPECT_TRUE(fs::is_directory(dir.file("3RDPARTY.DAT")));
  // The one entry is the directory made above.
  EXPECT_EQ(entries(dir), 1u);
}

TEST(WriteWholeFile, ALinkKeepsPointingAtTheReplacedFile) {
  TempDir dir;
  std::string target = dir.write("real.cfg", "old");
  fs::create_symlink(target, dir.file("KELMORA.CFG"));
  ASSERT_TRUE(WriteWholeFile(dir.file("KELMORA.CFG"), "new"));
  // A rename onto the link's own name would replace the link and leave real.cfg old.
  EXPECT_TRUE(fs::is_symlink(dir.file("KELMORA.CFG")));
  EXPECT_EQ(dir.read("real.cfg"), "new");
}

TEST(ReadWholeFile, OnlyARegularFileIsRead) {
  TempDir dir;
  std::string content = "left over";
  // The length is explicit because a plain literal would end at the NUL, after 8 of the 14 bytes.
  ASSERT_TRUE(ReadWholeFile(dir.write("a.dat", std::string("one\r\ntwo\0three", 14)), content));
  EXPECT_EQ(content, std::string("one\r\ntwo\0three", 14));

  EXPECT_FALSE(ReadWholeFile(dir.file("missing.dat"), content));
  // A failed read empties the string, which still held the 14 bytes.
  EXPECT_EQ(content, "");
  fs::create_directory(dir.file("folder"));
  EXPECT_FALSE(ReadWholeFile(dir.file("folder"), content));
  // A blocking open for reading would wait here for a writer that never comes.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(dir.file("fifo"), content)) << "a FIFO is not waited on";
}

}  // namespace
