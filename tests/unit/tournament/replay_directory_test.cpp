// The REPLAYS directory on disk: a recording never written through a link, the directory no more open
// than the module's, and what does not belong at a recording's name found for the sysop.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tournament/events/replay_directory.h"
#include "tournament/events/replay_file.h"
#include "tournament_fixture.h"

using namespace tournament_test;
namespace fs = std::filesystem;

namespace {

constexpr int16_t kCaller = 2;

class ReplayDirectory : public TournamentFiles {
 protected:
  std::string replays() const { return module_dir + "REPLAYS/"; }
  // The caller's game kept as the only entry of the joust's table.
  void keep_a_game() {
    // The table before is empty and the one after holds the caller, which makes this a new entry
    // whose game is to be kept. The score of 50 reaches the recording from this entry, as the
    // record below sets none.
    EventTable after;
    after.entry[0] = {50, kCaller};
    GameRecord game{.table = EVENT_JOUST, .seed = 7, .keys = {{0, 0, ' '}}, .frames = 1};
    KeepReplays(EVENT_JOUST, EventTable{}, after, kCaller, game, 1);
  }
};

TEST_F(ReplayDirectory, ALinkAtARecordingsPathIsReplacedNeverWrittenThrough) {
  add_knights(5);
  const std::string players = read_bytes(host_dir + "PLAYER.DAT");
  fs::create_directories(replays());
  // A writer that simply opened this path would follow the link and overwrite the players' file.
  fs::create_symlink(host_dir + "PLAYER.DAT", ReplayPath(EVENT_JOUST, kCaller));
  keep_a_game();
  EXPECT_EQ(read_bytes(host_dir + "PLAYER.DAT"), players) << "LORD's players written over";
  // symlink_status looks at the path itself; plain status would follow a link left in place and
  // report PLAYER.DAT as a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ReplayPath(EVENT_JOUST, kCaller))));
  KeptReplay kept;
  EXPECT_EQ(DecodeReplay(read_bytes(ReplayPath(EVENT_JOUST, kCaller)), kept), ReplayState::kGood);
  EXPECT_EQ(kept.score, 50);
}

TEST_F(ReplayDirectory, IsMadeNoMoreOpenThanTheModuleDirectory) {
  // The umask belongs to the whole process, so it is fixed here for a known result and put back at
  // the end.
  const mode_t mask = ::umask(022);
  for (mode_t module_mode : {mode_t{0750}, mode_t{0700}, mode_t{0775}}) {
    // Removed each time, so that every pass tests the mode given when the directory is made.
    fs::remove_all(replays());
    ASSERT_EQ(::chmod(module_dir.c_str(), module_mode), 0);
    keep_a_game();
    struct stat made {};
    ASSERT_EQ(::stat(replays().c_str(), &made), 0);
    // 0750 and 0700 are taken over as they are; 0775 becomes 0755, without the group's write bit.
    EXPECT_EQ(made.st_mode & 0777, module_mode & 0755) << std::oct << module_mode;
  }
  ::chmod(module_dir.c_str(), 0755);
  ::umask(mask);
}

TEST_F(ReplayDirectory, WhatIsNoRecordingIsFoundAndOldTemporariesGo) {
  // This also makes REPLAYS itself, as the parent of 2-2.QRP.
  fs::create_directories(replays() + "2-2.QRP");
  fs::create_symlink(host_dir + "PLAYER.DAT", replays() + "1-1.QRP");
  ASSERT_EQ(::mkfifo((replays() + "3-3.QRP").c_str(), 0644), 0);
  for (const char* name : {"4-4.QRP.Ab12Cd", "5-5.QRP.Zz99Yy", "6-6.QRP", "README.TXT"})
    write_bytes(replays() + name, "x");
  // Twice the age limit makes 4-4's temporary old, while 5-5's keeps the time it was just written.
  struct timeval long_ago[2] = {{::time(nullptr) - 2 * kOldTemporarySeconds, 0}, {::time(nullptr) - 2 * kOldTemporarySeconds, 0}};
  ASSERT_EQ(::utimes((replays() + "4-4.QRP.Ab12Cd").c_str(), long_ago), 0);

  std::vector<ReplayDirectoryFault> faults = ReplayDirectoryFaults(module_dir);
  ASSERT_EQ(faults.size(), 5u);
  // In order of name. 6-6.QRP and README.TXT are not reported, although the first holds only an
  // "x": the contents are not judged here.
  const char* const names[] = {"1-1.QRP", "2-2.QRP", "3-3.QRP", "4-4.QRP.Ab12Cd", "5-5.QRP.Zz99Yy"};
  const char* const kinds[] = {"a symbolic link", "a directory", "a FIFO", "a temporary", "a temporary"};
  for (size_t i = 0; i < faults.size(); ++i) {
    EXPECT_EQ(faults[i].name, names[i]);
    // rfind from position 0 matches only at the start, so the description may go on after the
    // kind.
    EXPECT_EQ(faults[i].what.rfind(kinds[i], 0), 0u) << faults[i].what;
    EXPECT_EQ(faults[i].left_by_killed_write, i >= 3) << names[i];
  }
  EXPECT_GE(faults[3].age_seconds, 2 * kOldTemporarySeconds - 5);

  EXPECT_EQ(RemoveOldReplayTemporaries(module_dir), 1);
  EXPECT_FALSE(fs::exists(replays() + "4-4.QRP.Ab12Cd"));
  EXPECT_TRUE(fs::exists(replays() + "5-5.QRP.Zz99Yy")) << "a write that may still be going on";
  // Asks about the link itself, so the answer does not depend on whether its target exists.
  EXPECT_TRUE(fs::exists(fs::symlink_status(replays() + "1-1.QRP"))) << "only temporaries are removed";
}

}  // namespace
