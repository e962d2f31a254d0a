// The start of a visit, its end, and the node's leftover files.
#pragma once

// Start of a visit: module defaults, kit settings, the hand-over file, the kit's start, the information
// screen (show_info 1, LORD's form) or a quiet Ctrl-E test (0, the host form), the first save.
void InitLord(int show_info);
// The LORD form's Ctrl-E test, with a warning for a terminal that answers.
void AnswerbackTest();

void BeforeExitFunction();
void RemoveTempFiles();
