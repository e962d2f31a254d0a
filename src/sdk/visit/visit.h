// The start of a visit, its end, and the node's leftover files.
#pragma once

#include <optional>

// Start of a visit: module defaults, kit settings, the hand-over file, the kit's start, the information
// screen (show_info 1, LORD's form) or a quiet Ctrl-E test (0, the host form), the first save.
// minutes, when given (the host form's argument), is the caller's time limit in place of the hand-over
// file's: it is in force before the kit starts, so the kit never checks or logs the file's value.
void InitLord(int show_info, std::optional<int> minutes = std::nullopt);
// The LORD form's Ctrl-E test, with a warning for a terminal that answers.
void AnswerbackTest();

// The kit's before-exit callback, run once by od_exit however the visit ends: spell bonuses taken back,
// the node's files removed, the record saved and LORD's hand-over file written back. When the record or
// the hand-over file could not go back, the program ends with errorlevel 1.
void BeforeExitFunction();
// Deletes the node's temporary files (presence, chat and action files) and the caller's OUT.<account>.
void RemoveTempFiles();
