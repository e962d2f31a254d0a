// Whole files read: only a regular file, never waiting on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sdk/files/whole_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks that ReadWholeFile gives back a regular file byte for byte and refuses other names.
TEST(ReadWholeFile, OnlyARegularFileIsRead) {
  TempDir dir;
  std::string content = "left over";
  // The length is given because the text holds a NUL: a plain literal would stop after 8 of the 14
  // bytes.
  ASSERT_TRUE(ReadWholeFile(dir.write("a.dat", std::string("one\r\ntwo\0three", 14)), content));
  EXPECT_EQ(content, std::string("one\r\ntwo\0three", 14));

  EXPECT_FALSE(ReadWholeFile(dir.file("missing.dat"), content));
  // A failed read also clears what the string held before.
  EXPECT_EQ(content, "");
  fs::create_directory(dir.file("folder"));
  EXPECT_FALSE(ReadWholeFile(dir.file("folder"), content));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(dir.file("fifo"), content)) << "a FIFO is not waited on";
}

}  // namespace
