// KELMORA.CFG as a sysop, an editor or a broken disk may leave it: the kit's reader takes it with the
// module's keywords, and the setup screen reads it by keyword, writes its eleven lines in place and
// reads back what it wrote: the same values, and writing again changes nothing.
#include <cstddef>
#include <cstdint>

#include "door/config_reader.h"
#include "fuzz_world.h"
#include "sdk/core/config.h"
#include "tournament/setup_screen.h"

namespace {

bool same(const SetupFields& a, const SetupFields& b) {
  return a.sysop_name == b.sysop_name && a.bbs_name == b.bbs_name && a.lord_directory == b.lord_directory &&
         a.use_logging == b.use_logging && a.nodes == b.nodes && a.total_npcs == b.total_npcs &&
         a.show_uninstalled == b.show_uninstalled && a.major_bbs == b.major_bbs && a.poll_time == b.poll_time &&
         a.multitasker == b.multitasker && a.install_marker == b.install_marker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8192));
  const std::string path = w.module + "KELMORA.CFG";
  fuzz::write_file(path, text);

  od_control.config_function = MyConfig;
  door::read_config_file(path);  // DoorDir may move the current directory: the next reset moves it back

  SetupFields read = ReadSetupFile(path);
  std::string written = SetupFileText(text, read);
  fuzz::write_file(path, written);
  if (!same(ReadSetupFile(path), read)) fuzz::broken("the values written in place read back the same");
  if (SetupFileText(written, read) != written) fuzz::broken("writing the same values again changes nothing");
  return 0;
}
