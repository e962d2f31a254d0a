// The caller's character sheet and the module's about box.
#pragma once

#include "sdk/core/types.h"

void PlayersInfo(const PlayerRecord& record);
void Information();
