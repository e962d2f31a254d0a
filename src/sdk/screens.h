// Screen files, the module's archives and the art compiled into the program.
#pragma once

void g_clr_scr();
// Shows screen `name` as RIP, ANSI or plain text, each falling back to its archive. 1 when shown.
int g_send_file(const char* name);
// Shows an archive entry; kind -3 RIP, -4 ANSI, -5 plain. 1 when the entry was found.
int SendArchive(const char* name, int kind);
void DisplayImbedded(const char* plain, const char* ansi, const char* avatar, const char* rip);

extern const char szAxe1topANS[];
extern const char szAxe1botANS[];
extern const char szAxe2topANS[];
extern const char szAxe2botANS[];
extern const char szAxe3topANS[];
extern const char szAxe3botANS[];
extern const char szAxe4topANS[];
extern const char szAxe4botANS[];
