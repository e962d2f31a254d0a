#include "sdk/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "door/regular_file.h"
#include "sdk/core/module.h"

namespace {

// The file a path names: a symbolic link's target, so that the link stays a link.
std::string target_of(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The mode a newly created file gets: 0666 less the umask.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The old file's permissions (and owner, where this process may give it) pass to the new one; a link
// that is being replaced passes nothing of the file it names.
bool take_permissions(int fd, const std::string& target) {
  struct stat old;
  if (::lstat(target.c_str(), &old) != 0 || S_ISLNK(old.st_mode)) {
    door::give_to_directory_owner(fd, target);
    return ::fchmod(fd, new_file_mode()) == 0;
  }
  (void)!::fchown(fd, old.st_uid, old.st_gid);
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// The rename itself reaches the disk with its directory.
void flush_directory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

WholeFileWrite write_whole_file(const std::string& path, const std::string& bytes, LinkAtPath link) {
  std::string target = link == LinkAtPath::kFollowed ? target_of(path) : path;
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    errno = EINVAL;  // something other than a file stands there: it is not replaced
    return WholeFileWrite::kNotOpened;
  }
  std::string temporary = target + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return WholeFileWrite::kNotOpened;
  temporary = name.data();
  if (igm().seams.opened_for_writing) igm().seams.opened_for_writing(fd, target);

  bool written = write_all(fd, bytes) && ::fsync(fd) == 0 && take_permissions(fd, target);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    errno = error;
    return WholeFileWrite::kNotWritten;
  }
  flush_directory(directory_of(target));
  return WholeFileWrite::kDone;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  // A FIFO put where a file belongs must not hang the reader.
  return door::read_regular_file(path, O_RDONLY, content);
}
