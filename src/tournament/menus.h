// The tournament's main menu and the event courtyard.
#pragma once

void Title();
void CourtYard();
