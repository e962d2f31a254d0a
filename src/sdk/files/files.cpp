// Shared file access: the DOS sharing modes every node asks for at each open, kept as open-file-
// description locks (a shared lock for deny write, an exclusive lock for deny read and write). A node
// that finds the file held waits in the lock's queue, so the nodes that wait are served in turn.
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
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"

namespace {

// Failures other than a held file (myopen tries them again): at most 81 attempts, with a pause of
// 50 ms before every tenth.
constexpr int kMaxRetries = 80;
constexpr int kPauseEvery = 10;
constexpr int kPauseMs = 50;

// What one open asks of the system.
struct OpenRequest {
  int flags;                  // open(2) flags
  short lock_type;            // F_RDLCK, F_WRLCK, or F_UNLCK for deny none
  bool truncate_when_locked;  // "w" modes empty the file only once no other node holds it
};

// How an open's wait for a held file went.
struct Wait {
  bool notice = false;       // the collision notice is shown (gopen's)
  const char* shown_path = "";
  int collisions = 0;        // times the file was found held
  int64_t waited_ms = 0;     // in line behind other nodes
  bool noticed = false;
};

struct OpenOutcome {
  int fd = -1;
  int error = 0;
};

// A conflicting lock, or a file this process may not open the way it asks.
bool access_denied(int error) { return error == EACCES || error == EAGAIN; }

// Takes the lock, waiting behind the nodes that hold the file: first as long as the retries of an open
// used to last, then, after the collision notice, up to the deadline. A lock refused after a wait has
// waited the whole time asked (take_share_lock's promise), so the wait is counted without a clock.
int take_turn(int fd, short lock_type, Wait& wait) {
  if (lock_type == F_UNLCK) return 0;
  int error = igm().seams.share_lock(fd, lock_type, 0);
  while (access_denied(error)) {
    ++wait.collisions;
    if (wait.waited_ms >= kSharedFileDeadlineMs) break;
    if (wait.notice && !wait.noticed && wait.waited_ms >= kCollisionNoticeMs) {
      wait.noticed = true;
      od_printf("\r\n`BRIGHT RED`OPEN COLLISION - File: %s Count: %d\n\r", wait.shown_path, wait.collisions);
    }
    int64_t until = wait.waited_ms < kCollisionNoticeMs ? kCollisionNoticeMs : kSharedFileDeadlineMs;
    error = igm().seams.share_lock(fd, lock_type, until - wait.waited_ms);
    if (access_denied(error)) wait.waited_ms = until;
  }
  return error;
}

// One attempt: open, then lock; the file is only emptied once the lock is held.
int open_locked(const std::string& path, const OpenRequest& request, Wait& wait) {
  int fd = door::open_regular_file(path, request.flags);
  if (fd < 0) return -1;
  int error = take_turn(fd, request.lock_type, wait);
  if (error == 0 && request.truncate_when_locked && ::ftruncate(fd, 0) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  if ((request.flags & O_ACCMODE) != O_RDONLY && igm().seams.opened_for_writing) igm().seams.opened_for_writing(fd, path);
  return fd;
}

// Counts one more failed attempt: true when another attempt follows (after a pause before every
// tenth), false once the 81 attempts are used up.
bool retry_after_failure(int& failures) {
  if (++failures > kMaxRetries) return false;
  if (failures % kPauseEvery == 0) od_sleep(kPauseMs);
  return true;
}

OpenOutcome open_waiting(const std::string& path, const OpenRequest& request, bool retry_other_errors,
                         Wait& wait) {
  OpenOutcome outcome;
  for (int failures = 0;;) {
    outcome.fd = open_locked(path, request, wait);
    if (outcome.fd >= 0) return outcome;
    outcome.error = errno;
    // A file still held at the deadline: the caller is told, and the log says how long it waited.
    if (access_denied(outcome.error) && wait.waited_ms >= kSharedFileDeadlineMs) {
      log_line("Gave up on %s after waiting %lld s: another node held it all that time", path.c_str(),
               static_cast<long long>(wait.waited_ms / 1000));
      return outcome;
    }
    if (!retry_other_errors || !retry_after_failure(failures)) return outcome;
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

int take_share_lock(int fd, short lock_type, int64_t wait_ms) { return door::lock_file(fd, lock_type, wait_ms); }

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
  Wait wait{true, path.c_str()};
  OpenOutcome outcome = open_waiting(host_file(path), request, false, wait);
  if (outcome.fd < 0 && access_denied(outcome.error)) {
    const char* reason = outcome.error == EACCES ? std::strerror(EACCES) : "another node held it";
    od_printf("\r\n`BRIGHT RED`GOPEN: ACCESS DENIED - %s: %s\n\r", path.c_str(), reason);
    if (outcome.error == EACCES) log_line("ERROR Opening: %s (%s)", path.c_str(), reason);
  }
  errno = outcome.error;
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
  Wait wait{false, path.c_str()};
  OpenOutcome outcome{-1, EINVAL};
  if (parse_stream_mode(used, myopen_lock(share_flag), request, stream_mode)) {
    outcome = open_waiting(host_file(path), request, true, wait);
    stream = stream_on(outcome.fd, stream_mode.c_str());
    if (!stream && outcome.fd >= 0) outcome.error = errno;
  }
  if (!stream) {
    const char* reason = outcome.error == EAGAIN ? "another node held it" : std::strerror(outcome.error);
    od_printf("\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED - %s: %s\n\r", path.c_str(), reason);
    errno = outcome.error;
  }
  return SharedFile(stream);
}
