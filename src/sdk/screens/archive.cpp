#include "sdk/screens/archive.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Descrambling adds 229 to every byte (modulo 256), the writer takes it away again: a stored byte is
// the plain byte plus 27. Only the plain bytes E5, EF and F2 (sigma, "intersection" and "greater or
// equal" in code page 437) would be stored as NUL, LF or CR; the writer refuses lines holding them.
// Every other byte, ESC, CR and LF included, is stored as a byte that cannot end a line.
constexpr unsigned char kDescrambleShift = 229;
// The first six bytes of the shifted line are swapped in pairs.
constexpr size_t kSwappedBytes = 6;

const char kHeader[] = "@#";

std::string shifted(std::string text, unsigned char by) {
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + by);
  return text;
}

void swap_leading_pairs(std::string& text) {
  for (size_t i = 0; i + 1 < std::min(kSwappedBytes, text.size()); i += 2) std::swap(text[i], text[i + 1]);
}

// The scrambling steps undone in reverse order, without the check that the result can be stored.
std::string scrambled(const std::string& line) {
  std::string text(line.rbegin(), line.rend());
  swap_leading_pairs(text);
  return shifted(text, static_cast<unsigned char>(256 - kDescrambleShift));
}

bool is_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool begins_with_header(const std::string& line) { return line.compare(0, 2, kHeader) == 0; }

// The reader skips empty lines and leading white space, ends lines at LF (CR LF counts as one) and
// takes a line beginning with "@#" for a header.
bool storable(const std::string& stored) {
  if (stored.empty() || is_white(static_cast<unsigned char>(stored[0])) || begins_with_header(stored)) {
    return false;
  }
  return stored.find_first_of(std::string("\0\n\r", 3)) == std::string::npos;
}

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string byte_text(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// Why a line cannot be stored (for the writer's error message).
std::string unstorable_reason(const std::string& line) {
  if (!line.empty() && line.back() == ' ') return "ends in blanks, which the archive drops";
  for (char c : line) {
    std::string stored = shifted(std::string(1, c), static_cast<unsigned char>(256 - kDescrambleShift));
    if (stored[0] == '\0' || stored[0] == '\n' || stored[0] == '\r' || c == '\0') {
      return "holds the byte " + byte_text(static_cast<unsigned char>(c)) + ", which the archive cannot store";
    }
  }
  return "cannot be stored";
}

// DOS text files end at a Ctrl-Z; what follows it (a SAUCE record, say) is not part of the screen.
std::string text_of(const std::string& content) { return content.substr(0, content.find('\x1a')); }

// One line to store and the line of the screen file it comes from.
struct SourceLine {
  size_t number;
  std::string text;
};

// Splits plain text at its line ends; blanks at the end of a line are dropped (the reader drops them too).
std::vector<SourceLine> plain_lines(const std::string& text) {
  std::vector<SourceLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back({lines.size() + 1, line});
    start = next;
  }
  return lines;
}

// Where a coded line may be cut into stored lines of the format's length: never inside an escape
// sequence (the local screen interprets each stored line on its own) and never right after a blank.
std::vector<bool> cut_points(const std::string& line) {
  std::vector<bool> ok(line.size() + 1, false);
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') {
      size_t end = i + 1;
      if (end < line.size() && line[end] == '[') {
        ++end;
        while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
      }
      i = std::min(end + 1, line.size());
    } else {
      ++i;
    }
    ok[i] = line[i - 1] != ' ';
  }
  return ok;
}

// Splits ANSI or RIP text after each line end, keeping the line ends, and cuts lines too long to be
// stored into pieces that are shown one after the other.
bool coded_lines(const std::string& text, std::vector<SourceLine>& lines, std::string& error) {
  const size_t room = kArchiveLineMax - 2;  // two bytes for the blanks a stored line may need
  size_t start = 0;
  for (size_t number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    while (line.size() > room) {
      std::vector<bool> ok = cut_points(line);
      size_t cut = room;
      while (cut > 0 && !ok[cut]) --cut;
      if (cut == 0) {
        error = "line " + std::to_string(number) + ": too long to cut into archive lines";
        return false;
      }
      lines.push_back({number, line.substr(0, cut)});
      line.erase(0, cut);
    }
    lines.push_back({number, line});
    start = end;
  }
  return true;
}

}  // namespace

std::string DescrambleArchiveLine(const std::string& stored) {
  std::string text = shifted(stored, kDescrambleShift);
  swap_leading_pairs(text);
  std::reverse(text.begin(), text.end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::optional<std::string> ScrambleArchiveLine(const std::string& line) {
  if (!line.empty() && line.back() == ' ') return std::nullopt;
  if (line.find('\0') != std::string::npos) return std::nullopt;
  // A line whose stored form would begin with white space or "@#" (or be empty) gets one or two
  // blanks at its end: they lead the stored form and the reader drops them again.
  for (const char* pad : {"", " ", "  "}) {
    std::string stored = scrambled(line + pad);
    if (storable(stored)) return stored;
  }
  return std::nullopt;
}

bool PackArchiveEntry(const std::string& name, const std::string& content, ArchiveText text,
                      std::string& archive, std::string& error) {
  std::optional<std::string> stored_name = ScrambleArchiveLine(name);
  if (name.empty() || name.size() > kArchiveNameMax || !stored_name ||
      name.find_first_of(" \t\r\n") != std::string::npos) {
    error = "the entry name \"" + name + "\" cannot be stored (1 to 15 characters, no blanks)";
    return false;
  }
  std::vector<SourceLine> lines;
  if (text == ArchiveText::kPlain) {
    lines = plain_lines(text_of(content));
  } else if (!coded_lines(text_of(content), lines, error)) {
    return false;
  }
  std::string entry = kHeader + *stored_name + "\r\n";
  for (const SourceLine& line : lines) {
    std::optional<std::string> stored = ScrambleArchiveLine(line.text);
    std::string where = "line " + std::to_string(line.number) + ": ";
    if (!stored) {
      error = where + unstorable_reason(line.text);
      return false;
    }
    if (stored->size() > kArchiveLineMax) {
      error = where + "longer than " + std::to_string(kArchiveLineMax) + " characters";
      return false;
    }
    entry += *stored + "\r\n";
  }
  archive += entry;
  return true;
}

bool ArchiveReader::read_stored(std::string& stored) {
  for (;;) {
    stored.clear();
    int c;
    // White space at the start is skipped; past the longest line the format allows (and its CR) the rest
    // of the line is read and dropped, so no line can grow without end.
    while ((c = std::fgetc(file_)) != EOF && c != '\n') {
      if (stored.empty() && is_white(static_cast<unsigned char>(c))) continue;
      if (stored.size() <= kArchiveLineMax) stored.push_back(static_cast<char>(c));
    }
    if (c == EOF && stored.empty()) return false;
    if (!stored.empty() && stored.back() == '\r') stored.pop_back();
    if (stored.size() > kArchiveLineMax) stored.resize(kArchiveLineMax);
    if (!stored.empty()) return true;
  }
}

bool ArchiveReader::find(const std::string& name) {
  in_entry_ = false;
  std::string stored;
  while (read_stored(stored)) {
    if (!begins_with_header(stored)) continue;
    std::string entry = DescrambleArchiveLine(stored.substr(2));
    if (!entry.empty() && same_name(entry, name)) {
      in_entry_ = true;
      return true;
    }
  }
  return false;
}

bool ArchiveReader::next_line(std::string& line) {
  std::string stored;
  if (!in_entry_ || !read_stored(stored) || begins_with_header(stored)) {
    in_entry_ = false;
    return false;
  }
  line = DescrambleArchiveLine(stored);
  return true;
}
