// The reference of the VERIFY figure for bench/run: every kept game of a world's tables played again
// unseen as `qarnair VERIFY` played them before unseen frames went unplanned, each frame planned as for a
// caller (the cheapest way to send it chosen, its bytes made and thrown away). Not a test.
//
//   verify_planned MODULE_DIRECTORY
//
// Prints one line: entries=N matching=M (entries with a replay that gives its score).
#include <cstdio>
#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "sdk/core/module.h"
#include "tournament/events/replay_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODULE_DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string directory = argv[1];
  if (directory.empty() || directory.back() != '/') directory += '/';
  igm().doorpath = directory;
  door::kit().unseen_frames_planned = true;
  int entries = 0, matching = 0;
  if (!CheckReplays([&](const ReplayCheck& check) {
        ++entries;
        if (check.matches()) ++matching;
      })) {
    std::fprintf(stderr, "verify_planned: %sQARNINFO.DAT could not be read\n", directory.c_str());
    return 1;
  }
  std::printf("entries=%d matching=%d\n", entries, matching);
  return 0;
}
