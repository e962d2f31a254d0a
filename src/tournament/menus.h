// The tournament's main menu and the event courtyard.
#pragma once

void Title();
// The first caller of a new LORD day pays the day's leaders: on entering the main menu.
void DailyMaintenance();
void CourtYard();
