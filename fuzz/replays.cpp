// A kept replay as any file may hold it: read, it is refused or taken whole; taken, it writes back to the
// same bytes, and played again unseen (any event's game, on whatever keys and clock readings it holds) it
// ends, never reading past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/door.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_file.h"

namespace {

// Games longer than this are left unplayed: the fuzzer looks for faults, not for long games.
constexpr uint32_t kLongestPlayed = 4000;

const Event* keeper_of(int table) {
  for (const Event& event : TournamentEvents())
    if (event.owns(table) && event.frame) return &event;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  KeptReplay kept;
  if (DecodeReplay(bytes, kept) != ReplayState::kGood) return 0;
  if (EncodeReplay(kept) != bytes) std::abort();  // what was taken is what the file said
  const Event* event = keeper_of(kept.game.table);
  if (!event || kept.game.frames > kLongestPlayed) return 0;
  od_control.user_ansi = kept.game.ansi;
  od_run_unseen([&] { ReplayGame(event->frame->play, kept.game); });
  return 0;
}
