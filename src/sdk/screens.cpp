#include "sdk/screens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/archive.h"
#include "sdk/files.h"
#include "sdk/globals.h"

// The spinning axe of the axe throwing, one top and one bottom row per turn (CP437 half and full blocks).
const char szAxe1topANS[] = "\x1b[0;1m\xdc\x1b[0m\r\n";
const char szAxe1botANS[] = "\x1b[0m\xdf\x1b[0;33m\xdf\xdf\xdf\xdf\x1b[0m\r\n";
const char szAxe2topANS[] = "\x1b[2C\x1b[0;33;47m\xdc\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe2botANS[] = "\x1b[2C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe3topANS[] = "\x1b[0;33m\xdc\xdc\xdc\xdc\x1b[0m\xdc\x1b[0m\r\n";
const char szAxe3botANS[] = "\x1b[4C\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe4topANS[] = "\x1b[3C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe4botANS[] = "\x1b[2C\x1b[0;1m\xdc\x1b[0;33;47m\xdf\x1b[0m\r\n";

namespace {

// The three forms of a screen, in the order they are tried.
struct ScreenKind {
  int kind;               // SendArchive's kind
  const char* extension;  // of the screen file and, after the program's prefix, of the archive
};
constexpr ScreenKind kRip{-3, "RIP"};
constexpr ScreenKind kAnsi{-4, "ANS"};
constexpr ScreenKind kPlain{-5, "ASC"};

// "QARN" + "ANS" + ".ART": the archives carry the first four letters of the program's name.
std::string archive_path(const char* extension) {
  std::string prefix = executable.substr(0, 4);
  std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return host_file(doorpath + prefix + extension + ".ART");
}

int send_screen(const char* name, const ScreenKind& form) {
  std::string path = host_file(doorpath + name + "." + form.extension);
  if (od_send_file(path.c_str())) return 1;
  return SendArchive(name, form.kind);
}

}  // namespace

void g_clr_scr() {
  od_clr_scr();
  if (od_control.user_rip) {
    g_send_file("ZEP_KEYS");
    od_printf("``\n\r\n\r");
  }
}

int g_send_file(const char* name) {
  int shown = 0;
  if (od_control.user_rip) shown = send_screen(name, kRip);
  if (!shown && od_control.user_ansi) shown = send_screen(name, kAnsi);
  if (!shown) shown = send_screen(name, kPlain);
  // Terminals that answer Ctrl-E send their answerback for the ENQ bytes a screen holds: let it
  // arrive, then throw it away so it is not taken for the caller's keys.
  if (answered == 1) {
    mswait(500);
    while (od_get_key(false) != 0) {
    }
  }
  return shown;
}

int SendArchive(const char* name, int kind) {
  const ScreenKind* form = nullptr;
  for (const ScreenKind* candidate : {&kRip, &kAnsi, &kPlain}) {
    if (candidate->kind == kind) form = candidate;
  }
  if (form == nullptr) return 0;
  std::string path = archive_path(form->extension);
  if (!file_exists(path)) return 0;  // the shared open would create it
  FILE* file = gopen(path, G_TEXT, SH_SHARED_READ);
  if (file == nullptr) return 0;
  ArchiveReader reader(file);
  bool found = reader.find(name);
  std::string line;
  while (found && reader.next_line(line)) {
    od_disp_emu(line.c_str(), true);
    if (form == &kPlain) od_disp_str("\r\n");
    if (od_get_key(false) != 0) break;  // the caller cut the screen short; the key is spent
  }
  std::fclose(file);
  return found ? 1 : 0;
}

void DisplayImbedded(const char* plain, const char* ansi, const char* avatar, const char* rip) {
  if (rip != nullptr && od_control.user_rip) {
    od_disp(rip, std::strlen(rip), false);
    const char* local = avatar != nullptr ? avatar : ansi != nullptr ? ansi : plain;
    if (local != nullptr) od_disp_emu(local, false);
    return;
  }
  if (avatar != nullptr && od_control.user_avatar) {
    od_disp_emu(avatar, true);
  } else if (ansi != nullptr && od_control.user_ansi) {
    od_disp_emu(ansi, true);
  } else if (plain != nullptr) {
    od_disp_emu(plain, true);
  }
}
