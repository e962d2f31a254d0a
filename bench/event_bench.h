// What the events send during play, for bench/run: each open event of the list, once for each of its
// tables, played by a scripted ANSI caller on the virtual clock (the games' own pauses; drawing takes no
// time, so the rates are an upper bound of the real ones), on a line of a given speed, under ANSI.SYS or
// on a terminal with row shifts. The caller reads the screen as its terminal shows it, from the bytes the
// line has carried so far, and answers a box only once it has arrived, as a person would. Not a test.
//
// Play is the frames themselves: what is sent between two pauses of a game. The screens and prompts
// between matches and around a game, and the waits for a quiet line before them, are not play.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tournament/events/event_frame.h"
#include "tournament/events/replay.h"

// One game to measure: an event's game for one of its tables, under a name without blanks ("horse_race").
struct BenchRun {
  std::string name;
  const Event* event = nullptr;
  EventNumber table = EVENT_HORSE_RACE;
};

// Every table of every open event, in the list's order.
std::vector<BenchRun> BenchRuns(std::span<const Event> events);

// Plays one run for a caller whose line carries line_rate bytes a second (0: at once), whose terminal
// has row shifts or not, with the screens of `screens`, and prints one line to `out`: the run's name,
// then key=value pairs:
//   line, shifts        the line's bytes a second, 1 for row shifts
//   seconds             seconds of play; frames: frames played, shown: pictures the caller was sent
//   first, first_shown  first frames of a match or race, and those sent at once
//   bytes, average, worst   bytes of play, bytes a second on average and in the worst second
//   floor               cells changed a second: one byte for each is the least any encoding sends
//   redraw_average, redraw_worst   the same for a full redraw of the screen at every frame
//   score, repairs      the game's score; pictures whose cells had to be sent again (0)
//   same_keys_seconds, same_keys_frames, same_keys_score   on a slow line: the same game (its recording
//                       played again) on a fast line
//
// The joust, the horse race, the river rapids, wall scaling, the bows, the crossbow and the axes have
// players of their own (see event_bench.cpp); any other event gets a caller who answers every box with
// Enter and presses the spacebar at every other pause of the game. A new event that needs more gets its
// own player there.
void MeasureRun(const BenchRun& run, const std::string& screens, long line_rate, bool shifts, std::FILE* out);

// The same scripted game on a fast line under ANSI.SYS, recorded: what a champion's replay keeps of it.
// The game's own seed is drawn from a generator seeded with `seed`.
GameResult RecordRun(const BenchRun& run, const std::string& screens, uint32_t seed, GameRecord& record);
