// Nodes entering scores into QARNINFO.DAT at the same moment, raced so that every update leaves a trace
// that a lost one would miss (the score race test and bench/score_writers count updates the same way).
//
// Writer w plays account w in the table of event w / 8: eight players to a table, so every player
// always has its place. It enters a new best (2, 4, 6, ...), then a score one below it, which that best
// must keep out: the second update gets back the table as it then stands, and there must find the new
// best and, for every other writer of the table, at least the best that writer has reported entered.
// A best that another node's update wrote over (a lost update) shows the next time its writer or any
// other writer of its table looks, and the final tables must hold every writer's last best.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>

#include "tournament/scores.h"

namespace score_race {

constexpr int kPlayersPerTable = 8;
constexpr int kMaxWriters = kPlayersPerTable * (EVENT_JOUST + 1);

inline int16_t table_of(int writer) { return static_cast<int16_t>(writer / kPlayersPerTable); }

// What the writers share, in memory shared by their processes.
struct Board {
  std::atomic<int16_t> best[kMaxWriters];  // each writer's last best that reached the file
  std::atomic<int> refused{0};             // updates whose open was refused or whose write failed
  std::atomic<int> lost{0};                // updates whose trace was missing when next looked for
  std::atomic<int64_t> longest_us{0};      // the longest single update, waits included
};
static_assert(std::atomic<int16_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

// A board that the processes forked after it share; nullptr when there is no memory for one.
inline Board* new_board() {
  void* memory = ::mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : new (memory) Board{};
}
inline void free_board(Board* board) { ::munmap(board, sizeof(Board)); }

inline int score_in(const EventTable& table, int account) {
  for (const EventEntry& entry : table.entry)
    if (entry.account == account && entry.score != 0) return entry.score;
  return 0;
}

// The update, timed.
inline ScoreEntry timed_update(Board& board, int16_t event, int16_t account, int16_t score) {
  auto begun = std::chrono::steady_clock::now();
  ScoreEntry entry = EnterScore(event, account, score);
  int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count();
  for (int64_t longest = board.longest_us.load(); us > longest && !board.longest_us.compare_exchange_weak(longest, us);) {
  }
  return entry;
}

// Writer `writer` of `writers`: `pairs` times a new best and a score it must keep out.
inline void run_writer(Board& board, int writer, int writers, int pairs) {
  const int16_t event = table_of(writer);
  const int first = event * kPlayersPerTable;
  const int end = std::min(writers, first + kPlayersPerTable);
  for (int k = 1; k <= pairs; ++k) {
    const auto best = static_cast<int16_t>(2 * k);
    ScoreEntry entered = timed_update(board, event, static_cast<int16_t>(writer), best);
    if (!entered.recorded) {
      ++board.refused;
      continue;
    }
    if (entered.rank == 0) {  // a better score of its own stood there: nothing this writer entered
      ++board.lost;
      continue;
    }
    board.best[writer] = best;
    int16_t reported[kPlayersPerTable];
    for (int other = first; other < end; ++other) reported[other - first] = board.best[other];
    ScoreEntry kept_out = timed_update(board, event, static_cast<int16_t>(writer), static_cast<int16_t>(best - 1));
    if (!kept_out.read) {
      ++board.refused;
      continue;
    }
    bool traced = kept_out.rank == 0;
    for (int other = first; other < end; ++other) traced = traced && score_in(kept_out.table, other) >= reported[other - first];
    if (!traced) ++board.lost;
  }
}

// After the race: writers whose last best is not in the file.
inline int missing_at_the_end(const Board& board, int writers) {
  int missing = 0;
  for (int writer = 0; writer < writers; ++writer) {
    EventTable table;
    if (!GetEventInfo(table, table_of(writer)) || score_in(table, writer) != board.best[writer]) ++missing;
  }
  return missing;
}

}  // namespace score_race
