// A kept replay as any file may hold it, in either format: read, it is refused or taken whole; taken, it
// writes back to a file that reads as the same game (to the same bytes, when it was of the current
// format), and played again unseen (any event's game, on whatever keys and clock readings it holds) it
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
  std::string written = EncodeReplay(kept);
  KeptReplay again;
  if (DecodeReplay(written, again) != ReplayState::kGood || !(again == kept)) std::abort();
  // What was taken is what the file said.
  bool current = bytes.size() > 4 && static_cast<uint8_t>(bytes[4]) == kReplayFormat;
  if (current && written != bytes) std::abort();
  const Event* event = keeper_of(kept.game.table);
  if (!event || kept.game.frames > kLongestPlayed) return 0;
  od_run_unseen([&] { ReplayGame(event->frame->play, kept.game); });
  return 0;
}
