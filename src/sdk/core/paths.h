// Directory names as the module keeps them: '/' separators and a trailing separator.
#pragma once

#include <string>

// directory with a trailing '/' (an empty one stays empty).
std::string with_separator(std::string directory);
// The current directory, with a trailing '/'; empty when it cannot be read.
std::string current_directory();
// path made absolute against base (a directory ending in '/'); an absolute path stays as it is.
std::string absolute_from(const std::string& base, const std::string& path);
