#include "tournament/events/replay.h"

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/screens/prompt_box.h"

namespace {

// A read the recording has no answer for, or a watcher's key: the game is stopped by unwinding it to
// ReplayGame.
struct RecordingEnded {};

enum class Mode { Live, Recording, Replaying };

// The game being played: how its keys and clock readings are had, and where it stands.
struct Session {
  Mode mode = Mode::Live;
  GameRecord* recording = nullptr;     // Recording: filled
  const GameRecord* replay = nullptr;  // Replaying: read
  uint32_t frame = 0;
  uint16_t reads = 0;  // key reads made in this frame
  size_t next_key = 0;
  size_t next_reading = 0;
  bool watched = false;  // Replaying: a caller's key stops the game
  bool stopped = false;  // the watcher stopped it
  GameTap* tap = nullptr;                          // Recording: told as the recording grows
  const GameSoFar* live = nullptr;                 // Replaying a game still being played: how far it is
  const std::function<bool()>* more = nullptr;     // ... and how to wait for more of it
};

Session session;

// One session for the length of a game; the next game, or a game played on its own, starts live.
class SessionScope {
 public:
  explicit SessionScope(const Session& game) { session = game; }
  ~SessionScope() { session = Session{}; }
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;
};

// A followed game waits for its player; one that will not come further stops here.
void await_player() {
  if (!(*session.more)()) throw RecordingEnded{};
}

// Whether the followed game's player has made key read `read` of frame `frame` yet.
bool player_read(uint32_t frame, uint16_t read) {
  const GameSoFar& game = *session.live;
  return game.ended || frame < game.record.frames || (frame == game.record.frames && read < game.reads);
}

// The recording's next key when this very read took it; otherwise none, and a read that waits for a key
// has gone past what the recording holds.
char recorded_key(bool waits) {
  // Where the game read the caller's keys, the watcher's are read: the kit sends the frames as it did.
  if (session.watched && od_get_key(false) != 0) {
    session.stopped = true;
    throw RecordingEnded{};
  }
  const std::vector<GameRecord::Key>& keys = session.replay->keys;
  uint16_t read = session.reads++;
  if (session.live)
    while (!player_read(session.frame, read)) await_player();
  if (session.next_key < keys.size()) {
    const GameRecord::Key& next = keys[session.next_key];
    if (next.frame == session.frame && next.read == read) {
      ++session.next_key;
      return next.key;
    }
  }
  if (waits) throw RecordingEnded{};
  return 0;
}

// The tap learns how far the recording has come: before a wait, everything read so far.
void tell_tap(uint32_t frame, uint16_t reads) {
  if (session.tap) session.tap->reached(*session.recording, frame, reads);
}

// A key from the caller (noted when recording), or from the recording when a game is played again.
template <class Read>
char key_from(bool waits, Read read) {
  if (session.mode == Mode::Replaying) return recorded_key(waits);
  if (waits) tell_tap(session.frame, session.reads);
  char key = read();
  if (session.mode == Mode::Recording && key != 0)
    session.recording->keys.push_back({session.frame, session.reads, key});
  ++session.reads;
  if (waits) tell_tap(session.frame, session.reads);
  return key;
}

bool following() { return session.mode == Mode::Replaying && session.live; }

// A frame ends: its reads are counted afresh.
void next_frame() {
  ++session.frame;
  session.reads = 0;
  if (following())
    while (!session.live->ended && session.live->record.frames < session.frame) await_player();
  if (session.mode == Mode::Replaying && session.frame > session.replay->frames) throw RecordingEnded{};
}

// Before the pause that ends a frame: a recording tells the tap (the pause is as good as made). False for
// a followed game, which waits for its player's pause instead of making its own.
bool pause_here() {
  tell_tap(session.frame + 1, 0);
  return !following();
}

int64_t reading(int64_t (*clock)()) {
  if (session.mode == Mode::Replaying) {
    const std::vector<int64_t>& readings = session.replay->clock;
    if (session.live)
      while (!session.live->ended && session.next_reading >= readings.size()) await_player();
    if (session.next_reading >= readings.size()) throw RecordingEnded{};
    return readings[session.next_reading++];
  }
  int64_t now = clock();
  if (session.mode == Mode::Recording) session.recording->clock.push_back(now);
  return now;
}

// The caller's terminal taken for another kind while a recording plays, then given back.
class TerminalScope {
 public:
  explicit TerminalScope(TerminalKind kind) : saved_(CallerTerminal()) { set(kind); }
  ~TerminalScope() { set(saved_); }
  TerminalScope(const TerminalScope&) = delete;
  TerminalScope& operator=(const TerminalScope&) = delete;

 private:
  static void set(TerminalKind kind) {
    od_control.user_ansi = kind.ansi;
    od_control.user_avatar = kind.avatar;
    od_control.user_rip = kind.rip;
  }
  TerminalKind saved_;
};

// 30 bits from the running generator: a seed that a test's fixed seed fixes too.
uint32_t draw_seed() { return static_cast<uint32_t>(g_rand15()) << 15 | static_cast<uint32_t>(g_rand15()); }

// The recording played again; a game stopped midway leaves no frame open behind it.
GameResult replay(Game game, const GameRecord& record, bool watched, bool& stopped, const GameSoFar* live = nullptr,
                  const std::function<bool()>* more = nullptr) {
  TerminalScope terminal(record.terminal);
  g_srand(record.seed);
  SessionScope scope(
      Session{.mode = Mode::Replaying, .replay = &record, .watched = watched, .live = live, .more = more});
  stopped = false;
  try {
    return game(record.table);
  } catch (const RecordingEnded&) {
    stopped = session.stopped;
    od_frame_close();
    return GameResult{};
  }
}

}  // namespace

TerminalKind CallerTerminal() {
  return {.ansi = od_control.user_ansi, .avatar = od_control.user_avatar, .rip = od_control.user_rip};
}

const char* GraphicsMissingFor(TerminalKind recorded) {
  TerminalKind caller = CallerTerminal();
  if (recorded.ansi && !caller.ansi) return "ANSI";
  if (recorded.avatar && !caller.avatar) return "AVATAR";
  if (recorded.rip && !caller.rip) return "RIP";
  return "";
}

GameResult RecordGame(Game game, EventNumber table, GameRecord& record, GameTap* tap) {
  record = GameRecord{.table = table, .seed = draw_seed(), .terminal = CallerTerminal()};
  g_srand(record.seed);
  SessionScope scope(Session{.mode = Mode::Recording, .recording = &record, .tap = tap});
  if (tap) tap->started(record);
  GameResult result = game(table);
  record.frames = session.frame;
  if (tap) tap->ended(record, result);
  return result;
}

GameResult ReplayGame(Game game, const GameRecord& record) {
  bool stopped = false;
  return replay(game, record, false, stopped);
}

GameResult WatchGame(Game game, const GameRecord& record, bool& stopped) {
  return replay(game, record, true, stopped);
}

GameResult FollowGame(Game game, const GameSoFar& so_far, const std::function<bool()>& more, bool& stopped) {
  return replay(game, so_far.record, true, stopped, &so_far, &more);
}

char PlayKey() {
  return key_from(false, [] { return od_get_key(false); });
}

void DropKeys() {
  if (session.mode != Mode::Replaying) od_clear_keybuffer();
}

char PlayPrompt(const char* line1, const char* line2, const char* keys, int position) {
  if (session.mode == Mode::Replaying) {
    return ShowPromptBox(line1, line2, position, [] { return recorded_key(true); });
  }
  return key_from(true, [&] { return PromptBox(line1, line2, keys, position); });
}

char PlayAnswer(const char* keys) {
  return key_from(true, [keys] { return od_get_answer(keys); });
}

char PlayWaitKey() {
  return key_from(true, [] { return od_get_key(true); });
}

void PlayPause(int64_t milliseconds) {
  if (pause_here()) od_sleep(milliseconds);
  next_frame();
}

void PlayWait(uint16_t milliseconds) {
  if (pause_here()) mswait(milliseconds);
  next_frame();
}

int64_t PlaySeconds() { return reading(od_time); }

int64_t PlayMsec() { return reading(od_msec); }

void PlayPrize(int32_t gold) {
  if (session.mode != Mode::Replaying) igm().player.gold += gold;
}

uint32_t PlayedFrames() { return session.frame; }
