// The kit's own state, shared by its source files. Nothing outside src/door includes this,
// except tests, which use kit_attach to run the kit on a FakeLink and a VirtualClock.
#pragma once

#include <cstdint>
#include <string>

#include "door/link.h"

namespace door {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Cell {
  unsigned char ch = ' ';
  uint8_t attrib = 0x07;
};

// What the caller's terminal shows: kept equal to it by interpreting every byte sent.
struct ShadowScreen {
  Cell cells[kRows][kColumns];
  int row = 1;       // cursor, from 1
  int column = 1;
  int saved_row = 1;
  int saved_column = 1;
  uint8_t attrib = 0x07;   // current drawing attribute on the terminal
};

struct Kit {
  Link* link = nullptr;
  Clock* clock = nullptr;
  bool started = false;

  // Output side.
  ShadowScreen screen;
  int sent_attrib = -1;     // attribute last sent to the caller, -1 before any

  // Input side.
  std::string pending_keys;        // bytes received and not yet taken as keys
  int64_t last_key_ms = 0;         // for the inactivity timer
  int64_t visit_start_ms = 0;      // for the time limit
  bool carrier_lost = false;
  bool exiting = false;
};

Kit& kit();

// Points the kit at a link and clock (tests: a FakeLink and a VirtualClock) and resets all its state.
void kit_attach(Link* link, Clock* clock);

}  // namespace door
