// Files that come from outside (screens, archives, the configuration, hand-over and node files, the
// module's data files): opened only when they are regular files, and never by an open that waits. A
// FIFO would block the node in its open for ever, a device such as /dev/zero would feed it bytes without
// end, a directory holds no text; every caller treats such a path as a missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace door {

// open(2) with O_NONBLOCK, O_NOCTTY and O_CLOEXEC added; mode for a file the open creates. -1 with errno
// when it cannot, EINVAL when path names something other than a regular file. Symbolic links are
// followed, unless flags hold O_NOFOLLOW: then a link in the file's place fails the open (ELOOP).
int open_regular_file(const std::string& path, int flags, unsigned mode = 0666);
// A stream for reading ("rb") on a regular file; nullptr as open_regular_file fails.
std::FILE* read_regular_file(const std::string& path);
// The content of a regular file opened with flags (O_RDONLY, and O_NOFOLLOW where a link must not count),
// read until its end or until more than `most` bytes are held; false, and no content, when there is no
// regular file to open or a read fails.
bool read_regular_file(const std::string& path, int flags, std::string& content, size_t most = SIZE_MAX);
// Whether path names a regular file (symbolic links followed).
bool is_regular_file(const std::string& path);

// A file or directory the module makes belongs to the owner and group of the directory it is made in,
// so a door run as root by mistake leaves nothing the BBS's account cannot open. Only root can give a
// file away; for anyone else these do nothing. open_regular_file does it for every file it creates.
void give_to_directory_owner(int fd, const std::string& path);
void give_path_to_directory_owner(const std::string& path);
// mkdir(2), the new directory given to the owner of the one it is made in; true when it exists now.
bool make_directory(const std::string& path, unsigned mode = 0777);

// Locks the whole of fd's file for this open (F_RDLCK shared, F_WRLCK exclusive; other opens, in this
// process or another, are kept out as the type says), waiting on the kit's clock up to wait_ms while
// another open holds a conflicting lock: 0, EAGAIN when it was still held at the end of the whole
// wait, or the errno (Clock::lock_file).
int lock_file(int fd, short lock_type, int64_t wait_ms);

}  // namespace door
