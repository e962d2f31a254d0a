#include "door/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace door {

namespace {

// The directory a path is made in: everything up to its last '/', "." for a bare name.
std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_not_of('/');
  slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool directory_owner(const std::string& path, struct stat& owner) {
  return ::geteuid() == 0 && ::stat(parent_of(path).c_str(), &owner) == 0;
}

}  // namespace

void give_to_directory_owner(int fd, const std::string& path) {
  struct stat owner;
  if (directory_owner(path, owner)) (void)!::fchown(fd, owner.st_uid, owner.st_gid);
}

void give_path_to_directory_owner(const std::string& path) {
  struct stat owner;
  if (directory_owner(path, owner)) (void)!::lchown(path.c_str(), owner.st_uid, owner.st_gid);
}

bool make_directory(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) {
    give_path_to_directory_owner(path);
    return true;
  }
  return errno == EEXIST;
}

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
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = -1;
  // A file not there yet is made with O_EXCL, so that only the open that made it gives it away.
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) == 0 && looked != 0) {
    fd = ::open(path.c_str(), flags | O_EXCL, static_cast<mode_t>(mode));
    if (fd >= 0) give_to_directory_owner(fd, path);
    else if (errno != EEXIST) return -1;
  }
  if (fd < 0) fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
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

bool read_regular_file(const std::string& path, int flags, std::string& content, size_t most) {
  content.clear();
  int fd = open_regular_file(path, flags);
  if (fd < 0) return false;
  bool whole = true;
  char buffer[8192];
  while (content.size() <= most) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = n == 0;
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!whole) content.clear();
  return whole;
}

}  // namespace door
