// qarncode: the host game's side of the host form's hand-over check.
//
//   qarncode MODULE_DIR TEXT        prints the code for TEXT under MODULE_DIR/HANDOVER.KEY
//   qarncode --new-key MODULE_DIR   makes a new random key file (mode 0600); an existing one is kept
//
// The key never appears on the screen or in a log; only codes do.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/regular_file.h"
#include "sdk/visit/security.h"

namespace {

constexpr int kKeyBytes = 32;

void Usage() {
  std::fprintf(stderr,
               "usage: qarncode MODULE_DIR TEXT        print the hand-over code for TEXT\n"
               "       qarncode --new-key MODULE_DIR   make a new key file %s\n",
               kHandOverKeyFile);
}

std::string KeyPath(const std::string& directory) {
  std::string path = directory.empty() ? std::string("./") : directory;
  if (path.back() != '/') path += '/';
  return path + kHandOverKeyFile;
}

// 32 random bytes written as 64 hex digits and a line end, readable by the owner only.
int NewKey(const std::string& path) {
  if (sodium_init() < 0) {
    std::fprintf(stderr, "qarncode: no random bytes to be had\n");
    return 1;
  }
  unsigned char raw[kKeyBytes];
  randombytes_buf(raw, sizeof raw);
  char text[kKeyBytes * 2 + 2];
  sodium_bin2hex(text, kKeyBytes * 2 + 1, raw, sizeof raw);
  text[kKeyBytes * 2] = '\n';
  text[kKeyBytes * 2 + 1] = '\0';
  sodium_memzero(raw, sizeof raw);

  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "qarncode: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    sodium_memzero(text, sizeof text);
    return 1;
  }
  // Made by root, the key still belongs to the BBS's account that owns the module directory.
  door::give_to_directory_owner(fd, path);
  size_t length = std::strlen(text);
  bool written = write(fd, text, length) == static_cast<ssize_t>(length);
  sodium_memzero(text, sizeof text);
  if (close(fd) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "qarncode: cannot write %s\n", path.c_str());
    unlink(path.c_str());
    return 1;
  }
  std::printf("new key file %s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--new-key") == 0) return NewKey(KeyPath(argv[2]));
  if (argc != 3 || argv[1][0] == '-') {
    Usage();
    return 1;
  }
  std::string code = MakeHandOverCode(KeyPath(argv[1]), argv[2]);
  if (code.empty()) {
    std::fprintf(stderr, "qarncode: no usable key in %s (at least 16 characters)\n", KeyPath(argv[1]).c_str());
    return 1;
  }
  std::printf("%s\n", code.c_str());
  return 0;
}
