// LORD's hand-over file INFO.<node> and node file NODE<node>.DAT as any LORD, BBS or hand may leave them
// (for an account the player file holds): the visit reads them and writes INFO.<node> back, and what it
// writes back reads in again as the same file.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "sdk/nodes/presence.h"
#include "sdk/visit/handover.h"

namespace {

std::string hand_over_and_back(const std::string& info) {
  fuzz::World& w = fuzz::world();
  fuzz::write_file(w.lord + "INFO.1", info);
  lordinfo();
  if (!WriteLordInfo()) fuzz::broken("INFO.1 is written back");
  ReleaseNode();
  return fuzz::read_file(w.lord + "INFO.1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::write_players(1);
  fuzz::Input input(data, size);
  fuzz::write_file(w.lord + "NODE1.DAT", input.text(1024));
  // The first line names account 0: a file without an account the player file holds ends the start,
  // which the tests see; here every other line is anybody's.
  std::string back = hand_over_and_back("0\r\n" + input.rest().substr(0, 4096));
  const OdControl kit = od_control;
  if (hand_over_and_back(back) != back) fuzz::broken("what was written back reads in as the same file");
  if (od_control.user_handle != kit.user_handle || od_control.user_timelimit != kit.user_timelimit)
    fuzz::broken("the caller read twice is the same caller");
  return 0;
}
