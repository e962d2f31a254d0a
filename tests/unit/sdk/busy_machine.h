// A machine kept busy while a race between nodes runs: QARNAIR_BUSY_PER_CORE=N starts N processes per
// processor that only spin, for as long as the BusyMachine stands. Without it nothing is started: the
// races must pass on a loaded machine, and this is how one is loaded at will (say eight per core,
// ten runs in a row) without a script beside the tests.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

class BusyMachine {
 public:
  BusyMachine() {
    const char* per_core = std::getenv("QARNAIR_BUSY_PER_CORE");
    long count = per_core ? std::atol(per_core) * ::sysconf(_SC_NPROCESSORS_ONLN) : 0;
    for (long i = 0; i < count; ++i) {
      pid_t pid = ::fork();
      if (pid < 0) break;
      if (pid == 0) spin();
      spinners_.push_back(pid);
    }
  }
  ~BusyMachine() {
    for (pid_t pid : spinners_) ::kill(pid, SIGKILL);
    for (pid_t pid : spinners_) ::waitpid(pid, nullptr, 0);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  [[noreturn]] static void spin() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    ::alarm(600);
    volatile int busy = 0;
    for (;;) (void)busy;  // a volatile read each turn: the loop is not optimised away
  }
  std::vector<pid_t> spinners_;
};
