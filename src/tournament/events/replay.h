// A game as data, and the one way the games read keys and the clock.
//
// Every key a game reads, every pause that ends one of its frames and every clock reading it makes go
// through the functions below, and every random choice through g_rand. A game is then determined by its
// seed, its keys with the frame each was read on (the number of pauses made before it, and which of the
// frame's reads took it) and its clock readings: recorded once, it plays again from them frame for frame
// and ends with the same score, whatever the line, the machine or the moment.
//
// Outside RecordGame and ReplayGame the functions are the plain kit calls they stand for, so a game
// also runs on its own (a test, a benchmark).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tournament/scores.h"

// How one game ended.
struct GameResult {
  bool record = false;          // false: the caller left at the start prompt: nothing recorded, the event ends
  int16_t score = 0;
  std::string score_line = {};  // the event's total-score text, for the closing box
};

// A game: plays one game for the table given, from its start prompt to its score.
using Game = GameResult (*)(EventNumber table);

// The caller's terminal as a game knows it. What a game draws depends on it, and so may what it draws at
// random and the keys it reads (the river draws its woods only under ANSI).
struct TerminalKind {
  bool ansi = true;
  bool avatar = false;
  bool rip = false;
  bool operator==(const TerminalKind&) const = default;
};
// The kind of the caller's terminal now.
TerminalKind CallerTerminal();
// The graphics a recording was played with that the caller's terminal lacks ("" when it shows them all):
// "ANSI", "AVATAR" or "RIP".
const char* GraphicsMissingFor(TerminalKind recorded);

// What makes one game: enough to play it again exactly.
struct GameRecord {
  struct Key {
    uint32_t frame;  // pauses the game had made when it read the key
    uint16_t read;   // reads the game had made in that frame before this one (those that found none too)
    char key;        // as the kit gave it (not turned to upper case)
    bool operator==(const Key&) const = default;
  };
  EventNumber table = EVENT_HORSE_RACE;
  uint32_t seed = 0;                // the random generator's seed at the start
  std::vector<Key> keys = {};       // in the order read, prompt answers among them
  std::vector<int64_t> clock = {};  // every clock reading, in the order made (seconds or milliseconds)
  uint32_t frames = 0;              // pauses the whole game made: a replay goes no further
  TerminalKind terminal = {};       // the caller's terminal: a replay plays under the same kind
  bool operator==(const GameRecord&) const = default;
};

// Where a recording goes as it is made (the live file other nodes watch): told at every pause before it
// sleeps and around every wait for a key, never waited for.
class GameTap {
 public:
  virtual ~GameTap() = default;
  // The seed is drawn: the game begins.
  virtual void started(const GameRecord& record) = 0;
  // Everything the game read before key read `reads` of frame `frame` (the pauses made so far) is in
  // `record`.
  virtual void reached(const GameRecord& record, uint32_t frame, uint16_t reads) = 0;
  // The game is over: `record` is whole.
  virtual void ended(const GameRecord& record, const GameResult& result) = 0;
};

// Plays one game live and keeps what makes it: a seed is drawn from the running generator and the
// generator seeded with it, then every key read and clock reading is noted (and told to tap, when given).
GameResult RecordGame(Game game, EventNumber table, GameRecord& record, GameTap* tap = nullptr);
// Plays a recorded game again: the same seed, each key on the frame it was read on, the same clock
// readings, under the terminal kind it was played on; what is drawn and sent is what the caller of the
// recording saw. A recording that ends
// before its game does (cut short, or not this game's) stops the game at the first prompt, wait for a key
// or clock reading it holds no answer for: the result then has record false.
// Nor does a replay make more pauses than the game did: a recording whose keys never end the game stops
// it there too.
GameResult ReplayGame(Game game, const GameRecord& record);
// A recorded game played again for a caller to watch, at its own pace: as ReplayGame, but a key the
// caller types stops it (at the game's next key read), and `stopped` then says so. Only for a caller whose
// terminal shows what the recording's did (GraphicsMissingFor says "").
GameResult WatchGame(Game game, const GameRecord& record, bool& stopped);

// A game being played elsewhere, as far as its recording has come.
struct GameSoFar {
  GameRecord record;      // frames: the pauses its player has made so far
  uint16_t reads = 0;     // the key reads its player has made in the frame it is in
  bool ended = false;     // the game is over: record is whole
};
// A game followed as its player plays it: as WatchGame, but where the replay needs what the player has
// not done yet it calls more(), which waits until so_far has grown (true) or knows it never will (false:
// the game stops there). It makes no pauses of its own: the player's pace is its pace.
GameResult FollowGame(Game game, const GameSoFar& so_far, const std::function<bool()>& more, bool& stopped);

// ---- What the games call ----

// The next waiting key, 0 when none (od_get_key without waiting); the other waiting keys stay.
char PlayKey();
// Throws the waiting keys away (od_clear_keybuffer), so that one key counts per frame.
void DropKeys();
// A prompt box inside a game (PromptBox): its answer.
char PlayPrompt(const char* line1, const char* line2, const char* keys, int position);
// Waits for one of keys (od_get_answer).
char PlayAnswer(const char* keys);
// Waits for any key (od_get_key waiting).
char PlayWaitKey();
// The pause that paces a game (od_sleep); each pause ends a frame.
void PlayPause(int64_t milliseconds);
// A wait on the timer ticks (mswait), such as the axe's half second before its next throw; it ends a
// frame too.
void PlayWait(uint16_t milliseconds);
// Wall-clock seconds (od_time), for time limits and a game's time.
int64_t PlaySeconds();
// Monotonic milliseconds (od_msec).
int64_t PlayMsec();
// Gold the game pays the caller (a bullseye's prize), added to the gold on hand when the game is played;
// a game played again (watched, checked) pays nothing.
void PlayPrize(int32_t gold);
// The pauses (PlayPause, PlayWait) the game being played has made so far: a benchmark's caller tells
// the wait after a frame from the game's other waits by it.
uint32_t PlayedFrames();
