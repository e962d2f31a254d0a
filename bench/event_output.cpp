// What the events send during play, for bench/run (see event_bench.h). Not a test.
//
//   event_output SCREEN_DIRECTORY
//
// Every open event of the tournament's list, each of its tables, once for a caller who gets every frame
// and once on a 14,400 bps line: one line each, as MeasureRun prints it.
#include <cstdio>

#include "event_bench.h"
#include "tournament/events/event_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCREEN_DIRECTORY\n", argv[0]);
    return 2;
  }
  for (long line_rate : {0L, 1440L}) {
    for (const BenchRun& run : BenchRuns(TournamentEvents())) MeasureRun(run, argv[1], line_rate, stdout);
  }
  return 0;
}
