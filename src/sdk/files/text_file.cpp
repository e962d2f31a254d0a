/*
 * Splits a stream or a text in memory into lines, whatever mix of CR, LF and CR LF ends them, and
 * writes lines ended by CR LF. text_lines runs the text through the stream reader, so both sources
 * split alike.
 */
#include "sdk/files/text_file.h"

bool read_text_line(FILE* file, std::string& line, size_t max_length) {
  line.clear();
  int c = std::fgetc(file);
  // Only an end of file before the first byte counts as no line: a last line without a line end is
  // still returned.
  if (c == EOF) return false;
  for (; c != EOF; c = std::fgetc(file)) {
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::fgetc(file);
      // After a lone CR the byte read belongs to the next line and goes back: "a\rb" gives "a",
      // then "b".
      if (next != '\n' && next != EOF) std::ungetc(next, file);
      break;
    }
    if (line.size() < max_length) line += static_cast<char>(c);
  }
  return true;
}

bool write_crlf_line(FILE* file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file);
  std::fputs("\r\n", file);
  return !std::ferror(file);
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  FILE* file = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!file) return lines;
  for (std::string line; read_text_line(file, line);) lines.push_back(line);
  std::fclose(file);
  return lines;
}
