// A league packet as any mailer may deliver it: read, it is refused or taken whole, never read past its
// end; taken, it writes back to the same bytes under the same key, and every entry's recording is read
// as the league reads it before it plays one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tournament/events/replay_file.h"
#include "tournament/league/packet.h"

namespace {

// The key the seed corpus is signed with (fuzz/make_league_corpus.py).
constexpr const char* kKey = "the fuzzing league's shared key";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LeaguePacket packet;
  // Unsigned, the packet's fields are read all the same: the signature is checked last.
  PacketVerdict verdict = DecodeLeaguePacket(bytes, kKey, packet);
  if (verdict != PacketVerdict::kGood) return 0;
  if (EncodeLeaguePacket(packet, kKey) != bytes) std::abort();
  for (const LeagueEntry& entry : packet.entries) {
    KeptReplay kept;
    DecodeReplay(entry.recording, kept);
  }
  return 0;
}
