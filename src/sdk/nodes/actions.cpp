// The sending side of the actions between nodes and the chat lines.
#include "sdk/nodes/actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/door.h"
#include "sdk/core/log_line.h"
#include "sdk/files/files.h"
#include "sdk/nodes/presence.h"
#include "sdk/records/lord_mail.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/core/random.h"
#include "sdk/files/record_io.h"
#include "sdk/records/sibyl.h"

namespace {

constexpr int kChatRecordSize = 360;  // three texts of 120 bytes

// One field list serves writer and reader, so the two cannot drift apart. Its order is the format
// of the action files that nodes exchange; a change here must reach each program that reads or
// writes them.
template <class Io, class Record>
void action_fields(Io& io, Record& r) {
  io.raw_text(r.text1, ActionRecord::kTextBytes, ActionRecord::kTextBytes);
  io.raw_text(r.text2, ActionRecord::kTextBytes, ActionRecord::kTextBytes);
  io.raw_text(r.text3, ActionRecord::kTextBytes, ActionRecord::kTextBytes);
  auto& c = r.changes;
  io.number(c.hit_points);
  io.number(c.max_hit_points);
  io.number(c.charm);
  io.number(c.experience);
  io.number(c.gold);
  io.number(c.bank);
  io.number(c.lays);
  io.number(c.kids);
  io.number(c.strength);
  io.number(c.defense);
  io.number(c.forest_fights);
  io.number(c.player_fights);
  io.number(c.gems);
}

// Accepts null as an empty text, and cuts a long one to leave room for the NUL.
void copy_text(char (&field)[ActionRecord::kTextBytes], const char* text) {
  std::snprintf(field, sizeof field, "%s", text ? text : "");
}

// For chat-only sending a node counts as present when its INCHAT file exists; otherwise NodeOnLine
// decides.
bool on_line(int node_number, int chat_only) {
  return chat_only ? file_exists(NodeFile("INCHAT", node_number)) : NodeOnLine(node_number);
}

// Records that could not be delivered: the sender's caller is told, and the log says why.
bool not_delivered(const std::string& path, const char* why) {
  od_printf("`BRIGHT RED`ERROR WRITING %s\n\r", path.c_str());
  log_line("ERROR Writing: %s: %s; the records were not delivered", path.c_str(), why);
  return false;
}

// Appends whole records to a file of fixed-size records, dropping a cut record at its end first. The
// receiver takes the file away (renames it) to read it: a sender that opened it before then finds it
// gone once it holds it, and opens the new one, for as long as a shared open would wait.
bool append_records(const std::string& path, const unsigned char* bytes, size_t size, size_t record_size) {
  // Taken once, outside the loop, so that the deadline covers all attempts together and not each
  // one anew.
  const int64_t begun = od_msec();
  for (;;) {
    SharedFile file = gopen(path, G_BINARY | G_APPEND | G_NODE_FILE, SH_DENYRD_WR);
    if (!file) return false;  // the open has told the caller and the log
    // Records written to a file the receiver has already renamed could be missed, so the name is
    // checked again after the open and before anything is written.
    if (!path_names_open_file(path, ::fileno(file.get()))) {
      if (od_msec() - begun >= kSharedFileDeadlineMs) return not_delivered(path, "taken away each time it was opened");
      continue;
    }
    struct stat info {};
    // New records must start on a record boundary, or the receiver would read them shifted. A chat
    // file of 725 bytes is cut to 720, two records of 360, before the append.
    if (::fstat(::fileno(file.get()), &info) == 0 && info.st_size % static_cast<off_t>(record_size) != 0) {
      if (::ftruncate(::fileno(file.get()), info.st_size - info.st_size % static_cast<off_t>(record_size)) != 0)
        return not_delivered(path, std::strerror(errno));
    }
    bool written = std::fwrite(bytes, 1, size, file.get()) == size;
    // close_file stands first so that it runs even after a failed write. Its result counts because
    // buffered bytes may fail to reach the disk only at the close.
    if (close_file(file) && written) return true;
    return not_delivered(path, "the write failed");
  }
}

bool send_to_node(int node_number, const ActionRecord& record) {
  unsigned char bytes[ActionRecord::kSize];
  EncodeActionRecord(record, bytes);
  return AppendToActionFile(NodeFile("ACTION", node_number), bytes, sizeof bytes);
}

// The non-player opponent takes the changes at once; killed, its loot goes to the player and the Sibyl.
void act_on_npc(const ActionChanges& changes) {
  Module& m = igm();
  PlayerRecord& npc = m.opponent;
  // Changes are added with their sign, so damage arrives as negative hit points.
  AddActionChanges(npc, changes);
  if (npc.hit_points <= 0) {
    npc.dead = 5;
    npc.on_now = 0;
    // Whole tenths only: 1234 experience gives 123. Unlike the gold, gems and bank below, the
    // opponent's own experience is not reduced.
    int32_t experience_share = npc.experience / 10;
    od_printf("`green`You have killed `bright green`%s`green`, gaining `bright green`%ld`green` gold, ", npc.plain_name,
              static_cast<long>(npc.gold));
    od_printf("`bright green`%d`green` gems and `bright green`%ld`green` experience.\n\r", npc.gems,
              static_cast<long>(experience_share));
    m.player.gold += npc.gold;
    m.player.gems = static_cast<int16_t>(m.player.gems + npc.gems);
    m.player.experience += experience_share;
    // Must come before the clearing below, since it still needs the opponent's bank and gems.
    UpdateSibyl(npc.bank, g_rand(npc.gems), SIBYL_DEPOSIT, 0);
    npc.gems = 0;
    npc.gold = 0;
    npc.bank = 0;
  }
  // Saves the opponent whether it was killed or not, after the loot is cleared, so that the stored
  // record no longer holds it. The player's gains are changed only in memory here.
  WritePlayerInfo(npc, npc.account, SOURCE_NPC);
}

}  // namespace

// Joins the parts without adding a separator, so doorpath must already end in one. Node 3 and the
// name ACTION give ACTION.3.
std::string NodeFile(const char* name, int node_number) {
  return igm().doorpath + name + "." + std::to_string(node_number);
}

// Uses the node text as it stands, while NodeFile writes its number in plain decimal.
std::string OwnNodeFile(const char* name) { return igm().doorpath + name + "." + igm().node; }

// Text that does not start with a number gives 0, which matches no node in the sending loops, as
// they count from 1.
int OwnNodeNumber() { return std::atoi(igm().node.c_str()); }

namespace {
// 32-bit fields wrap as the record's own arithmetic did; a sum past the range must not be undefined.
int32_t wrapping_sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

void AddActionChanges(PlayerRecord& r, const ActionChanges& c) {
  // The 16-bit fields are added as int and then narrowed, so they wrap and are not held at a
  // limit: 32000 + 1000 becomes -32536.
  r.hit_points = static_cast<int16_t>(r.hit_points + c.hit_points);
  r.max_hit_points = static_cast<int16_t>(r.max_hit_points + c.max_hit_points);
  r.charm = static_cast<int16_t>(r.charm + c.charm);
  r.experience = wrapping_sum(r.experience, c.experience);
  r.gold = wrapping_sum(r.gold, c.gold);
  r.bank = wrapping_sum(r.bank, c.bank);
  r.lays = static_cast<int16_t>(r.lays + c.lays);
  r.kids = static_cast<int16_t>(r.kids + c.kids);
  r.strength = static_cast<int16_t>(r.strength + c.strength);
  r.defense = static_cast<int16_t>(r.defense + c.defense);
  r.forest_fights = static_cast<int16_t>(r.forest_fights + c.forest_fights);
  r.player_fights = static_cast<int16_t>(r.player_fights + c.player_fights);
  r.gems = static_cast<int16_t>(r.gems + c.gems);
}

// Taking the array by reference fixes its length in the type, so a buffer of another size does not
// compile.
void EncodeActionRecord(const ActionRecord& record, unsigned char (&bytes)[ActionRecord::kSize]) {
  FieldWriter writer(bytes);
  action_fields(writer, record);
}

void DecodeActionRecord(const unsigned char (&bytes)[ActionRecord::kSize], ActionRecord& record) {
  FieldReader reader(bytes);
  action_fields(reader, record);
}

// The size may cover several records but must be a multiple of ActionRecord::kSize, or the next
// sender cuts off the incomplete tail.
bool AppendToActionFile(const std::string& path, const unsigned char* bytes, size_t size) {
  return append_records(path, bytes, size, ActionRecord::kSize);
}

// Chooses the route in a fixed order: the non-player opponent first, then mail, then the action
// files. The result is the number of nodes reached, except that the first two routes return 1
// without checking an outcome.
int SendAction(const char* text1, const char* text2, const char* text3, const ActionChanges& changes, int target,
               int mode, int chat_only, int include_self) {
  if (target == TARGET_NPC) {
    act_on_npc(changes);
    return 1;
  }
  if (mode == MODE_MAIL) {
    SendLordMail(target, text1, text2, text3, changes);
    return 1;
  }
  ActionRecord record;
  copy_text(record.text1, text1);
  copy_text(record.text2, text2);
  copy_text(record.text3, text3);
  record.changes = changes;
  // A single target is tried even when it is the caller's own node; include_self matters only when
  // sending to every node. Nothing is written for a node that is not present.
  if (target != TARGET_EVERY_NODE) return on_line(target, chat_only) && send_to_node(target, record) ? 1 : 0;
  int reached = 0;
  for (int n = 1; n <= igm().nodes; ++n) {
    if (n == OwnNodeNumber() && include_self != 1) continue;
    if (on_line(n, chat_only) && send_to_node(n, record)) ++reached;
  }
  return reached;
}

void IGMAction(const char* text1, const char* text2, const char* text3, int16_t hit_points, int16_t max_hit_points,
               int16_t charm, int32_t experience, int32_t gold, int32_t bank, int16_t lays, int16_t kids,
               int16_t strength, int16_t defense, int16_t forest_fights, int16_t player_fights, int16_t gems,
               int target, int mode, int chat_only, int include_self) {
  // Filled by position, so this list must keep the field order of ActionChanges; two swapped
  // fields of the same type would still compile.
  ActionChanges changes{hit_points, max_hit_points, charm, experience, gold, bank, lays, kids,
                        strength, defense, forest_fights, player_fights, gems};
  SendAction(text1, text2, text3, changes, target, mode, chat_only, include_self);
}

void Announce(const char* text1, const char* text2, const char* text3, int target, int include_self) {
  if (target == TARGET_NPC) return;
  // Zeroed first because snprintf writes nothing past each text's NUL, and the whole record goes
  // to the file.
  unsigned char bytes[kChatRecordSize] = {};
  const char* texts[] = {text1, text2, text3};
  for (int i = 0; i < 3; ++i) {
    // The texts start at bytes 0, 120 and 240, each cut to 119 characters and its NUL.
    std::snprintf(reinterpret_cast<char*>(bytes) + i * 120, 120, "%s", texts[i] ? texts[i] : "");
  }
  auto send = [&](int n) {
    // A node without an INCHAT file is passed over silently. The result of the append is dropped,
    // as Announce has nothing to return; append_records reports failures itself.
    if (file_exists(NodeFile("INCHAT", n))) append_records(NodeFile("CHAT", n), bytes, sizeof bytes, kChatRecordSize);
  };
  if (target != TARGET_EVERY_NODE) return send(target);
  for (int n = 1; n <= igm().nodes; ++n) {
    if (n == OwnNodeNumber() && include_self != 1) continue;
    send(n);
  }
}
