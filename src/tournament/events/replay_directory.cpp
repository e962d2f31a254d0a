/*
 * Makes the directory that recordings live in and looks through it for entries that do not belong.
 * The scan takes the names in sorted order, judges each by its name and by what lstat says of it,
 * and returns the faults. Removal runs the same scan and unlinks just the temporaries that are old
 * enough.
 */
#include "tournament/events/replay_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "sdk/core/module.h"

namespace {

constexpr const char* kDirectory = "REPLAYS/";
constexpr const char* kExtension = ".QRP";
constexpr size_t kTemporaryLetters = 6;  // what the whole-file write adds after the name and a dot

bool ends_with_extension(const std::string& name) {
  // A bare ".QRP" does not count: something must stand before the extension.
  return name.size() > 4 && name.compare(name.size() - 4, 4, kExtension) == 0;
}

// "<name>.QRP.XXXXXX": the temporary a whole-file write makes beside a recording.
bool is_temporary(const std::string& name) {
  if (name.size() <= kTemporaryLetters + 1) return false;
  // The size check above keeps this subtraction from wrapping. For "3-12.QRP.a1B2c3", 15
  // characters long, dot is 8 and the part before it is "3-12.QRP".
  size_t dot = name.size() - kTemporaryLetters - 1;
  if (name[dot] != '.' || !ends_with_extension(name.substr(0, dot))) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// What kind of thing other than a regular file stands at a path, "" for a regular file.
const char* kind_of(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  return "a special file";
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory.c_str());
  // A directory that cannot be opened gives no names, and so no faults.
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void MakeReplayDirectory() {
  struct stat module {};
  // Without the module directory's mode to copy, the owner alone gets access. A directory already
  // there keeps its own mode, as mkdir then fails.
  mode_t mode = ::stat(igm().doorpath.c_str(), &module) == 0 ? (module.st_mode & 0777) : 0700;
  ::mkdir((igm().doorpath + kDirectory).c_str(), mode);
}

std::vector<ReplayDirectoryFault> ReplayDirectoryFaults(const std::string& module_dir) {
  std::vector<ReplayDirectoryFault> faults;
  const std::string directory = module_dir + kDirectory;
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : names_in(directory)) {
    struct stat info {};
    // lstat describes a link itself, where stat would follow it and hide it. An entry gone since
    // the listing is skipped.
    if (::lstat((directory + name).c_str(), &info) != 0) continue;
    // A change time ahead of the clock counts as age 0.
    int64_t age = std::max<int64_t>(0, static_cast<int64_t>(now - info.st_mtime));
    if (is_temporary(name)) {
      faults.push_back({name, "a temporary file left by a write that was cut short (a node killed while it wrote)",
                        true, age});
    } else if (ends_with_extension(name) && *kind_of(info)) {
      faults.push_back({name, std::string(kind_of(info)) + " where a recording belongs (never written through)",
                        false, age});
    }
  }
  return faults;
}

int RemoveOldReplayTemporaries(const std::string& module_dir) {
  int removed = 0;
  for (const ReplayDirectoryFault& fault : ReplayDirectoryFaults(module_dir)) {
    // A younger temporary may belong to a write still running; at exactly 3600 seconds it goes.
    if (!fault.left_by_killed_write || fault.age_seconds < kOldTemporarySeconds) continue;
    if (::unlink((module_dir + kDirectory + fault.name).c_str()) == 0) ++removed;
  }
  return removed;
}
