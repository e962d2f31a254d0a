// The module's process-wide settings and records. They live for the whole run; tests reset them with
// ResetGlobals().
#pragma once

#include <cstdint>
#include <string>

#include "sdk/types.h"

extern std::string executable;     // "qarnair", the program's own file name
extern std::string description;    // the module's title in LORD colour codes
extern int8_t thisigm;             // this module's number among the host game's modules
extern std::string doorpath;       // the module directory, ending in '/'
extern std::string configfile;     // doorpath + "KELMORA.CFG"
extern std::string node;           // the node argument as typed (1 to 4 letters or digits)
extern int8_t majorbbs;
extern int16_t security;           // 1 when the host form's hand-over check passed
extern int16_t exit_on_death;

extern int16_t nodes;              // Nodes
extern int8_t total_npcs;          // Total_NPCs
extern uint16_t polltime;          // PollTime, milliseconds between key polls; 0 = blocking
extern uint8_t time_op;            // Multitasker: 5 DV, 6 WIN, 7 OS2, 0 none

extern uint8_t answered;           // the terminal answered Ctrl-E with an answerback string
extern int8_t read_lord;           // the hand-over file has been read
extern LordHandOver lord;

extern PlayerRecord player;
extern PlayerRecord opponent;
extern PlayerRecord npc;
extern int16_t currentday;         // host day number from CURRENT.DAY
extern int16_t thisbbs;            // inter-BBS number of this system: 0
extern int opponent_node;          // node of the current opponent; 252 marks a non-player character

extern PlayerListNode* list;       // the player list, rebuilt by GetPlayersList
extern int16_t spell[6];           // timed spell bonuses in force
extern int16_t max_resurrections;

extern char prompt[128];           // a prompt line formatted before it goes to a prompt box
extern unsigned char screen[4000]; // one 80 x 25 screen of (character, attribute) pairs

// Back to the values a fresh process has (for tests).
void ResetGlobals();
