/*
 * Builds paths by plain joining, relying on the trailing '/' of directories.
 */
#include "sdk/core/paths.h"

#include <unistd.h>

std::string with_separator(std::string directory) {
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory;
}

std::string current_directory() {
  char cwd[4096];
  // getcwd also fails when the path does not fit cwd.
  return getcwd(cwd, sizeof cwd) ? with_separator(cwd) : std::string();
}

std::string absolute_from(const std::string& base, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return base + path;
}
