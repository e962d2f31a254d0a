// What the riding games share on their field: the ground signs that scroll past, and moving a strip of
// the screen sideways by a rectangle copy.
#pragma once

// One ground sign where the cursor stands, chosen by g_rand(3): a green, bright green or brown "^", or
// a blank in the colour in force.
void PrintGroundSign();

// The cells of a rectangle copied so that its top-left cell lands on (to_top, to_left), through the
// module's screen buffer, which the games use as scratch.
void CopyCells(int left, int top, int right, int bottom, int to_left, int to_top);

// A key as the games read it: upper case.
char UpperKey(char key);
