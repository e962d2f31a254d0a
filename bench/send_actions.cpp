// A stand-in for the other nodes of the delivery figure: sends actions to one node the way a node does
// (the module's own sending code), and says when each one was in the node's ACTION file.
//
//   send_actions MODULE_DIR NODE SENDER COUNT MAX_PAUSE_MS
//
// Action i of sender s carries the tag <As.i> (two and three digits) in its first text. For each action
// sent it prints "s i NANOSECONDS", the monotonic clock just after the append. Between actions it pauses
// up to MAX_PAUSE_MS (seeded by the sender number).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdk/nodes/actions.h"
#include "sdk/core/module.h"
#include "sdk/core/paths.h"

namespace {

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: send_actions MODULE_DIR NODE SENDER COUNT MAX_PAUSE_MS\n");
    return 2;
  }
  igm().doorpath = with_separator(argv[1]);
  const int node = std::atoi(argv[2]);
  const int sender = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  const int max_pause_ms = std::atoi(argv[5]);
  unsigned seed = 1u + static_cast<unsigned>(sender);
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (max_pause_ms > 0) usleep(static_cast<useconds_t>((seed >> 8) % (static_cast<unsigned>(max_pause_ms) * 1000u)));
    char text[64];
    std::snprintf(text, sizeof text, "`bright green`A bench action <A%02d.%03d>`green`", sender, i);
    SendAction(text, "", "", ActionChanges{}, node, MODE_NODES, 0, 0);
    std::printf("%d %d %lld\n", sender, i, static_cast<long long>(monotonic_ns()));
    std::fflush(stdout);
  }
  return 0;
}
