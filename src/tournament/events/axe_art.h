// The spinning axe of the axe throwing, compiled into the program: one top and one bottom row per turn,
// each drawn where the cursor has been placed (ANSI only), ending with a new line.
#pragma once

struct AxeTurn {
  const char* top;     // drawn at the axe's row
  const char* bottom;  // drawn one row below
};

// Head left, handle flat (also the sliding axe); handle upright, head at the top; handle flat, head
// right; handle upright, head at the bottom. Drawn 2, 3, 4, 1, 2, ... the axe turns end over end.
inline constexpr int kAxeTurnCount = 4;
extern const AxeTurn kAxeTurns[kAxeTurnCount];
