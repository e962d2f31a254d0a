// The REPLAYS directory as a place on disk: made no wider open than the module directory it sits in,
// and looked over for what does not belong at a recording's name (for qarncheck, VERIFY and MAINTAIN).
// What a recording holds is replay_file.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// REPLAYS/ in the module directory, made when missing with the module directory's permissions (less the
// umask): callers' games are never more open to others than the module's own files.
void MakeReplayDirectory();

// Something in REPLAYS/ that is no kept recording.
struct ReplayDirectoryFault {
  std::string name;          // the file's name in REPLAYS/
  std::string what;          // what it is, for the sysop
  bool left_by_killed_write; // a temporary of a write that never ended (harmless; MAINTAIN removes it)
  int64_t age_seconds = 0;   // since it was last changed
};

// What stands in module_dir's REPLAYS/ that is no recording: a symbolic link, directory, FIFO or device
// at a recording's name, and the temporaries of writes that were killed. In name order.
std::vector<ReplayDirectoryFault> ReplayDirectoryFaults(const std::string& module_dir);

// A write's temporary this old is left by a node that was killed: nobody finishes it any more.
inline constexpr int64_t kOldTemporarySeconds = 3600;
// Removes the temporaries of killed writes older than kOldTemporarySeconds from the module's REPLAYS/;
// how many went.
int RemoveOldReplayTemporaries(const std::string& module_dir);
