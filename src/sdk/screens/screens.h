// Screen files, the module's archives and the art compiled into the program.
#pragma once

void g_clr_scr();
// Shows screen `name` as RIP, ANSI or plain text, each falling back to its archive. 1 when shown.
int g_send_file(const char* name);
// Which archive SendArchive reads.
enum ArchiveKind : int { ARCHIVE_RIP = -3, ARCHIVE_ANSI = -4, ARCHIVE_PLAIN = -5 };
// Shows an archive entry of an ArchiveKind. 1 when the entry was found.
int SendArchive(const char* name, int kind);
void DisplayImbedded(const char* plain, const char* ansi, const char* avatar, const char* rip);
