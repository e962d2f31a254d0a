// score_writers: nodes ending games into one event's table at the same moment, for bench/run.
//
//   score_writers MODULE_DIR WRITERS UPDATES
//
// Starts WRITERS processes, each a player of its own, released together; each enters UPDATES different
// scores into the joust's table of MODULE_DIR/QARNINFO.DAT (made afresh) through the module's own
// update. Prints one line:
//
//   writers W updates N seconds S per_second R failed F lost L
//
// failed: updates whose open found the table held past all its retries; lost: places of the final
// table that differ from the table the same scores give one after another (no update may be lost).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/kit.h"
#include "sdk/core/module.h"
#include "tournament/scores.h"

namespace {

constexpr int kEvent = EVENT_JOUST;

// Nobody watches the writers: what they would show (collision notices) goes nowhere.
class Nowhere final : public door::Link {
 public:
  void send(const char*, size_t) override {}
  int receive(char*, size_t, int) override { return 0; }
};

// Writer w's scores: 1 + w + writers * k for each k, in an order of its own; all different.
int16_t score_of(int writer, int writers, int update, int updates) {
  int k = (update * 7919 + writer * 13) % updates;
  return static_cast<int16_t>(1 + writer + writers * k);
}

[[noreturn]] void write_scores(int writer, int writers, int updates, int start_fd) {
  char go;
  (void)!::read(start_fd, &go, 1);
  static door::RealClock clock;
  static Nowhere link;
  door::kit_attach(&link, &clock);
  int failed = 0;
  for (int update = 0; update < updates; ++update) {
    if (!EnterScore(kEvent, static_cast<int16_t>(writer), score_of(writer, writers, update, updates)).read) ++failed;
  }
  ::_exit(failed > 255 ? 255 : failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: score_writers MODULE_DIR WRITERS UPDATES\n");
    return 2;
  }
  int writers = std::atoi(argv[2]);
  int updates = std::atoi(argv[3]);
  // Every score must fit the table's 16 bits, and 7919 must be prime to the count for each to come once.
  if (writers < 1 || writers > kMaxAccounts || updates < 1 || writers * updates > 32767 || updates % 7919 == 0) {
    std::fprintf(stderr, "score_writers: 1 to 150 writers, writers x updates at most 32767\n");
    return 2;
  }
  igm().doorpath = std::string(argv[1]) + "/";
  std::remove((igm().doorpath + "QARNINFO.DAT").c_str());

  int start[2];
  if (::pipe(start) != 0) return 2;
  std::vector<pid_t> children;
  for (int writer = 0; writer < writers; ++writer) {
    pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      ::close(start[1]);
      write_scores(writer, writers, updates, start[0]);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  auto begun = std::chrono::steady_clock::now();
  ::close(start[1]);  // every writer starts now
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failed += WIFEXITED(status) ? WEXITSTATUS(status) : updates;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

  EventTable one_after_another;
  for (int writer = 0; writer < writers; ++writer) {
    for (int update = 0; update < updates; ++update) {
      EventTable next;
      PlaceScore(one_after_another, static_cast<int16_t>(writer), score_of(writer, writers, update, updates), next);
      one_after_another = next;
    }
  }
  EventTable raced;
  int lost = kTableEntries;
  if (GetEventInfo(raced, kEvent)) {
    lost = 0;
    for (int i = 0; i < kTableEntries; ++i) {
      if (raced.entry[i].score != one_after_another.entry[i].score ||
          raced.entry[i].account != one_after_another.entry[i].account)
        ++lost;
    }
  }
  int total = writers * updates;
  std::printf("writers %d updates %d seconds %.4f per_second %.0f failed %d lost %d\n", writers, total, seconds,
              total / seconds, failed, lost);
  return failed == 0 && lost == 0 ? 0 : 1;
}
