// Shared file access between nodes: every data file is opened, used and closed within one operation,
// under a lock that stands for the DOS sharing mode; an open that finds another node holding the file
// waits its turn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct stat;

// Open flags for gopen.
// G_EXISTING: the file must exist already; it is not created (LORD's own files are LORD's to make, and
// another node's file may have gone meanwhile).
// G_NODE_FILE: a node's file (presence, chat and action files), which anybody on the system may make:
// a symbolic link standing in its place is not followed, and the open fails as for a missing file.
enum : int { G_BINARY = 0x0, G_TEXT = 0x1, G_APPEND = 0x2, G_EXISTING = 0x4, G_NODE_FILE = 0x8 };
// Sharing requests.
enum : int { SH_DENYNONE = 0x40, SH_DENYWR = 0x20, SH_DENYRD_WR = 0x10, SH_SHARED_READ = 1 };

// An open shared file. The lock it holds ends with it, on every path: a file left open would keep
// every other node out.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using SharedFile = std::unique_ptr<FILE, FileCloser>;
// Closes now; false when what was written did not reach the file (a full disk, an I/O error).
bool close_file(SharedFile& file);
// Whether path still names the file open on fd (another node may have renamed or removed it meanwhile);
// opened, when given, gets what fd has open.
bool path_names_open_file(const std::string& path, int fd, struct stat* opened = nullptr);

// How long an open waits its turn for a file other nodes hold before it gives up. A node holds a file
// for one read and write, well under a millisecond, but a node that loses the processor meanwhile holds
// it for as long as the scheduler keeps it waiting, and on a busy machine dozens of nodes may queue for
// one file (a burst of games ending, the first callers of a new day). At eight busy processes per core,
// sixty-four nodes making 500 updates each of the score file waited at most 3.5 s for one of them, and
// thirty-two in the slower sanitizer build up to 9 s; work an open gives up on is lost (a score, an
// action, a record save), so the wait is many times that.
constexpr int64_t kSharedFileDeadlineMs = 60'000;
// A wait that lasts as long as the retries of an open used to (eight pauses of 50 ms) shows the
// collision notice: the caller sees why a moment passes.
constexpr int64_t kCollisionNoticeMs = 400;

// Opens path with a sharing request (0x40 read/deny none, 1 read/deny write, 0x10 update/exclusive),
// creating a missing file. A file another node holds is waited for in turn, with the collision notice
// after kCollisionNoticeMs; once kSharedFileDeadlineMs have passed the caller sees the access-denied
// notice and the log says which file and how long, and there is no stream. Both opens take only a
// regular file and never wait in the open: anything else fails like a missing file.
SharedFile gopen(const std::string& path, int open_flags, int share);
// Opens a stream with a mode string and a sharing flag (0x20 deny write, 0x10 deny read and write);
// "r+b"/"r+t" on a missing file become "w+b"/"w+t". Waits for a held file as gopen does (without the
// collision notice), and tries other failures again for as long as an open used to.
SharedFile myopen(const std::string& path, const char* mode, int share_flag);

// The path of an existing file found without regard to the case of its name (host files come from
// DOS); the path as given when there is none.
std::string host_file(const std::string& path);
// Whether a regular file stands under the name (found without regard to case). A FIFO, a device or a
// directory in a data file's place counts as missing: the opens below refuse them too.
bool file_exists(const std::string& path);
// Deletes a file found without regard to the case of its name; false when there was none.
bool remove_host_file(const std::string& path);

// Takes the lock that stands for a sharing mode on an open descriptor: F_RDLCK for deny write (other
// readers welcome), F_WRLCK for deny read and write. While another node holds a conflicting lock it
// waits in line for up to wait_ms (0: not at all). Returns 0, or the errno (EAGAIN or EACCES: another
// node still holds the file after the whole wait, the DOS "access denied").
int take_share_lock(int fd, short lock_type, int64_t wait_ms);
// The lock every open takes is igm().seams.share_lock; tests point it elsewhere to stage collisions.
