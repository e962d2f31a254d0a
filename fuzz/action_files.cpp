// ACTION files as any sender, a killed one or a hostile one, may leave them. The receiver applies every
// whole record once, in order, and nothing of a record cut short, then takes the file away; a sender
// drops a cut record before it appends, so the file stays whole records. A record read and written back
// reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_world.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/receive_actions.h"

namespace {

constexpr size_t kRecord = ActionRecord::kSize;

void same_changes(const PlayerRecord& a, const PlayerRecord& b) {
  bool same = a.hit_points == b.hit_points && a.max_hit_points == b.max_hit_points && a.charm == b.charm &&
              a.experience == b.experience && a.gold == b.gold && a.bank == b.bank && a.lays == b.lays &&
              a.kids == b.kids && a.strength == b.strength && a.defense == b.defense &&
              a.forest_fights == b.forest_fights && a.player_fights == b.player_fights && a.gems == b.gems;
  if (!same) fuzz::broken("every whole record applied once, nothing of a cut one");
}

void check_round_trip(const unsigned char (&bytes)[kRecord]) {
  ActionRecord record, again;
  unsigned char written[kRecord], rewritten[kRecord];
  DecodeActionRecord(bytes, record);
  EncodeActionRecord(record, written);
  DecodeActionRecord(written, again);
  EncodeActionRecord(again, rewritten);
  if (std::memcmp(written, rewritten, kRecord) != 0) fuzz::broken("a record written back reads the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::write_players(1);
  Module& m = igm();
  GetPlayerInfo(m.player, 0, SOURCE_PLAYER);
  m.lord.account = 0;
  m.seams.quick_heal = [](int) {};  // the warning's heal would change the record besides the actions
  fuzz::Input input(data, size);
  m.player.hit_points = input.int16();
  m.player.max_hit_points = input.int16();
  m.player.level = input.int16();
  if (input.byte() & 1) od_control.user_ansi = false;
  std::string file = input.rest().substr(0, 16 * kRecord);

  PlayerRecord expected = m.player;
  for (size_t at = 0; at + kRecord <= file.size(); at += kRecord) {
    unsigned char bytes[kRecord];
    std::memcpy(bytes, file.data() + at, kRecord);
    check_round_trip(bytes);
    ActionRecord record;
    DecodeActionRecord(bytes, record);
    AddActionChanges(expected, record.changes);
  }

  // The receiving node.
  const std::string action = OwnNodeFile("ACTION"), batch = OwnNodeFile("ACTTEMP");
  fuzz::write_file(action, file);
  ProcessIGMAction(0);
  same_changes(m.player, file.size() >= kRecord ? expected : m.player);
  if (file.size() >= kRecord && (::access(action.c_str(), F_OK) == 0 || ::access(batch.c_str(), F_OK) == 0))
    fuzz::broken("a batch taken leaves no file behind");
  if (file.size() < kRecord && fuzz::read_file(action) != file) fuzz::broken("less than a record is left to its sender");

  // A sending node, on the same bytes left in another node's file.
  const std::string other = NodeFile("ACTION", 2);
  fuzz::write_file(other, file);
  unsigned char record[kRecord] = {'h', 'i'};
  if (!AppendToActionFile(other, record, sizeof record)) fuzz::broken("the append is written");
  std::string after = fuzz::read_file(other);
  size_t whole = file.size() - file.size() % kRecord;
  if (after.size() != whole + kRecord || after.compare(0, whole, file, 0, whole) != 0 ||
      std::memcmp(after.data() + whole, record, kRecord) != 0)
    fuzz::broken("the file stays whole records, the new one last");
  return 0;
}
