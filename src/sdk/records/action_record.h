// What one node does to another's character: three texts and the changes of thirteen record fields.
// It travels in ACTION files between nodes and as LORD mail to an account.
#pragma once

#include <cstdint>

// Each change is added to the receiver's field of the same name.
struct ActionChanges {
  int16_t hit_points = 0;
  int16_t max_hit_points = 0;
  int16_t charm = 0;
  int32_t experience = 0;
  int32_t gold = 0;
  int32_t bank = 0;
  int16_t lays = 0;
  int16_t kids = 0;
  int16_t strength = 0;
  int16_t defense = 0;
  int16_t forest_fights = 0;
  int16_t player_fights = 0;
  int16_t gems = 0;
};

// The 392-byte record of ACTION.n and ACTTEMP.n.
struct ActionRecord {
  static constexpr int kTextBytes = 120;
  static constexpr int kSize = 392;
  char text1[kTextBytes] = {};
  char text2[kTextBytes] = {};
  char text3[kTextBytes] = {};
  ActionChanges changes;
};
