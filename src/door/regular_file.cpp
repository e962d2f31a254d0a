#include "door/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace door {

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int open_regular_file(const std::string& path, int flags, unsigned mode) {
  // Something other than a regular file is refused before it is opened: opening some devices acts.
  struct stat info;
  bool links_followed = (flags & O_NOFOLLOW) == 0;
  int looked = links_followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (!links_followed && looked == 0 && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (looked == 0 && !S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  // The path may have been replaced between the look and the open.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

std::FILE* read_regular_file(const std::string& path) {
  int fd = open_regular_file(path, O_RDONLY);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace door
