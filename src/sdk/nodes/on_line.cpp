// The presence files of the nodes (ZEP_IGMS.n: alias, where, account; INCHAT.n: the chat alias) as the
// on-line list and the choice of a caller on line read them.
#include "sdk/nodes/on_line.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/files/files.h"
#include "sdk/screens/key_wait.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/nodes/presence.h"
#include "sdk/records/playerlist.h"

namespace {

constexpr int kAliasBytes = PresenceRecord::kNameBytes;  // a chat alias is as long as a presence alias
constexpr int kLinesPerPage = 18;
constexpr int kRuleWidth = 79;
// The mark in a record's dead field, the same value the life watch sets when the caller dies.
constexpr int kDead = 5;

constexpr const char* kFirstHeading = "`Bright white`List of Players and NPCs On-line : \n\r";
constexpr const char* kNodePageHeading = "`Bright Green`List of Players On-line: \n\r";
constexpr const char* kNpcPageHeading = "`bright white`List of Players On-line.\n\r";
constexpr const char* kNodeLine =
    "     `Dark Green`Node `Bright green`%3d`Dark Green` : `Bright Green`%s `Dark Green`at`Bright Green` %s\n\r";
constexpr const char* kChatLine =
    "                 `Dark Green`(In the Skarnhall as `Bright Green`%s`Dark Green`)\n\r";
constexpr const char* kNobodyLine = "     `Dark Green`Node `Bright Green`%3d`Dark Green` : `Bright Red`Nobody\n\r";
constexpr const char* kNpcLine =
    "     `Bright green`Kelmoran`Dark Green` : `Bright Green`%s `Dark Green`at `magenta`Kelmora's Skarnhall of "
    "Warriors`dark green`.\n\r";

constexpr const char* kInvalidNode =
    "`Bright Red`%s is an Invalid Node Number!  `dark green`List on-line players for valid nodes.\n\r";
constexpr const char* kInvalidName =
    "`Bright Red`%s is an Invalid Name!  `dark green`List on-line players for valid nodes.\n\r";
constexpr const char* kDoYouMean =
    "`Dark green`Do you mean `bright green`%s`dark green` (`bright green`Y`dark green`/`bright green`n`dark "
    "green`) ?\n\r";

// False when nobody is on the node: no presence file, or one a killed visit left. (A file being written
// shows what it holds.)
bool read_presence(int node, PresenceRecord& presence) {
  // The file can still vanish between this check and the open below, so a failed open also means
  // that nobody is there.
  if (!NodeOnLine(node)) return false;
  // Opened without denying anything to others, so the node that owns the file can go on using it
  // during the read.
  SharedFile file = gopen(NodeFile("ZEP_IGMS", node), G_BINARY | G_EXISTING | G_NODE_FILE, SH_DENYNONE);
  if (!file) return false;
  unsigned char bytes[PresenceRecord::kSize] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
  (void)got;  // a short file leaves the rest empty
  DecodePresence(bytes, presence);
  return true;
}

// False when the node has no chat file, and then alias is left unset, so callers must test the
// result before using it.
bool read_chat_alias(int node, char (&alias)[kAliasBytes]) {
  SharedFile file = gopen(NodeFile("INCHAT", node), G_BINARY | G_EXISTING | G_NODE_FILE, SH_DENYNONE);
  if (!file) return false;
  unsigned char bytes[kAliasBytes] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
  (void)got;
  // The precision stops the copy one byte short of the array, so file bytes without a terminating
  // NUL are not read past their end and alias is always terminated.
  std::snprintf(alias, sizeof alias, "%.*s", static_cast<int>(kAliasBytes - 1), reinterpret_cast<char*>(bytes));
  return true;
}

void heading(const char* text) {
  od_printf("%s", text);
  od_printf("`dark green`");
  bool graphics = od_control.user_ansi || od_control.user_avatar;
  // 0xC4 is the horizontal line of the PC character set, sent to ANSI and AVATAR callers; others
  // get a plain hyphen.
  od_repeat(graphics ? static_cast<char>(0xC4) : '-', kRuleWidth);
  od_printf("\n\r");
}

// Every 18 lines the caller reads the page before the next one is drawn.
void end_of_page(int lines, const char* next_heading) {
  // Callers raise the count before passing it, so it starts at 1 and the breaks fall after 18, 36
  // and so on.
  if (lines % kLinesPerPage != 0) return;
  g_pause();
  od_clr_scr();
  heading(next_heading);
}

// Replaces the shared opponent record and its node together, so the two must be read as a pair.
void choose(int node, int16_t account) {
  GetPlayerInfo(igm().opponent, account, SOURCE_PLAYER);
  igm().opponent_node = node;
}

// "2" is a node number; "02", "+2" and "0" are not (they are taken as names).
bool node_number(const char* text, int& number) {
  const char* end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, number);
  // "2x" fails because parsing stops before the end, a number too large for an int fails with an
  // error, and "02" fails because 2 is written back as "2".
  return error == std::errc{} && stop == end && number != 0 && std::to_string(number) == text;
}

// Returns 0 with the opponent set, or -1 after a message with the opponent left as it was. The
// typed text serves only for that message.
int choose_node(const char* text, int node) {
  PresenceRecord presence;
  if (!read_presence(node, presence)) {
    od_printf(kInvalidNode, text);
    return -1;
  }
  choose(node, presence.account);
  return 0;
}

// Nodes are tried in order, and the first accepted match wins. For "Ann" with Anna on node 1 and
// Ann on node 3, Anna is offered first; after N the search goes on and Ann is taken without a
// question.
int choose_name(const char* text) {
  for (int node = 1; node <= igm().nodes; ++node) {
    PresenceRecord presence;
    if (!read_presence(node, presence)) continue;
    bool chosen = ::strcasecmp(presence.alias, text) == 0;
    if (!chosen && g_strstr(presence.alias, text)) {
      od_printf(kDoYouMean, presence.alias);
      // Enter accepts the offered name, just as Y does.
      chosen = od_get_answer("YN\r") != 'N';
    }
    if (chosen) {
      choose(node, presence.account);
      return 0;
    }
  }
  // Reached when no alias matches and also when the caller has turned down each one offered.
  od_printf(kInvalidName, text);
  return -1;
}

}  // namespace

void ListOnLine() {
  // Must come before the clear, which would leave nothing worth saving. The saved screen is not
  // put back here.
  od_save_screen(igm().screen);
  od_clr_scr();
  heading(kFirstHeading);
  int lines = 0;
  for (int node = 1; node <= igm().nodes; ++node) {
    PresenceRecord presence;
    if (read_presence(node, presence)) {
      od_printf(kNodeLine, node, presence.alias, presence.where);
      char chat_alias[kAliasBytes];
      if (read_chat_alias(node, chat_alias)) od_printf(kChatLine, chat_alias);
    } else {
      od_printf(kNobodyLine, node);
    }
    end_of_page(++lines, kNodePageHeading);
  }
  // Rebuilds the shared list, so the walk below must come after it.
  GetPlayersList(LIST_WITH_NPCS);
  for (const PlayerListNode* entry = igm().list.first(); entry; entry = entry->next) {
    // The list holds players too; those on line have already been shown by node above.
    if (!entry->is_npc) continue;
    // A local record, so listing the characters leaves the chosen opponent alone.
    PlayerRecord npc;
    GetPlayerInfo(npc, entry->account, SOURCE_NPC);
    if (npc.dead != kDead) od_printf(kNpcLine, npc.plain_name);
    // The count carries on from the nodes: with 10 nodes, the first break comes after 8
    // characters.
    end_of_page(++lines, kNpcPageHeading);
  }
}

// Returns 0 when a caller on line was chosen, with the opponent and its node set, and -1
// otherwise. Null text gives -1 without a message; the two flags have no effect.
int CheckInput(const char* text, int online, int chat_only) {
  (void)online;
  (void)chat_only;
  if (!text) return -1;
  int node = 0;
  // Text that is not a plainly written number is looked up as an alias, so an alias such as "02"
  // can still be found.
  return node_number(text, node) ? choose_node(text, node) : choose_name(text);
}
