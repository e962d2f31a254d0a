// What the events send during play, for bench/run (see event_bench.h). Not a test.
//
//   event_output SCREEN_DIRECTORY [RUN_NAME...]
//
// Every open event of the tournament's list, each of its tables, under ANSI.SYS and with row shifts, for
// a caller who gets every frame and on 14,400 and 9,600 bps lines: one line each, as MeasureRun prints it.
// Names of runs ("long_bow") after the directory play only those.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "event_bench.h"
#include "tournament/events/event_list.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCREEN_DIRECTORY [RUN_NAME...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> only(argv + 2, argv + argc);
  for (const BenchRun& run : BenchRuns(TournamentEvents())) {
    if (!only.empty() && std::find(only.begin(), only.end(), run.name) == only.end()) continue;
    for (bool shifts : {false, true})
      for (long line_rate : {0L, 1440L, 960L}) MeasureRun(run, argv[1], line_rate, shifts, stdout);
  }
  return 0;
}
