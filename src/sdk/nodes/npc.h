// The host game's non-player characters, records 0 to total_npcs - 1 of NPC.DAT in the module directory:
// made when there are none, replaced when dead, and grown a little once per change of caller.
#pragma once

// The upkeep at the start of a LORD-form visit, after the caller's record and hand-over are loaded.
// LASTONE.ON remembers the caller it last ran for: the same caller again does nothing.
void InitNPC();
// Fills `opponent` with a new random character and a name no other character has; the fields it does
// not set keep what `opponent` held (the template's inventory and descriptions).
void MakeNPC();
