// The list of every character the host game knows, built from the alias of each record alone.
#include "sdk/records/playerlist.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"

namespace {

constexpr int kAliasBytes = 21;       // length byte and 20 characters, at the start of each record
constexpr int kIgmKeepingDeleted = -10;  // the one module number that lists deleted slots too

struct ListBuilder {
  PlayerListNode** tail = igm().list.head_slot();
  const char* shortage = nullptr;  // the notice for a node there was no memory for

  void append(const char* alias, int16_t is_npc, int16_t account) {
    PlayerListNode* node = igm().new_list_node();
    if (!node) {
      shortage = !igm().list.empty() ? "`RED`Insufficient memory available to load remainder of Player Listing.\n\r"
                      : "`RED`Insufficient memory available to load Player Listing.\n\r";
      return;
    }
    std::snprintf(node->plain_name, sizeof node->plain_name, "%s", strip(alias).c_str());
    node->is_npc = is_npc;
    node->account = account;
    *tail = node;
    tail = &node->next;
  }
};

// The alias of one record; false past the last record.
bool read_alias(FILE* file, int account, char (&alias)[kAliasBytes]) {
  unsigned char bytes[kAliasBytes];
  if (std::fseek(file, static_cast<long>(account) * kLordRecordSize, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;  // only the alias is read: a cut last record still has its name
  size_t length = bytes[0] < kAliasBytes - 1 ? bytes[0] : kAliasBytes - 1;
  std::memcpy(alias, bytes + 1, length);
  alias[length] = '\0';
  return true;
}

// A deleted slot keeps its account number but gets no entry.
bool deleted_slot(const char* alias) { return igm().thisigm != kIgmKeepingDeleted && ::strcasecmp(alias, "X") == 0; }

// Lists the records of one file from first_checked on; the ones before it are taken as present.
void list_file(FILE* file, int16_t is_npc, int first_checked, ListBuilder& builder) {
  char alias[kAliasBytes];
  for (int account = 0; !builder.shortage && read_alias(file, account, alias); ++account) {
    if (account >= first_checked && deleted_slot(alias)) continue;
    builder.append(alias, is_npc, static_cast<int16_t>(account));
  }
}

SharedFile open_shared(const std::string& path) {
  SharedFile file = gopen(path, G_BINARY, SH_SHARED_READ);
  if (!file) {
    od_printf("`Bright Red`ERROR OPENING %s\n\r", path.c_str());
    log_line("ERROR Opening: %s", path.c_str());
  }
  return file;
}

// Told once the file is closed, so that no node waits to write it while this caller reads the notice.
void tell_shortage(const ListBuilder& builder) {
  if (!builder.shortage) return;
  od_printf("%s", builder.shortage);
  od_get_key(true);
}

}  // namespace

PlayerListNode* allocate_list_node() { return new (std::nothrow) PlayerListNode; }

void FreePlayersList() { igm().list.Clear(); }

void GetPlayersList(int include_npcs) {
  FreePlayersList();
  std::string players_path = od_control.info_path + "PLAYER.DAT";
  if (!file_exists(players_path)) return;
  ListBuilder builder;
  {
    SharedFile players = open_shared(players_path);
    if (!players) return;
    list_file(players.get(), 0, 1, builder);  // the first player is always listed
  }
  if (include_npcs != LIST_WITH_NPCS || builder.shortage) return tell_shortage(builder);
  {
    SharedFile npcs = open_shared(igm().doorpath + "NPC.DAT");
    if (!npcs) return;
    list_file(npcs.get(), 1, 0, builder);
  }
  tell_shortage(builder);
}
