// Champions' replays for bench/run: how large each table's recording is, and a world whose tables are
// full of kept games for `qarnair VERIFY` to check. Not a test.
//
//   replay_world SCREEN_DIRECTORY [WORLD_DIRECTORY]
//
// Every table of every open event is played by event_output's scripted caller on a fast line and
// recorded. One line each: the run's name, then key=value pairs:
//   table        the table's record in QARNINFO.DAT
//   bytes        the recording's file as the module keeps it
//   keys, readings, frames   keys read, clock readings made, pauses made
//   score        the game's score
//   seed         the seed of the generator the game's own seed was drawn from: 1, or the first after it
//                whose game scored (one that scored nothing enters no table)
// Given a world made by mkdemo, every event's table is then filled with ten entries, accounts 0 to 9
// (the players the world lacks are added to its PLAYER.DAT), each with its table's recorded game kept as
// its replay and that game's score. The records no event writes stay empty.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door/door.h"
#include "event_bench.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_file.h"

namespace {

// Games the scripted caller plays of a table, from seeds 1, 2, ..., until one scores.
constexpr uint32_t kMaxSeeds = 10;

struct Recorded {
  BenchRun run;
  GameRecord game = {};
  int16_t score = 0;
};

// Accounts 0 to kTableEntries - 1 in LORD's player file: the missing ones copied from the first.
bool give_players(const std::string& lord) {
  od_control.info_path = lord;
  PlayerRecord first;
  if (GetListedPlayerInfo(first, 0) != 0) {
    std::fprintf(stderr, "replay_world: %sPLAYER.DAT holds no account 0\n", lord.c_str());
    return false;
  }
  for (int16_t account = 1; account < kTableEntries; ++account) {
    PlayerRecord record;
    if (GetListedPlayerInfo(record, account) == 0) continue;
    record = first;
    std::snprintf(record.name, sizeof record.name, "Champion %d", account);
    std::snprintf(record.plain_name, sizeof record.plain_name, "Champion %d", account);
    record.on_now = 0;
    record.account = account;
    if (!WritePlayerInfo(record, account, SOURCE_PLAYER)) {
      std::fprintf(stderr, "replay_world: account %d could not be written to %sPLAYER.DAT\n", account, lord.c_str());
      return false;
    }
  }
  return true;
}

// Every entry of a recorded table: the same game and score for accounts 0 to 9, through the module's
// own writers of the table and of its replays.
bool fill_table(const Recorded& recorded) {
  EventTable empty, full;
  for (int16_t account = 0; account < kTableEntries; ++account) full.entry[account] = {recorded.score, account};
  if (!WriteEventInfo(full, recorded.run.table)) {
    std::fprintf(stderr, "replay_world: %sQARNINFO.DAT could not be written\n", igm().doorpath.c_str());
    return false;
  }
  for (int16_t account = 0; account < kTableEntries; ++account)
    KeepReplays(recorded.run.table, empty, full, account, recorded.game, recorded.run.event->frame->rules);
  for (int16_t account = 0; account < kTableEntries; ++account) {
    KeptReplay kept;
    if (LoadReplay(*recorded.run.event, recorded.run.table, full.entry[account], kept) != ReplayState::kGood) {
      std::fprintf(stderr, "replay_world: %s was not kept\n", ReplayPath(recorded.run.table, account).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s SCREEN_DIRECTORY [WORLD_DIRECTORY]\n", argv[0]);
    return 2;
  }
  std::vector<Recorded> tables;
  for (const BenchRun& run : BenchRuns(TournamentEvents())) {
    // A game that scored nothing enters no table: the scripted caller plays again, from the next seed.
    Recorded recorded{.run = run};
    uint32_t seed = 1;
    for (; seed <= kMaxSeeds; ++seed) {
      recorded.score = RecordRun(run, argv[1], seed, recorded.game).score;
      if (recorded.score > 0) break;
    }
    if (recorded.score <= 0) {
      std::fprintf(stderr, "replay_world: %s scored nothing in %u games\n", run.name.c_str(), kMaxSeeds);
      return 1;
    }
    KeptReplay kept{.account = 0, .score = recorded.score, .rules = run.event->frame->rules, .game = recorded.game};
    std::printf("%s table=%d bytes=%zu keys=%zu readings=%zu frames=%u score=%d seed=%u\n", run.name.c_str(),
                run.table, EncodeReplay(kept).size(), recorded.game.keys.size(), recorded.game.clock.size(),
                recorded.game.frames, recorded.score, seed);
    tables.push_back(std::move(recorded));
  }
  if (argc < 3) return 0;
  std::string world = argv[2];
  igm() = Module{};
  igm().doorpath = world + "/kelmora/";  // the players' extension records go there too
  if (!give_players(world + "/lord/")) return 1;
  for (const Recorded& recorded : tables)
    if (!fill_table(recorded)) return 1;
  return 0;
}
