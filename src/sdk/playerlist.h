// The list of every character the host game knows, rebuilt from the files on each call.
#pragma once

#include "sdk/types.h"

void GetPlayersList(int include_npcs);
void FreePlayersList();
