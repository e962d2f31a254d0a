// The archives QARNANS.ART and QARNASC.ART as any file may hold them, read for a screen by name; and a
// screen packed into an archive (as qarnpack packs it): shown from the archive, it leaves the caller's
// screen as the screen file itself does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_world.h"
#include "sdk/screens/archive.h"
#include "sdk/screens/screens.h"

namespace {

// The caller's screen after `show`, on a fresh kit.
door::ShadowScreen shown(void (*show)(const std::string&), const std::string& name) {
  fuzz::World& w = fuzz::world();
  door::kit_attach(&w.link, &w.clock);
  show(name);
  return door::kit().screen;
}

bool same_screen(const door::ShadowScreen& a, const door::ShadowScreen& b) {
  if (a.row != b.row || a.column != b.column) return false;
  for (int row = 0; row < door::kRows; ++row)
    for (int column = 0; column < door::kColumns; ++column)
      if (a.cells[row][column].ch != b.cells[row][column].ch || a.cells[row][column].attrib != b.cells[row][column].attrib)
        return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::Input input(data, size);
  uint8_t shape = input.byte();
  std::string name = input.text(kArchiveNameMax + 2);
  std::string content = input.rest().substr(0, 16384);

  // Any bytes as an archive.
  fuzz::write_file(w.module + "QARNANS.ART", content);
  fuzz::write_file(w.module + "QARNASC.ART", content);
  SendArchive(name.c_str(), (shape & 1) ? ARCHIVE_ANSI : ARCHIVE_PLAIN);

  // The screen packed, and shown both ways (a name that is no file name in the module directory aside).
  if (name.find('/') != std::string::npos || name == "." || name == "..") return 0;
  std::string archive, error;
  if (!PackArchiveEntry(name, content, ArchiveText::kCoded, archive, error)) return 0;
  fuzz::write_file(w.module + "QARNANS.ART", archive);
  fuzz::write_file(w.module + name + ".ANS", content);
  door::ShadowScreen from_file = shown([](const std::string& screen) {
    od_send_file((fuzz::world().module + screen + ".ANS").c_str());
  }, name);
  door::ShadowScreen from_archive = shown([](const std::string& screen) { SendArchive(screen.c_str(), ARCHIVE_ANSI); }, name);
  if (!same_screen(from_file, from_archive)) fuzz::broken("a packed screen shows as its file does");
  return 0;
}
