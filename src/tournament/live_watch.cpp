#include "tournament/live_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/format.h"
#include "sdk/core/module.h"
#include "sdk/files/files.h"
#include "sdk/nodes/presence.h"
#include "sdk/nodes/receive_actions.h"
#include "sdk/records/player.h"
#include "sdk/screens/key_wait.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/events/live_file.h"

namespace {

constexpr const char* kLivePrefix = "QARNLIVE.";
constexpr size_t kMostListed = 9;
// A killed player's node is noticed by its presence lock, looked at this often while nothing comes (a
// visit that ends removes the file, which wakes the watcher at once).
constexpr int64_t kLookAgainMs = 2000;
// Where changes cannot be watched (a network file system) and PollTime is 0: the file is read this often.
constexpr int64_t kPollMs = 100;
constexpr size_t kReadChunk = 16384;

constexpr const char* kHeading = "`bright white`Games being played right now\n\r";
constexpr const char* kGameLine =
    "`bright green`%d`Dark green`) `bright white`%s`Dark green` in the `bright green`%s`Dark green` on node "
    "%s, for %d:%02d\n\r";
constexpr const char* kOtherVersionLine =
    "`bright green`%d`Dark green`) A game on node %s, played under another version of the program\n\r";
constexpr const char* kNobody = "`Dark green`Nobody is playing an event right now.\n\r\n\r";
constexpr const char* kChoose[] = {
    "\n\r`green`Press a game's number to watch it live; any other key goes back.\n\r",
    "`green`While you watch, any key stops watching.\n\r",
};

constexpr const char* kPressAnyKey = "Press any key";
constexpr const char* kNeedsAnsi = "This game can only be watched with ANSI.";
constexpr const char* kNeedsGraphics = "This game can only be watched with %s.";
constexpr const char* kOtherRules = "That game is played under other rules (another version of the program).";
constexpr const char* kAlreadyOver = "That game is over already.";
constexpr const char* kPlayerGone = "The game has ended: the node of `bright white`%s`cyan` is gone.";
constexpr const char* kLeftAtStart = "`bright white`%s`cyan` left the event without playing.";
constexpr const char* kDamaged = "The game's live file is damaged: it cannot be followed further.";
constexpr const char* kRecordingEnded = "The game ended before its recording did.";
constexpr const char* kUnknownPlayer = "Somebody";

// One game being played on another node.
struct GameInProgress {
  std::string node;
  std::string file_name;  // as the directory spells it
  LiveHeader header = {};
  std::string player = {};
  bool other_version = false;  // its file is of another format: nothing more of it can be read
};

std::string presence_of(const std::string& node) { return host_file(igm().doorpath + "ZEP_IGMS." + node); }

bool node_name(const std::string& name) {
  return !name.empty() && name.size() <= 4 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string player_name(int16_t account) {
  return GetPlayerInfo(igm().opponent, account, SOURCE_PLAYER) == 0 ? igm().opponent.plain_name : kUnknownPlayer;
}

const Event* keeper(std::span<const Event> events, int table) {
  for (const Event& event : events)
    if (event.owns(table) && event.frame) return &event;
  return nullptr;
}

// What a live file's header says: kGood with the header, kOtherFormat, or kNotALiveFile for a file with
// none (yet) or none that can be read.
LiveState read_header(const std::string& path, LiveHeader& header) {
  int fd = door::open_regular_file(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return LiveState::kNotALiveFile;
  char bytes[64];
  ssize_t n = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  if (n <= 0) return LiveState::kNotALiveFile;
  LiveReader reader;
  LiveState state = reader.take(std::string_view(bytes, static_cast<size_t>(n)));
  header = reader.header();
  if (state == LiveState::kOtherFormat) return state;
  return reader.has_header() ? LiveState::kGood : LiveState::kNotALiveFile;
}

// The live files of the module directory whose players are on line, by node.
std::vector<GameInProgress> games_in_progress() {
  std::vector<GameInProgress> games;
  DIR* dir = ::opendir(igm().doorpath.c_str());
  if (!dir) return games;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() <= std::strlen(kLivePrefix) || strncasecmp(name.c_str(), kLivePrefix, std::strlen(kLivePrefix)) != 0)
      continue;
    std::string node = name.substr(std::strlen(kLivePrefix));
    if (!node_name(node) || strcasecmp(node.c_str(), igm().node.c_str()) == 0) continue;
    GameInProgress game{.node = node, .file_name = name};
    if (!PresenceHeld(presence_of(node))) continue;
    LiveState state = read_header(igm().doorpath + name, game.header);
    if (state == LiveState::kNotALiveFile) continue;
    game.other_version = state == LiveState::kOtherFormat;
    games.push_back(game);
  }
  ::closedir(dir);
  std::sort(games.begin(), games.end(), [](const GameInProgress& a, const GameInProgress& b) {
    return a.node.size() != b.node.size() ? a.node.size() < b.node.size() : a.node < b.node;
  });
  if (games.size() > kMostListed) games.resize(kMostListed);
  for (GameInProgress& game : games)
    if (!game.other_version) game.player = player_name(game.header.account);
  return games;
}

// A live file read as it grows, and the wait for more of it: the feed of FollowGame.
class LiveFeed {
 public:
  explicit LiveFeed(const GameInProgress& game)
      : path_(igm().doorpath + game.file_name), presence_(presence_of(game.node)) {
    fd_ = door::open_regular_file(path_, O_RDONLY | O_NOFOLLOW);
    if (fd_ >= 0) read_on();
  }
  ~LiveFeed() {
    if (fd_ >= 0) ::close(fd_);
  }
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

  bool open() const { return fd_ >= 0 && reader_.has_header() && reader_.state() == LiveState::kGood; }
  const LiveReader& reader() const { return reader_; }
  bool stopped() const { return stopped_; }
  bool gone() const { return gone_; }

  // Waits until the game has come further (true), or it never will: the watcher pressed a key, the
  // player's node is gone, the file is damaged, the watcher is gone.
  bool more() {
    for (;;) {
      if (read_on()) return true;
      if (reader_.state() != LiveState::kGood || reader_.game().ended) return false;
      if (!player_there()) {
        gone_ = true;
        return false;
      }
      // Caught up: from here on the watcher sees each frame as it comes.
      od_show_drawing();
      int64_t look = od_watching() ? kLookAgainMs : std::max<int64_t>(igm().polltime, kPollMs);
      unsigned woke = od_wait_event(od_msec() + look);
      if (woke == 0) return false;
      if (woke & WAKE_KEY) {
        stopped_ = true;
        return false;
      }
    }
  }

 private:
  // Reads what came since; true when the game came further.
  bool read_on() {
    const GameSoFar& game = reader_.game();
    size_t keys = game.record.keys.size(), readings = game.record.clock.size();
    uint32_t frames = game.record.frames;
    uint16_t reads = game.reads;
    char buffer[kReadChunk];
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      offset_ += n;
      if (reader_.take(std::string_view(buffer, static_cast<size_t>(n))) != LiveState::kGood) break;
    }
    return game.ended || game.record.keys.size() != keys || game.record.clock.size() != readings ||
           game.record.frames != frames || game.reads != reads;
  }

  // The player is on line and the name still stands for this game's file (a game ended and removed its
  // file; a visit that ended midway removed it too).
  bool player_there() const { return PresenceHeld(presence_) && path_names_open_file(path_, fd_); }

  std::string path_;
  std::string presence_;
  int fd_ = -1;
  off_t offset_ = 0;
  LiveReader reader_;
  bool stopped_ = false;
  bool gone_ = false;
};

void tell(const char* line1) { PromptBox(line1, kPressAnyKey, "ANY", PROMPT_MIDDLE); }

// The game's end on the watcher's screen: its closing box, as its player sees it.
void show_end(const EventFrame& frame, const GameResult& result) {
  if (frame.closing.wait_ms > 0) mswait(frame.closing.wait_ms);
  PromptBox(result.score_line.c_str(), frame.closing.prompt, "ANY", PROMPT_MIDDLE);
}

void follow(const Event& event, const GameInProgress& game) {
  const EventFrame& frame = *event.frame;
  if (game.header.rules != frame.rules) return tell(kOtherRules);
  if (frame.needs_ansi && !od_control.user_ansi) return tell(kNeedsAnsi);
  if (const char* missing = GraphicsMissingFor(game.header.terminal); *missing)
    return tell(format_string(kNeedsGraphics, missing).c_str());
  LiveFeed feed(game);
  if (!feed.open()) return tell(kAlreadyOver);

  std::string file = game.file_name;
  od_watch_file(igm().doorpath.c_str(), file.c_str(), true);
  od_hide_drawing();
  bool stopped = false;
  GameResult result = FollowGame(frame.play, feed.reader().game(), [&] { return feed.more(); }, stopped);
  od_show_drawing();
  WatchActionFile();
  od_clear_keybuffer();
  if (stopped || feed.stopped() || !od_carrier()) return;

  const LiveReader& reader = feed.reader();
  if (result.record) return show_end(frame, result);
  std::string line;
  if (feed.gone())
    line = format_string(kPlayerGone, game.player.c_str());
  else if (reader.state() != LiveState::kGood)
    line = kDamaged;
  else if (reader.game().ended && !reader.scored())
    line = format_string(kLeftAtStart, game.player.c_str());
  else
    line = kRecordingEnded;
  tell(line.c_str());
}

void list_games(std::span<const Event> events, const std::vector<GameInProgress>& games) {
  g_clr_scr();
  od_printf("%s", kHeading);
  od_printf("`dark green`");
  od_repeat(static_cast<char>(0xC4), 79);
  od_printf("\n\r\n\r");
  int64_t now = od_time();
  for (size_t i = 0; i < games.size(); ++i) {
    const GameInProgress& game = games[i];
    if (game.other_version) {
      od_printf(kOtherVersionLine, static_cast<int>(i + 1), game.node.c_str());
      continue;
    }
    const Event* event = keeper(events, game.header.table);
    int64_t seconds = std::clamp<int64_t>(now - game.header.started, 0, 99 * 60 + 59);
    od_printf(kGameLine, static_cast<int>(i + 1), game.player.c_str(), event ? event->menu_name(game.header.table) : "?",
              game.node.c_str(), static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
  }
}

}  // namespace

void WatchGames(std::span<const Event> events) {
  for (;;) {
    NodeUpkeep();
    std::vector<GameInProgress> games = games_in_progress();
    list_games(events, games);
    if (games.empty()) {
      od_printf("%s", kNobody);
      g_pause();
      return;
    }
    for (const char* line : kChoose) od_printf("%s", line);
    char key = GetMenu();
    size_t chosen = key >= '1' && key <= '9' ? static_cast<size_t>(key - '1') : games.size();
    if (chosen >= games.size()) return;
    const GameInProgress& game = games[chosen];
    const Event* event = keeper(events, game.header.table);
    if (!event || game.other_version) {
      tell(kOtherRules);
      continue;
    }
    follow(*event, game);
  }
}
