// The spinning axe of the axe throwing, compiled into the program: one top and one bottom row per turn.
#pragma once

extern const char szAxe1topANS[];
extern const char szAxe1botANS[];
extern const char szAxe2topANS[];
extern const char szAxe2botANS[];
extern const char szAxe3topANS[];
extern const char szAxe3botANS[];
extern const char szAxe4topANS[];
extern const char szAxe4botANS[];
