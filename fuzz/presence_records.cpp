// Presence and chat-presence files as any program of the host game, or anybody on the system, may leave
// them: the record decodes to texts that end inside their fields and encodes back to what it decoded; the
// on-line list shows them and a caller is chosen from them by number or by name.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_world.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/on_line.h"
#include "sdk/nodes/presence.h"

namespace {

void check_record(const std::string& file) {
  unsigned char bytes[PresenceRecord::kSize] = {};
  std::memcpy(bytes, file.data(), std::min(file.size(), sizeof bytes));
  PresenceRecord record, again;
  DecodePresence(bytes, record);
  if (strnlen(record.alias, sizeof record.alias) == sizeof record.alias) fuzz::broken("the alias ends in its field");
  if (strnlen(record.where, sizeof record.where) == sizeof record.where) fuzz::broken("the place ends in its field");
  unsigned char encoded[PresenceRecord::kSize];
  EncodePresence(record, encoded);
  DecodePresence(encoded, again);
  if (std::strcmp(record.alias, again.alias) != 0 || std::strcmp(record.where, again.where) != 0 ||
      record.account != again.account)
    fuzz::broken("a record encodes back to what it decoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::write_players(3);
  fuzz::Input input(data, size);
  uint8_t shape = input.byte();
  std::string typed = input.text(21);
  std::string chat_alias = input.text(40);
  std::string presence = input.rest().substr(0, 200);
  check_record(presence);

  // Node 2 is on line; node 3's visit was killed and left the same file.
  fuzz::LiveNode node_2(NodeFile("ZEP_IGMS", 2), presence);
  fuzz::write_file(NodeFile("ZEP_IGMS", 3), presence);
  if (shape & 1) fuzz::write_file(NodeFile("INCHAT", 2), chat_alias);
  if (shape & 2) od_control.user_ansi = false;
  igm().nodes = static_cast<int16_t>(shape >> 2);

  ListOnLine();
  od_restore_screen(igm().screen);
  if (CheckInput(typed.c_str(), 1, 0) == 0 && igm().opponent_node != 2) fuzz::broken("only a live node is chosen");
  return 0;
}
