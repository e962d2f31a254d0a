// Key input, prompt boxes, the amount prompt and random numbers, for code that uses them all.
#pragma once

#include "sdk/amount.h"
#include "sdk/key_wait.h"
#include "sdk/prompt_box.h"
#include "sdk/random.h"
