// Shared file access: the DOS sharing modes every node asks for at each open, kept as open-file-
// description locks (a shared lock for deny write, an exclusive lock for deny read and write), taken
// without waiting and retried for a short while when another node holds the file.
#include "sdk/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/module.h"

namespace {

constexpr int kMaxRetries = 80;       // at most 81 attempts in all
constexpr int kPauseEvery = 10;       // a pause before every tenth retry
constexpr int kPauseMs = 50;
constexpr int kCollisionNotice = 40;  // more failures than this tell the sysop collisions are frequent

// What one open asks of the system.
struct OpenRequest {
  int flags;                  // open(2) flags
  short lock_type;            // F_RDLCK, F_WRLCK, or F_UNLCK for deny none
  bool truncate_when_locked;  // "w" modes empty the file only once no other node holds it
};

struct OpenOutcome {
  int fd = -1;
  int failures = 0;
  int error = 0;
};

// One attempt: open, then lock; the file is only emptied once the lock is held.
int open_locked(const std::string& path, const OpenRequest& request) {
  int fd = door::open_regular_file(path, request.flags);
  if (fd < 0) return -1;
  int error = request.lock_type == F_UNLCK ? 0 : igm().share_lock(fd, request.lock_type);
  if (error == 0 && request.truncate_when_locked && ::ftruncate(fd, 0) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  if ((request.flags & O_ACCMODE) != O_RDONLY && igm().opened_for_writing) igm().opened_for_writing(fd, path);
  return fd;
}

// A conflicting lock, or a file this process may not open the way it asks.
bool access_denied(int error) { return error == EACCES || error == EAGAIN; }

OpenOutcome open_with_retries(const std::string& path, const OpenRequest& request, bool retry_every_error) {
  OpenOutcome outcome;
  for (;;) {
    outcome.fd = open_locked(path, request);
    if (outcome.fd >= 0) return outcome;
    outcome.error = errno;
    if (!retry_every_error && !access_denied(outcome.error)) return outcome;
    if (!retry_after_collision(outcome.failures)) return outcome;
  }
}

struct GopenShare {
  int share;
  int access;
  short lock_type;
  const char* stream_mode;
};

constexpr GopenShare kGopenShares[] = {
    {SH_DENYNONE, O_RDONLY, F_UNLCK, "rb"},
    {SH_SHARED_READ, O_RDONLY, F_RDLCK, "rb"},
    {SH_DENYRD_WR, O_RDWR, F_WRLCK, "r+b"},
};

const GopenShare* find_gopen_share(int share) {
  for (const GopenShare& entry : kGopenShares)
    if (entry.share == share) return &entry;
  return nullptr;
}

short myopen_lock(int share_flag) {
  if (share_flag == SH_DENYRD_WR) return F_WRLCK;
  if (share_flag == SH_DENYWR) return F_RDLCK;
  return F_UNLCK;
}

// The open(2) request and the stream mode that a stream mode string stands for ("rt", "w", "a+t", ...).
bool parse_stream_mode(const std::string& mode, short lock_type, OpenRequest& request, std::string& stream_mode) {
  if (mode.empty() || std::strchr("rwa", mode[0]) == nullptr) return false;
  bool update = mode.find('+') != std::string::npos;
  char kind = mode[0];
  int access = update ? O_RDWR : kind == 'r' ? O_RDONLY : O_WRONLY;
  // A lock needs the access it stands for: reading for a shared lock, writing for an exclusive one.
  if ((lock_type == F_RDLCK && access == O_WRONLY) || (lock_type == F_WRLCK && access == O_RDONLY)) access = O_RDWR;
  request.flags = access | (kind == 'r' ? 0 : O_CREAT) | (kind == 'a' ? O_APPEND : 0);
  request.lock_type = lock_type;
  request.truncate_when_locked = kind == 'w';
  stream_mode = std::string(1, kind) + (update ? "+" : "");
  return true;
}

FILE* stream_on(int fd, const char* stream_mode) {
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, stream_mode);
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace

bool retry_after_collision(int& failures) {
  if (++failures > kMaxRetries) return false;
  if (failures % kPauseEvery == 0) od_sleep(kPauseMs);
  return true;
}

int take_share_lock(int fd, short lock_type) {
  struct flock lock = {};
  lock.l_type = lock_type;
  lock.l_whence = SEEK_SET;  // the whole file, however long it grows
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

std::string host_file(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return path;
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return path;
  std::string found;  // the first in byte order, when several names differ only in case
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0 && (found.empty() || found > entry->d_name))
      found = entry->d_name;
  }
  ::closedir(dir);
  return found.empty() ? path : directory + found;
}

bool file_exists(const std::string& path) { return door::is_regular_file(host_file(path)); }

bool remove_host_file(const std::string& path) {
  // Whatever stands under a node file's name goes, a FIFO too; a directory is nobody's node file.
  std::string found = host_file(path);
  struct stat info;
  return ::lstat(found.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && std::remove(found.c_str()) == 0;
}

bool path_names_open_file(const std::string& path, int fd, struct stat* opened) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  if (opened) *opened = held;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool close_file(SharedFile& file) {
  if (!file) return false;
  bool written = !std::ferror(file.get());
  return std::fclose(file.release()) == 0 && written;
}

SharedFile gopen(const std::string& path, int open_flags, int share) {
  const GopenShare* mode = find_gopen_share(share);
  if (!mode) {
    errno = EINVAL;
    return nullptr;
  }
  int flags = mode->access | ((open_flags & G_EXISTING) ? 0 : O_CREAT) | ((open_flags & G_APPEND) ? O_APPEND : 0) |
              ((open_flags & G_NODE_FILE) ? O_NOFOLLOW : 0);
  OpenRequest request{flags, mode->lock_type, false};
  OpenOutcome outcome = open_with_retries(host_file(path), request, false);
  if (outcome.failures > kCollisionNotice && outcome.failures <= kMaxRetries)
    od_printf("\r\n`BRIGHT RED`OPEN COLLISION - File: %s Count: %d\n\r", path.c_str(), outcome.failures);
  if (outcome.fd < 0 && access_denied(outcome.error)) od_printf("\r\n`BRIGHT RED`GOPEN: ACCESS DENIED\n\r");
  return SharedFile(stream_on(outcome.fd, mode->stream_mode));
}

SharedFile myopen(const std::string& path, const char* mode, int share_flag) {
  std::string used = mode;
  // An update of a missing file creates it.
  if (!file_exists(path) && ::strncasecmp(mode, "r+", 2) == 0) {
    if (used == "r+b") used = "w+b";
    if (used == "r+t") used = "w+t";
  }
  OpenRequest request{};
  std::string stream_mode;
  FILE* stream = nullptr;
  if (parse_stream_mode(used, myopen_lock(share_flag), request, stream_mode))
    stream = stream_on(open_with_retries(host_file(path), request, true).fd, stream_mode.c_str());
  if (!stream) od_printf("\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED\n\r");
  return SharedFile(stream);
}
