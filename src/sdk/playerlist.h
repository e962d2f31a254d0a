// The list of every character the host game knows, rebuilt from the files on each call.
#pragma once

#include "sdk/types.h"

void GetPlayersList(int include_npcs);
void FreePlayersList();
// Where the list's nodes come from: none when memory is short. Tests point it elsewhere.
extern PlayerListNode* (*new_list_node)();
