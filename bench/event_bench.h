// What the events send during play, for bench/run: each open event of the list, once for each of its
// tables, played by a scripted ANSI caller who watches the screen, on the virtual clock (the games' own
// pauses; drawing takes no time, so the rates are an upper bound of the real ones). Not a test.
//
// Play is the frames themselves: what is sent between two waits of a game. The screens and prompts
// between matches and around a game are not play.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tournament/events/event_frame.h"

// One game to measure: an event's game for one of its tables, under a name without blanks ("horse_race").
struct BenchRun {
  std::string name;
  const Event* event = nullptr;
  EventNumber table = EVENT_HORSE_RACE;
};

// Every table of every open event, in the list's order.
std::vector<BenchRun> BenchRuns(std::span<const Event> events);

// Plays one run for a caller whose line carries line_rate bytes a second (0: at once, every frame
// shown), with the screens of `screens`, and prints one line to `out`: the run's name, then key=value
// pairs: line, seconds of play, frames, frames shown (frames that sent something), bytes, the average and
// the worst second in bytes per second, and the same two for a full redraw of the screen at every frame.
// A line starting with "#" follows with the game's score.
//
// The joust, the horse race and the river rapids have players of their own (see event_bench.cpp); any
// other event gets a caller who answers every box with Enter and presses the spacebar at every other wait
// of the game. A new event that needs more gets its own player there.
void MeasureRun(const BenchRun& run, const std::string& screens, long line_rate, std::FILE* out);
