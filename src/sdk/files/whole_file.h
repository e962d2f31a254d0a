// Files only this node writes, and writes whole: LORD's hand-over file INFO.<node>, the setup screen's
// KELMORA.CFG, LORD's 3RDPARTY.DAT. The new text goes to a temporary file in the same directory, is
// flushed to the disk, takes the old file's permissions and is renamed over the old file, so a write that
// fails (a full disk, an I/O error) leaves the old file whole: never an emptied or half-written one.
// Files other nodes hold open and lock (PLAYER.DAT, PLAYERS.INV, score and node files) are not written
// this way: they are written in place under their lock (sdk/files.h).
#pragma once

#include <string>

enum class WholeFileWrite {
  kDone,
  kNotOpened,   // no temporary file could be made beside the file (errno says why)
  kNotWritten,  // the text did not reach the disk whole, or the rename failed (errno says why)
};

// What a symbolic link at the path means to a whole-file write.
enum class LinkAtPath {
  kFollowed,  // the file it names is replaced, and the link stays (the sysop's own links)
  kReplaced,  // the link itself is replaced by the file; nothing is written where it points
};

// Replaces the file at path with bytes. On failure the old file is as it was and no temporary file is
// left (the temporary beside it is named after it, with a dot and six more letters).
WholeFileWrite write_whole_file(const std::string& path, const std::string& bytes,
                                LinkAtPath link = LinkAtPath::kFollowed);

// The whole content of a regular file; false when there is none at path (a directory, a FIFO or a device
// counts as none) or it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);
