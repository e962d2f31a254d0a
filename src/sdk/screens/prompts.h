// Key input, prompt boxes, the amount prompt and random numbers, for code that uses them all.
#pragma once

#include "sdk/screens/amount.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/prompt_box.h"
#include "sdk/core/random.h"
