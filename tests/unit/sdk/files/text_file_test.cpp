// Text files shared with LORD and the host game: any line end in, CR LF out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/files/text_file.h"

namespace {

// Checks that text splits into the same lines whether they end in CR LF, LF or CR, and that lines
// are written with CR LF. lines_of reads the content through an in-memory stream until
// read_text_line returns false. One table drives both that reader and text_lines, so the two must
// agree.
std::vector<std::string> lines_of(const std::string& content, size_t max_length = kTextLineMax) {
  FILE* file = fmemopen(const_cast<char*>(content.data()), content.size(), "rb");
  std::vector<std::string> lines;
  std::string line;
  while (read_text_line(file, line, max_length)) lines.push_back(line);
  std::fclose(file);
  return lines;
}

struct LineCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

// CR LF counts as one end, so "\r\n\n\r" holds three ends and gives three empty lines. An end
// after the last line does not start another.
const LineCase kLineCases[] = {
    {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
    {"LfOnly", "one\ntwo\n", {"one", "two"}},
    {"CrOnly", "one\rtwo\r", {"one", "two"}},
    {"NoEndOnTheLastLine", "one\r\ntwo", {"one", "two"}},
    {"EmptyLinesCount", "\r\n\n\r", {"", "", ""}},
    {"Empty", "", {}},
};

class ReadTextLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadTextLine, TakesAnyLineEnd) { EXPECT_EQ(lines_of(GetParam().content), GetParam().lines); }

TEST_P(ReadTextLine, AWholeTextSplitsTheSameWay) { EXPECT_EQ(text_lines(GetParam().content), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Ends, ReadTextLine, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ReadTextLineBound, KeepsTheLimitAndDropsTheRestOfTheLine) {
  // Of the ten characters four are kept; the other six do not come back as a line of their own.
  EXPECT_EQ(lines_of(std::string(10, 'x') + "\r\nnext\r\n", 4), (std::vector<std::string>{"xxxx", "next"}));
}

TEST(WriteCrLfLine, EndsEachLineAsDosDid) {
  char buffer[32] = {};
  FILE* file = fmemopen(buffer, sizeof buffer, "wb");
  ASSERT_TRUE(write_crlf_line(file, "12"));
  ASSERT_TRUE(write_crlf_line(file, ""));
  // The close flushes the stream, so the buffer is compared only afterwards.
  std::fclose(file);
  EXPECT_STREQ(buffer, "12\r\n\r\n");
}

}  // namespace
