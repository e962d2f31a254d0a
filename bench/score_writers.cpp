// score_writers: nodes ending games into the score tables at the same moment, for bench/run.
//
//   score_writers MODULE_DIR WRITERS UPDATES
//
// Starts WRITERS processes, each a player of its own, released together; each makes UPDATES updates of
// MODULE_DIR/QARNINFO.DAT (made afresh) through the module's own update, eight players to a table, in
// the race of tests/unit/tournament/score_race.h: a new best, then a score that best must keep out,
// whose update brings back the table and so checks that no earlier update was lost. Prints one line:
//
//   writers W updates N seconds S per_second R refused F lost L longest_ms M
//
// refused: updates whose open gave up on the file; lost: updates whose trace was missing when next
// looked for, and writers whose last best is not in the file at the end; longest_ms: the longest single
// update, its wait for the file included.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/kit.h"
#include "score_race.h"
#include "sdk/core/module.h"

namespace {

// Nobody watches the writers: what they would show (collision notices) goes nowhere.
class Nowhere final : public door::Link {
 public:
  void send(const char*, size_t) override {}
  int receive(char*, size_t, int) override { return 0; }
};

[[noreturn]] void write_scores(score_race::Board& board, int writer, int writers, int updates, int start_fd) {
  char go;
  (void)!::read(start_fd, &go, 1);
  static door::RealClock clock;
  static Nowhere link;
  door::kit_attach(&link, &clock);
  score_race::run_writer(board, writer, writers, updates / 2);
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: score_writers MODULE_DIR WRITERS UPDATES\n");
    return 2;
  }
  int writers = std::atoi(argv[2]);
  int updates = std::atoi(argv[3]);
  // Two updates to a best, and every best must fit the table's 16 bits.
  if (writers < 1 || writers > score_race::kMaxWriters || updates < 2 || updates % 2 != 0 || updates > 32766) {
    std::fprintf(stderr, "score_writers: 1 to %d writers, an even number of updates up to 32766\n",
                 score_race::kMaxWriters);
    return 2;
  }
  igm().doorpath = std::string(argv[1]) + "/";
  std::remove((igm().doorpath + "QARNINFO.DAT").c_str());
  score_race::Board* board = score_race::new_board();
  if (!board) return 2;

  int start[2];
  if (::pipe(start) != 0) return 2;
  std::vector<pid_t> children;
  for (int writer = 0; writer < writers; ++writer) {
    pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      ::close(start[1]);
      write_scores(*board, writer, writers, updates, start[0]);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  auto begun = std::chrono::steady_clock::now();
  ::close(start[1]);  // every writer starts now
  int refused = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) refused += updates;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

  refused += board->refused;
  int lost = board->lost + score_race::missing_at_the_end(*board, writers);
  int total = writers * updates;
  std::printf("writers %d updates %d seconds %.4f per_second %.0f refused %d lost %d longest_ms %.1f\n", writers, total,
              seconds, total / seconds, refused, lost, static_cast<double>(board->longest_us) / 1000);
  score_race::free_board(board);
  return refused == 0 && lost == 0 ? 0 : 1;
}
