// LORD's hand-over file INFO.<node>, the node file and the presence file.
#pragma once

// The most minutes a hand-over can give a caller: LORD and the kit keep them in 16 bits.
constexpr int kMinutesMax = 32767;

// Reads INFO.<node> and NODE<node>.DAT from the info path into the kit and `lord`, loads the caller's
// record and writes the presence file; ends the program with errorlevel 1 when it cannot (kit not started).
void lordinfo();
// Writes INFO.<node> back whole (CR LF line ends) with the minutes left. False, after saying so on the
// screen and in the log, when it could not: LORD's file is then as it was.
bool WriteLordInfo();
