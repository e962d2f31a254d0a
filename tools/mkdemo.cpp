// mkdemo: a small world to try the tournament in, without a BBS.
//
//   mkdemo DEMO_DIR PROGRAM      makes DEMO_DIR/lord (LORD's directory: PLAYER.DAT, INFO.1, NODE1.DAT,
//                                TIME.DAT) and DEMO_DIR/kelmora (the module directory: KELMORA.CFG, the
//                                item files TREASURE.DAT and SPECIAL.DAT, score tables QARNINFO.DAT,
//                                the non-player characters NPC.DAT,
//                                FAIRTIME.DAT with LORD's day (today's payout made), links to PROGRAM and to the
//                                screens and archives built beside it)
//   mkdemo --hand-over DEMO_DIR  writes INFO.1 afresh (a visit rewrites it) for a local ANSI caller
//
// The visit is then: DEMO_DIR/kelmora/qarnair 1 DEMO_DIR/lord/
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_items.h"
#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/nodes/npc.h"
#include "sdk/records/player.h"
#include "sdk/items/treasure.h"
#include "tournament/scores.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDemoDay = 42;  // LORD's day number in the demo world
constexpr int kDemoNpcs = 10;  // Total_NPCs of the demo's KELMORA.CFG

struct DemoPlayer {
  const char* name;  // alias, may carry LORD colour codes
  const char* real_name;
  int16_t level;
  int16_t hit_points;
  int32_t gold;
  int32_t bank;
  int16_t strength;
  int16_t defense;
  int16_t charm;
  int32_t experience;
  int8_t sex;
  int16_t married_to;
  int16_t horse;
  int8_t skill_class;
  const char* weapon;
  const char* armour;
};

// The caller of the demo is account 0.
const DemoPlayer kPlayers[] = {
    {"`2Sir Demo", "Demo Caller", 5, 120, 2500, 10000, 48, 35, 14, 12500, 0, -1, 1, 1, "Two Handed Sword", "Chain Mail"},
    {"Brynna", "Brynna Hale", 12, 640, 90000, 250000, 310, 260, 40, 2100000, 1, 2, 1, 2, "Dragon Lance", "Dragon Scale"},
    {"Old Tobin", "Tobin Marsh", 9, 330, 15000, 60000, 150, 120, 22, 420000, 0, 1, 0, 3, "Battle Axe", "Plate Mail"},
    {"Wren", "Wren Ashby", 2, 30, 300, 0, 14, 9, 3, 900, 1, -1, 0, 3, "Rusted Dagger", "Hooded Cloak"},
    {"Galen the Bold", "Galen Price", 7, 210, 8000, 32000, 95, 80, 18, 150000, 0, -1, 1, 1, "Barron's Sword", "Scale Mail"},
};

// Games already played, so the score boards and the ranking have leaders. Accounts as in kPlayers.
struct DemoScore {
  int16_t event;
  int16_t account;
  int16_t score;
};

// Best first within each event.
const DemoScore kScores[] = {
    {EVENT_JOUST, 1, 1450},      {EVENT_JOUST, 4, 980},       {EVENT_JOUST, 0, 620},
    {EVENT_HORSE_RACE, 4, 812},  {EVENT_HORSE_RACE, 1, 790},  {EVENT_HORSE_RACE, 2, 655},
    {EVENT_HORSE_RACE, 3, 402},  {EVENT_AXE_25, 2, 180},      {EVENT_AXE_25, 0, 150},
    {EVENT_AXE_25, 3, 95},       {EVENT_LONG_BOW, 1, 240},    {EVENT_LONG_BOW, 0, 210},
    {EVENT_RIVER_RAPIDS, 3, 1250}, {EVENT_RIVER_RAPIDS, 2, 960},
};

void Copy(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

PlayerRecord MakeRecord(const DemoPlayer& demo, int16_t account) {
  PlayerRecord record;
  Copy(record.name, sizeof record.name, demo.name);
  Copy(record.plain_name, sizeof record.plain_name, strip(demo.name).c_str());
  Copy(record.real_name, sizeof record.real_name, demo.real_name);
  record.level = demo.level;
  record.hit_points = record.max_hit_points = demo.hit_points;
  record.gold = demo.gold;
  record.bank = demo.bank;
  record.strength = demo.strength;
  record.defense = demo.defense;
  record.charm = demo.charm;
  record.experience = demo.experience;
  record.sex = demo.sex;
  record.married_to = demo.married_to;
  record.horse = demo.horse;
  record.skill_class = demo.skill_class;
  Copy(record.weapon, sizeof record.weapon, demo.weapon);
  Copy(record.armour, sizeof record.armour, demo.armour);
  record.weapon_number = static_cast<int16_t>(demo.level + 2);
  record.armour_number = static_cast<int16_t>(demo.level + 1);
  record.forest_fights = 15;
  record.player_fights = 3;
  record.gems = static_cast<int16_t>(demo.level * 2);
  record.lays = static_cast<int16_t>(demo.level / 2);
  record.kids = demo.married_to >= 0 ? 1 : 0;
  record.player_kills = static_cast<int16_t>(demo.level / 3);
  record.death_knight_skill = demo.skill_class == 1 ? static_cast<int8_t>(demo.level / 2) : 0;
  record.mystical_skill = demo.skill_class == 2 ? static_cast<int8_t>(demo.level / 2) : 0;
  record.thieving_skill = demo.skill_class == 3 ? static_cast<int8_t>(demo.level / 2) : 0;
  record.death_knight_uses = record.death_knight_skill;
  record.mystical_uses = record.mystical_skill;
  record.thieving_uses = record.thieving_skill;
  record.last_day_played = record.last_stat_day = kDemoDay;
  record.counters_day = kDemoDay;
  Copy(record.time_entered, sizeof record.time_entered, "12:00");
  record.on_now = account == 0 ? 1 : 0;  // LORD marks the caller who is in the game
  Copy(record.description_lines[0], sizeof record.description_lines[0], "A traveller come for the tournament.");
  Copy(record.death_cry, sizeof record.death_cry, "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!");
  Copy(record.victory_cry, sizeof record.victory_cry, "YES!, I knew I would conquer you.");
  record.account = account;
  if (account == 0) {
    int slot = 0;
    for (const demo::Carried& carried : demo::kDemoPack) {
      record.inventory[slot] = carried.item;
      record.inventory_uses[slot] = carried.uses;
      ++slot;
    }
  }
  return record;
}

TreasureRecord MakeItem(const demo::DemoItem& demo_item) {
  TreasureRecord item;
  Copy(item.name, sizeof item.name, demo_item.name);
  for (int line = 0; line < 8; ++line) Copy(item.description[line], sizeof item.description[line], demo_item.lines[line]);
  item.picture = demo_item.picture;
  int16_t* dice[] = {&item.defense_dice, &item.strength_dice, &item.hit_point_dice, &item.max_hit_point_dice,
                     &item.charm_dice,   &item.gold_dice,     &item.gem_dice,       &item.experience_dice};
  for (int i = 0; i < 8; ++i) *dice[i] = demo_item.dice[i];
  return item;
}

// An item file: the number of records in the 2-byte header, then the records from 1; numbers no item
// has are blank records.
bool WriteItemFile(const fs::path& path, bool special) {
  int last = 0;
  for (const demo::DemoItem& item : demo::kItems) {
    if ((item.number < 0) == special) last = std::max(last, std::abs(item.number));
  }
  std::vector<unsigned char> bytes(kTreasureHeaderSize + static_cast<size_t>(last) * kTreasureRecordSize, 0);
  bytes[0] = static_cast<unsigned char>(last & 0xFF);
  bytes[1] = static_cast<unsigned char>(last >> 8);
  for (const demo::DemoItem& item : demo::kItems) {
    if ((item.number < 0) != special) continue;
    size_t offset = kTreasureHeaderSize + static_cast<size_t>(std::abs(item.number) - 1) * kTreasureRecordSize;
    write_treasure_record(MakeItem(item), &bytes[offset]);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Text files LORD and the host game read have DOS line ends.
bool WriteText(const fs::path& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
    return false;
  }
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  bool written = std::fwrite(dos.data(), 1, dos.size(), file) == dos.size();
  return std::fclose(file) == 0 && written;
}

bool WriteHandOver(const fs::path& lord) {
  return WriteText(lord / "INFO.1",
                   "0\n3\nRIP NO\nFAIRY NO\n60\nSir Demo\nDemo\nCaller\n0\n0\n0\nINTERNAL\n"
                   "Demo node\nCLEAN MODE OFF\n");
}

bool WriteConfiguration(const fs::path& kelmora, const fs::path& lord) {
  std::string text = "SysopName Demo Sysop\nSystemName The Demo BBS\nBBSDir " + lord.string() +
                     "/\nNodes 1\nTotal_NPCs " + std::to_string(kDemoNpcs) + "\n;DisableLogging\n;FALSE\nShowUninstalled FALSE\n"
                     "MBBS FALSE\nPollTime 50\nMultitasker NONE\n";
  return WriteText(kelmora / "KELMORA.CFG", text);
}

// Screens and archives are built beside the program; links keep them as fresh as the program.
void LinkScreens(const fs::path& from, const fs::path& kelmora) {
  for (const auto& entry : fs::directory_iterator(from)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension == ".ANS" || extension == ".ASC" || extension == ".RIP" || extension == ".ART") {
      fs::path link = kelmora / entry.path().filename();
      fs::remove(link);
      fs::create_symlink(entry.path(), link);
    }
  }
}

int MakeWorld(const fs::path& demo, const fs::path& program) {
  if (!fs::exists(program)) {
    std::fprintf(stderr, "mkdemo: no program at %s\n", program.c_str());
    return 1;
  }
  fs::path lord = demo / "lord";
  fs::path kelmora = demo / "kelmora";
  fs::create_directories(lord);
  fs::create_directories(kelmora);

  bool ok = WriteHandOver(lord) && WriteConfiguration(kelmora, lord) &&
            WriteText(lord / "NODE1.DAT", "; node 1 of the demo BBS\nLOCAL\n0\nNOPORT\n") &&
            WriteText(lord / "TIME.DAT", std::to_string(kDemoDay) + "\n") &&
            WriteText(kelmora / "FAIRTIME.DAT", std::to_string(kDemoDay) + "\n") &&
            WriteItemFile(kelmora / "TREASURE.DAT", false) && WriteItemFile(kelmora / "SPECIAL.DAT", true);
  if (!ok) return 1;

  fs::path link = kelmora / "qarnair";
  fs::remove(link);
  fs::create_symlink(program, link);
  LinkScreens(program.parent_path(), kelmora);

  // The records go through the host game's own writer, so the demo holds what a visit would write.
  od_control.info_path = lord.string() + "/";
  igm().doorpath = kelmora.string() + "/";
  igm().currentday = kDemoDay;
  // The module never makes LORD's player file; here mkdemo stands for LORD and makes it empty first.
  fs::path players = lord / "PLAYER.DAT";
  if (!fs::exists(players) && !WriteText(players, "")) return 1;
  int16_t account = 0;
  for (const DemoPlayer& demo_player : kPlayers) {
    PlayerRecord record = MakeRecord(demo_player, account);
    if (!WritePlayerInfo(record, account, SOURCE_PLAYER)) return 1;
    ++account;
  }
  // The non-player characters a first visit makes, made by the module's own upkeep: the demo caller's
  // first visit then begins at the main menu, not with their arrival on the node.
  igm().total_npcs = kDemoNpcs;
  igm().lord.account = 0;
  InitNPC();
  // The tables go through the module's own writer.
  EventTable tables[kEventRecords];
  for (const DemoScore& score : kScores) {
    EventTable& table = tables[score.event];
    int place = 0;
    while (table.entry[place].score != 0) ++place;
    table.entry[place] = {score.score, score.account};
  }
  for (int event = 0; event < kEventRecords; ++event) {
    if (!WriteEventInfo(tables[event], event)) return 1;
  }
  std::printf("demo world in %s\n", demo.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  od_control.disable_logging = true;
  if (argc == 3 && std::strcmp(argv[1], "--hand-over") == 0) {
    return WriteHandOver(fs::absolute(argv[2]) / "lord") ? 0 : 1;
  }
  if (argc != 3 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: mkdemo DEMO_DIR PROGRAM      make a demo world for PROGRAM\n"
                 "       mkdemo --hand-over DEMO_DIR  write the demo caller's INFO.1 afresh\n");
    return 1;
  }
  return MakeWorld(fs::absolute(argv[1]).lexically_normal(), fs::absolute(argv[2]).lexically_normal());
}
