// The line scrambling of the .ART archives, shared by the reader and the archive writer.
#pragma once

#include <string>

// Stored form of one line of an archive (the writer's side).
std::string ScrambleArchiveLine(const std::string& line);
// Plain form of a stored line (the reader's side).
std::string DescrambleArchiveLine(const std::string& stored);
