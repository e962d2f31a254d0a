// qarnpack: writes a screen archive (.ART) from screen files.
//
//   qarnpack OUT.ART SCREEN.ANS [SCREEN.ASC ...]
//
// Each file becomes the entry named by its base name in upper case (QARNMAIN.ANS -> QARNMAIN). A .ASC
// file is plain text: its lines become the archive's lines and the door prints a line end after each.
// Any other file (.ANS, .RIP) keeps its line ends inside its lines and is shown byte for byte. The
// archive is written whole or not at all: a line the format cannot hold stops the tool with a message.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "sdk/screens/archive.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool read_file(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target and renames, so a reader never sees half an archive.
bool write_file(const fs::path& path, const std::string& content) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(content.data(), static_cast<std::streamsize>(content.size())) || !out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "qarnpack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qarnpack OUT.ART SCREEN.ANS [SCREEN.ASC ...]\n");
    return 1;
  }
  std::string archive;
  std::set<std::string> names;
  for (int i = 2; i < argc; ++i) {
    fs::path screen(argv[i]);
    std::string name = upper(screen.stem().string());
    if (!names.insert(name).second) return fail(screen.string() + ": a second screen named " + name);
    std::string content;
    if (!read_file(screen, content)) return fail(screen.string() + ": cannot be read");
    ArchiveText text = upper(screen.extension().string()) == ".ASC" ? ArchiveText::kPlain : ArchiveText::kCoded;
    std::string error;
    if (!PackArchiveEntry(name, content, text, archive, error)) return fail(screen.string() + ": " + error);
  }
  if (!write_file(argv[1], archive)) return fail(std::string(argv[1]) + ": cannot be written");
  return 0;
}
