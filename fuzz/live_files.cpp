// A live file as any node may find it: read in one go or in pieces cut anywhere, it gives the same game
// and the same state; a game it holds is followed unseen as far as the file goes (any event's game, on
// whatever keys and readings it holds) and stops there, never reading past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/door.h"
#include "tournament/events/event_list.h"
#include "tournament/events/live_file.h"

namespace {

// Games longer than this are left unplayed: the fuzzer looks for faults, not for long games.
constexpr uint32_t kLongestPlayed = 4000;

const Event* keeper_of(int table) {
  for (const Event& event : TournamentEvents())
    if (event.owns(table) && event.frame) return &event;
  return nullptr;
}

bool same(const GameSoFar& a, const GameSoFar& b) {
  return a.ended == b.ended && a.reads == b.reads && a.record.frames == b.record.frames &&
         a.record.keys == b.record.keys && a.record.clock == b.record.clock && a.record.seed == b.record.seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LiveReader whole;
  LiveState state = whole.take(bytes);
  // The same bytes in pieces whose sizes the bytes themselves choose.
  LiveReader pieces;
  for (size_t at = 0; at < size;) {
    size_t piece = 1 + data[at] % 23;
    pieces.take(bytes.substr(at, piece));
    at += piece;
  }
  if (pieces.state() != state || pieces.has_header() != whole.has_header() || !same(pieces.game(), whole.game()))
    std::abort();
  if (state != LiveState::kGood || !whole.has_header()) return 0;
  const Event* event = keeper_of(whole.header().table);
  if (!event || whole.game().record.frames > kLongestPlayed) return 0;
  od_control.user_ansi = whole.header().terminal.ansi;
  od_control.user_avatar = whole.header().terminal.avatar;
  od_control.user_rip = whole.header().terminal.rip;
  od_run_unseen([&] {
    bool stopped = false;
    FollowGame(event->frame->play, whole.game(), [] { return false; }, stopped);
  });
  return 0;
}
