// LORD's hand-over file INFO.<node>, the node file, the presence file and the start of a visit.
#pragma once

void InitLord(int show_info);
void lordinfo();
void WriteLordInfo();
