// The .ART archives: many screens in one text file. An entry is a header line, "@#" followed by the
// scrambled entry name, then the entry's scrambled lines up to the next header or the end of the file.
// Lines before the first header are ignored; empty lines and white space at the start of a line are
// skipped. The reader (SendArchive) and the archive writer (tools/qarnpack) share this file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

// Longest stored line the format allows.
constexpr size_t kArchiveLineMax = 261;
// Longest entry name (a screen's base name).
constexpr size_t kArchiveNameMax = 15;

// Stored form of one line (the writer's side). It descrambles back to `line`, never begins with white
// space or "@#" and holds no byte that ends a line. Nothing when the line cannot be stored: it ends in
// blanks (the reader drops them), holds a NUL, or holds one of the three bytes the shift turns into a
// line end (see archive.cpp).
std::optional<std::string> ScrambleArchiveLine(const std::string& line);
// Plain form of a stored line (the reader's side).
std::string DescrambleArchiveLine(const std::string& stored);

// What a screen file's line ends become in its archive entry.
enum class ArchiveText {
  kPlain,  // plain text: each line end becomes an archive line end; the reader prints "\r\n" again
  kCoded,  // ANSI or RIP: line ends stay inside the lines, which the reader shows as they are
};

// Appends the entry `name` holding the screen file `content` to `archive`. False, with `error` naming
// the line and the reason, when the name or a line cannot be stored; `archive` is then unchanged.
bool PackArchiveEntry(const std::string& name, const std::string& content, ArchiveText text,
                      std::string& archive, std::string& error);

// Reads an open archive line by line, so that the caller can stop between two lines.
class ArchiveReader {
 public:
  explicit ArchiveReader(FILE* file) : file_(file) {}
  // Moves past the header of the first entry named `name` (without regard to case). False when the
  // file holds no such entry.
  bool find(const std::string& name);
  // The next line of the entry found, descrambled. False at the next header or the end of the file.
  bool next_line(std::string& line);

 private:
  bool read_stored(std::string& stored);
  FILE* file_;
  bool in_entry_ = false;
};
