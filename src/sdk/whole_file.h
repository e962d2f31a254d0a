// Files this node reads and writes whole (KELMORA.CFG from the setup screen, LORD's 3RDPARTY.DAT): the new text goes
// to a temporary file beside the old one and is renamed over it, so a failed write leaves the old file as
// it was rather than an empty or cut one.
#pragma once

#include <string>

// The whole content of a regular file; false when there is none at path (a directory, a FIFO or a device
// counts as none) or it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);

// Replaces the file at path with content: written to a temporary file in the same directory, flushed to
// the disk, given the old file's permissions (a new file gets the usual ones) and renamed over the old.
// A path that is a symbolic link keeps its link: the file it names is replaced. False, with the old file
// untouched and no temporary file left, when any step fails.
bool WriteWholeFile(const std::string& path, const std::string& content);
