#include "sdk/screens/screens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "door/door.h"
#include "sdk/screens/archive.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"

namespace {

// The three forms of a screen, in the order they are tried.
struct ScreenKind {
  int kind;               // SendArchive's kind
  const char* extension;  // of the screen file and, after the program's prefix, of the archive
};
constexpr ScreenKind kRip{ARCHIVE_RIP, "RIP"};
constexpr ScreenKind kAnsi{ARCHIVE_ANSI, "ANS"};
constexpr ScreenKind kPlain{ARCHIVE_PLAIN, "ASC"};

// "QARN" + "ANS" + ".ART": the archives carry the first four letters of the program's name.
std::string archive_path(const char* extension) {
  std::string prefix = igm().executable.substr(0, 4);
  std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return host_file(igm().doorpath + prefix + extension + ".ART");
}

int send_screen(const char* name, const ScreenKind& form) {
  std::string path = host_file(igm().doorpath + name + "." + form.extension);
  if (od_send_file(path.c_str())) return 1;
  return SendArchive(name, form.kind);
}

// A screen neither beside the program nor in an archive: the sysop learns of it once a visit, not at
// every menu that would have shown it.
void log_missing_screen(const char* name) {
  static std::set<std::string> logged;
  if (!logged.insert(name).second) return;
  log_line("Screen missing: %s (no %s.ANS or .ASC in %s, nor in the archives; qarncheck lists every one)", name,
           name, igm().doorpath.c_str());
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
  if (!shown) log_missing_screen(name);
  // Terminals that answer Ctrl-E send their answerback for the ENQ bytes a screen holds: let it
  // arrive, then throw it away so it is not taken for the caller's keys.
  if (igm().answered == 1) {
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
  SharedFile file = gopen(path, G_TEXT, SH_SHARED_READ);
  if (!file) return 0;
  ArchiveReader reader(file.get());
  bool found = reader.find(name);
  std::string line;
  while (found && reader.next_line(line)) {
    od_disp_emu(line.c_str(), true);
    if (form == &kPlain) od_disp_str("\r\n");
    if (od_get_key(false) != 0) break;  // the caller cut the screen short; the key is spent
  }
  return found ? 1 : 0;
}
