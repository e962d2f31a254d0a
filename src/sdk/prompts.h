// Key input with idle polling, prompt boxes, pauses and random numbers.
#pragma once

#include <cstdint>

char GetMenu();
char PromptBox(const char* line1, const char* line2, const char* keys, int position);
void PromptString(const char* prompt_text, char* buffer, int maxlength, unsigned char lowest,
                  unsigned char highest, int position);
// kind 1 gold, 0 gems (checked and taken from the player), 3 any amount.
int32_t GetAmount(const char* line1, const char* line2, int kind);
void pause();
int16_t g_rand(int16_t n);
int32_t l_rand(int32_t n);
// Seeds the 15-bit generator behind g_rand and l_rand.
void g_srand(uint32_t seed);
