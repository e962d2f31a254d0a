/*
 * Holds the one state all kit sources share, built on first use.
 */
#include "door/kit.h"

#include "door/door.h"

OdControl od_control;

namespace door {

Kit& kit() {
  static Kit state;
  return state;
}

void kit_attach(Link* link, Clock* clock) {
  Kit& k = kit();
  // Must precede the assignments below, which it would otherwise wipe.
  k = Kit{};
  k.link = link;
  k.clock = clock;
  k.last_key_ms = clock ? clock->monotonic_ms() : 0;
}

}  // namespace door
