#include "sdk/nodes/npc.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/records/action_record.h"
#include "sdk/core/capped_add.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_action.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/records/playerlist.h"
#include "sdk/core/random.h"
#include "sdk/files/record_io.h"
#include "sdk/records/sibyl.h"

namespace {

constexpr int8_t kDead = 5;
constexpr int8_t kFemale = 5;
constexpr size_t kLastCallerBytes = 51;
// Random draws of a name before the names are tried in order, and then numbered: with more characters
// of one sex than it has names, drawing alone would never end.
constexpr int kNameDraws = 100;

const char* const kArmourNames[] = {
    "Tattered Coat", "Hooded Cloak",    "Studded Leather", "Ring Mail",      "Chain Mail",
    "Scale Mail",    "Plate Mail",      "Heavy Plate",     "Enchanted",      "Padarn's Armour",
    "Magical Cloak", "Kelmoran Mail",   "Kelmoran Plate",  "Dragon Scale",   "Minerva's Armour",
};

const char* const kWeaponNames[] = {
    "Branch",        "Rusted Dagger", "Short Sword",   "Org Club",        "Two Handed Sword",
    "Pole Arm",      "Barron's Sword", "Battle Axe",   "Tolvar's Mace",   "Double Blade",
    "Demon Blade",   "Serpeant Spear", "Enchanted Axe", "Minerva's Blade", "Dragon Lance",
};

struct NamePair {
  const char* female;
  const char* male;
};

const NamePair kNames[] = {
    {"Alyssa", "Alexis"},       {"Amabel", "Anastasius"}, {"Bernia", "Balthasar"}, {"Brunella", "Blaise"},
    {"Christabel", "Conan"},    {"Cora", "Cyrus"},        {"Davina", "Dempsey"},   {"Dysis", "Driscoll"},
    {"Elswyth", "Egbert"},      {"Estelle", "Erastus"},   {"Freda", "Felix"},      {"Fulvia", "Fremont"},
    {"Grazina", "Gaylor"},      {"Gitana", "Guthrie"},    {"Heutte", "Hiram"},     {"Hypatia", "Hudson"},
    {"Isabel", "Ingemar"},      {"Ianthe", "Ivor"},       {"Juliet", "Jervois"},   {"Jaime", "Justis"},
    {"Kendra", "Kedar"},        {"Kyna", "Kinnard"},      {"Lalota", "Lamont"},    {"Levana", "Lleufer"},
    {"Marcella", "Marcellus"},  {"Maurilla", "Mercer"},   {"Narda", "Northrop"},   {"Norma", "Nevins"},
    {"Orela", "Olaf"},          {"Ofrah", "Osred"},       {"Pamphila", "Pembroke"}, {"Pyrena", "Prewitt"},
    {"Querida", "Quentin"},     {"Quintessa", "Quinn"},   {"Ramona", "Raleigh"},   {"Rosalina", "Riley"},
    {"Saxona", "Selwyn"},       {"Sybil", "Sigurd"},      {"Tamara", "Terrill"},   {"Theano", "Tristram"},
    {"Ulrica", "Ulysses"},      {"Ursuline", "Uzziah"},   {"Valda", "Valarius"},   {"Verona", "Vladimir"},
    {"Wanda", "Westby"},        {"Wynne", "Wystan"},      {"Xanthe", "Xavier"},    {"Xene", "Zenos"},
    {"Yasmin", "Yorick"},       {"Yetta", "Yules"},       {"Zelia", "Zach"},       {"Zohra", "Zeno"},
    {"Lady", "The Tramp"},
};
constexpr int16_t kLastName = static_cast<int16_t>(sizeof kNames / sizeof kNames[0] - 1);

// A new character's strength by level: e^(x * rate) * scale with x = level - 0.1 in single precision,
// truncated.
struct GrowthCurve {
  double rate;
  double scale;
};
constexpr GrowthCurve kHitPointCurve{0.569215969839, 6.0845212284};
constexpr GrowthCurve kFightingCurve{0.502844675667, 5.05128930585};  // defense and strength
constexpr GrowthCurve kExperienceCurve{0.876581006215, 2.17653674455};
constexpr GrowthCurve kGoldCurve{0.721893902198, 61.1458701501};      // gold and bank

int32_t on_curve(const GrowthCurve& curve, int16_t level) {
  float x = static_cast<float>(level - 0.1);
  return static_cast<int32_t>(std::exp(x * curve.rate) * curve.scale);
}

const char* name_for(int16_t k, int8_t sex) { return sex == kFemale ? kNames[k].female : kNames[k].male; }

// Whether the player list (rebuilt by the caller of this) already holds the name.
bool listed(const std::string& name) {
  for (const PlayerListNode* entry = igm().list.first(); entry; entry = entry->next)
    if (::strcasecmp(entry->plain_name, name.c_str()) == 0) return true;
  return false;
}

bool name_free(const std::string& name) {
  GetPlayersList(LIST_WITH_NPCS);
  return !listed(name);
}

int listed_count() {
  int count = 0;
  for (const PlayerListNode* entry = igm().list.first(); entry; entry = entry->next) ++count;
  return count;
}

// A name no listed character has: drawn at random, then the first free one in order, and when every
// name of the sex is taken the last drawn one with a number ("Quinn 2").
std::string unique_name(int8_t sex) {
  std::string drawn;
  for (int draw = 0; draw < kNameDraws; ++draw) {
    drawn = name_for(g_rand(kLastName), sex);
    if (name_free(drawn)) return drawn;
  }
  GetPlayersList(LIST_WITH_NPCS);
  for (int16_t k = 0; k <= kLastName; ++k)
    if (!listed(name_for(k, sex))) return name_for(k, sex);
  // Among count + 1 numbers at least one is free.
  const int last_number = listed_count() + 2;
  for (int number = 2; number < last_number; ++number) {
    std::string numbered = drawn + " " + std::to_string(number);
    if (!listed(numbered)) return numbered;
  }
  return drawn + " " + std::to_string(last_number);
}

void set_text(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

// A new character is announced to every node with a caller on line, this node included.
void announce_new_npc(const char* name) { ChatAction(name, kNewNpcKeyword, TARGET_EVERY_NODE, 1, 0); }

// ---- The upkeep ----

// The caller's own record, the pattern of every character made from nothing: loaded once per pass.
class Template {
 public:
  const PlayerRecord& get() {
    if (!loaded_) {
      GetPlayerInfo(record_, igm().lord.account, SOURCE_PLAYER);
      loaded_ = true;
    }
    return record_;
  }

 private:
  PlayerRecord record_;
  bool loaded_ = false;
};

// A new character in `opponent` becomes record n, and the nodes hear of it.
bool make_record(int16_t n) {
  MakeNPC();
  std::snprintf(igm().opponent.real_name, sizeof igm().opponent.real_name, "NPC %d", n);
  igm().opponent.account = n;
  igm().opponent.is_npc = 1;
  if (!WritePlayerInfo(igm().opponent, n, SOURCE_NPC)) return false;
  announce_new_npc(igm().opponent.plain_name);
  return true;
}

// A dead character leaves its gold and a share of its gems to the Sibyl and makes room for a new one.
// The hoard gets them only once the new character is written: a dead one left in the file would pay
// again at the next pass.
void replace_dead(int16_t n) {
  PlayerRecord& npc = igm().opponent;
  const int32_t gold = npc.gold;
  const int16_t gems = g_rand(npc.gems);
  if (make_record(n)) UpdateSibyl(gold, gems, SIBYL_DEPOSIT, 0);
}

void grow(PlayerRecord& npc) {
  const int16_t level = npc.level;
  add_capped(npc.max_hit_points, g_rand(level));
  add_capped(npc.hit_points, g_rand(npc.max_hit_points));
  if (npc.hit_points > npc.max_hit_points) npc.hit_points = npc.max_hit_points;
  add_capped(npc.gold, g_rand(static_cast<int16_t>(level * 10)));
  add_capped(npc.bank, g_rand(static_cast<int16_t>(level * 100)));
  add_capped(npc.experience, static_cast<int64_t>(g_rand(static_cast<int16_t>(level * 10))) * 10);
  add_capped(npc.gems, g_rand(static_cast<int16_t>(level / 3)));
}

// Whole records NPC.DAT holds.
int16_t records_on_file(const std::string& path) {
  struct stat info;
  if (::stat(host_file(path).c_str(), &info) != 0) return 0;
  long count = static_cast<long>(info.st_size / kLordRecordSize);
  return static_cast<int16_t>(count > INT16_MAX ? INT16_MAX : count);
}

void upkeep_pass(int16_t on_file) {
  Template pattern;
  for (int16_t n = 0; n < igm().total_npcs; ++n) {
    PlayerRecord& npc = igm().opponent;
    if (n >= on_file) {
      npc = pattern.get();
      make_record(n);
      continue;
    }
    npc = PlayerRecord{};
    GetPlayerInfo(npc, n, SOURCE_NPC);
    if (npc.name[0] == '\0') continue;  // not loaded (reported), or an empty slot: left as it is
    if (npc.dead == kDead) {
      replace_dead(n);
      continue;
    }
    grow(npc);
    WritePlayerInfo(npc, n, SOURCE_NPC);
  }
}

// The caller the last pass ran for: LASTONE.ON's 51 bytes, NUL-terminated within them.
bool same_caller_as_last(FILE* last_caller) {
  char remembered[kLastCallerBytes + 1] = {};
  size_t got = std::fread(remembered, 1, kLastCallerBytes, last_caller);
  remembered[got] = '\0';
  return ::strcasecmp(remembered, igm().player.real_name) == 0;
}

void remember_caller(FILE* last_caller) {
  char name[kLastCallerBytes] = {};
  std::memcpy(name, igm().player.real_name, strnlen(igm().player.real_name, kLastCallerBytes - 1));
  if (std::fseek(last_caller, 0, SEEK_SET) == 0) std::fwrite(name, 1, sizeof name, last_caller);
}

}  // namespace

void MakeNPC() {
  PlayerRecord& npc = igm().opponent;
  npc.dead = 0;
  npc.on_now = 1;
  npc.married_to = -1;
  npc.sex = g_rand(2) == 1 ? kFemale : 0;
  npc.level = static_cast<int16_t>(g_rand(11) + 1);

  npc.max_hit_points = static_cast<int16_t>(on_curve(kHitPointCurve, npc.level));
  npc.hit_points = npc.max_hit_points;
  npc.defense = static_cast<int16_t>(on_curve(kFightingCurve, npc.level));
  npc.strength = npc.defense;
  npc.experience = on_curve(kExperienceCurve, npc.level);
  npc.gold = on_curve(kGoldCurve, npc.level);
  npc.bank = npc.gold;

  npc.gems = g_rand(npc.level);
  npc.lays = g_rand(static_cast<int16_t>(npc.level * 2));
  npc.skill_class = static_cast<int8_t>(g_rand(3));
  npc.kids = g_rand(npc.level);

  npc.armour_number = static_cast<int16_t>(g_rand(3) + npc.level);
  npc.weapon_number = static_cast<int16_t>(g_rand(3) + npc.level);
  set_text(npc.armour, sizeof npc.armour, kArmourNames[npc.armour_number - 1]);
  set_text(npc.weapon, sizeof npc.weapon, kWeaponNames[npc.weapon_number - 1]);

  set_text(npc.plain_name, sizeof npc.plain_name, unique_name(npc.sex).c_str());
  set_text(npc.name, sizeof npc.name, npc.plain_name);
}

void InitNPC() {
  // The whole pass is one step between nodes: a node that starts at the same moment waits for it, so no
  // dead character is replaced, nor its gold given to the Sibyl, twice.
  SharedFile last_caller = gopen(igm().doorpath + "LASTONE.ON", G_BINARY, SH_DENYRD_WR);
  if (!last_caller) {
    od_printf("`bright red`ERROR Opening LASTONE.ON\n\r");
    od_log_write("ERROR Opening: LASTONE.ON");
    return;
  }
  const std::string npc_file = igm().doorpath + "NPC.DAT";
  if (!file_exists(npc_file)) {
    upkeep_pass(0);  // the first visit of the module's life: every character is new
    return;
  }
  if (same_caller_as_last(last_caller.get())) return;
  remember_caller(last_caller.get());
  std::fflush(last_caller.get());
  upkeep_pass(records_on_file(npc_file));
}
