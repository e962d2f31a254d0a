// The list of every character the host game knows, rebuilt from the files on each call.
#pragma once

#include "sdk/core/types.h"

enum ListScope : int { LIST_PLAYERS = 0, LIST_WITH_NPCS = 1 };
void GetPlayersList(int include_npcs);
void FreePlayersList();
