// The floor under the idle figure: a process that only waits for a key in passes of a few milliseconds,
// on a terminal and a pipe of its own the way the door kit does, and does nothing else. What it costs per
// wake-up is what the machine charges for one.
//
//   idle_floor MILLISECONDS      ends when standard input has a byte, ends or fails
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const int pass_ms = argc > 1 ? std::atoi(argv[1]) : 50;
  int signal_pipe[2];
  if (pipe(signal_pipe) != 0) return 1;
  for (;;) {
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    if (poll(waits, 2, pass_ms) != 0) return 0;
  }
}
