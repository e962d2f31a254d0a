/*
 * Defines the process-wide settings and records with their starting values, and puts them back to
 * those values on request. A starting value stands both in its definition and in ResetGlobals, so
 * a change to one needs the same change to the other, or a reset run starts differently from a
 * fresh process.
 */
#include "sdk/globals.h"

#include "sdk/playerlist.h"

#include <cstring>

std::string executable = "qarnair";
std::string description = "`$B`%`^renwick `$T`%`^ournament of `#K`5elmora";
int8_t thisigm = 5;
std::string doorpath;
std::string configfile;
std::string node;
int8_t majorbbs = 0;
int16_t security = 0;
int16_t exit_on_death = 1;

int16_t nodes = 0;
int8_t total_npcs = 0;
uint16_t polltime = 0;
uint8_t time_op = 0;

uint8_t answered = 0;
int8_t read_lord = 0;
LordHandOver lord;

PlayerRecord player;
PlayerRecord opponent;
PlayerRecord npc;
int16_t currentday = 0;
int16_t thisbbs = 0;
int opponent_node = 0;

PlayerListNode* list = nullptr;
int16_t spell[6] = {};
int16_t max_resurrections = 3;

char prompt[128] = {};
unsigned char screen[4000] = {};

void ResetGlobals() {
  executable = "qarnair";
  description = "`$B`%`^renwick `$T`%`^ournament of `#K`5elmora";
  thisigm = 5;
  doorpath.clear();
  configfile.clear();
  node.clear();
  majorbbs = 0;
  security = 0;
  exit_on_death = 1;
  nodes = 0;
  total_npcs = 0;
  polltime = 0;
  time_op = 0;
  answered = 0;
  read_lord = 0;
  lord = LordHandOver{};
  player = PlayerRecord{};
  opponent = PlayerRecord{};
  npc = PlayerRecord{};
  currentday = 0;
  thisbbs = 0;
  opponent_node = 0;
  // The list goes through its own release function: setting the pointer to null here would lose
  // the nodes it still leads to.
  FreePlayersList();
  std::memset(spell, 0, sizeof spell);
  max_resurrections = 3;
  std::memset(prompt, 0, sizeof prompt);
  std::memset(screen, 0, sizeof screen);
}
