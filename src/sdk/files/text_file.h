// Text files shared with LORD and the host game: read with any of CR, LF or CR LF as the line end,
// written with CR LF as the DOS runtime wrote them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Longest line kept by default; the rest of a longer line is read and dropped.
constexpr size_t kTextLineMax = 4096;

// One line without its line end (CR, LF or CR LF). False at the end of the file. At most max_length
// characters are kept.
bool read_text_line(FILE* file, std::string& line, size_t max_length = kTextLineMax);
// The lines of a whole text read before (each as read_text_line gives it).
std::vector<std::string> text_lines(const std::string& text);
// Writes text and CR LF; false when the stream reports an error.
bool write_crlf_line(FILE* file, const std::string& text);
