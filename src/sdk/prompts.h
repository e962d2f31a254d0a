// Key input with idle polling, prompt boxes, pauses and random numbers.
#pragma once

#include <cstdint>

// What a node does for its caller between keys: take in the actions other nodes sent, and watch the
// caller's life. The services that do this install themselves here; while a slot is empty nothing is
// done for it. Every menu pass and GetMenu's wait run them (NodeUpkeep, and GetMenu's own pass rule).
struct IdleWork {
  void (*take_actions)() = nullptr;  // actions from other nodes: every third pass of a key wait
  void (*life_watch)() = nullptr;    // the life watch: every pass
};
extern IdleWork idle_work;

// Both, once: how every menu pass begins.
void NodeUpkeep();

// One key, upper case, never 0. Keys typed before the call are dropped. With polltime 0 it waits
// blocking and runs the upkeep once after the key; otherwise each pass of its wait runs the upkeep
// (actions every third pass) and then waits up to polltime ms for a key.
char GetMenu();
// Boxed two-line prompt titled "Make your choice"; keys is "ANY" or the list of accepted keys.
// position 0 puts the box in the middle, anything else at the bottom. Returns the key chosen.
char PromptBox(const char* line1, const char* line2, const char* keys, int position);
// Boxed prompt titled "Answer" that reads a line of at most maxlength characters from lowest to
// highest into buffer (which holds maxlength + 1 bytes).
void PromptString(const char* prompt_text, char* buffer, int maxlength, unsigned char lowest,
                  unsigned char highest, int position);
// Kinds of GetAmount.
enum : int { AMOUNT_GEMS = 0, AMOUNT_GOLD = 1, AMOUNT_ANY = 3 };
// Boxed amount prompt titled "Enter an Amount". Gold and gems are checked against what the caller has
// and taken (the record is saved); refused amounts give 0. AMOUNT_ANY returns what was typed.
int32_t GetAmount(const char* line1, const char* line2, int kind);
// The pause: "< Press any key to continue >" and one key. (Named g_pause: the C library's pause()
// from <unistd.h> takes the plain name.)
void g_pause();
// Random integers from 0 to n inclusive.
int16_t g_rand(int16_t n);
int32_t l_rand(int32_t n);
// Seeds the 15-bit generator behind g_rand and l_rand (from the clock at the start of a visit).
void g_srand(uint32_t seed);
// The generator itself: 0 to 32767.
int g_rand15();
