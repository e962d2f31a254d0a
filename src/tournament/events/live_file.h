// Games as they are played: while a caller plays, the node writes the game's recording as it goes to
// QARNLIVE.<node> in the module directory, so callers on other nodes can watch it live. The file is
// append-only and each entry is written whole in one write, with its own checksum: a reader takes only
// whole entries, and one cut short (still being written, or its writer killed) waits for its rest. The
// player's node only writes: it never waits for a watcher or reads a watcher's files.
//
// The file, little-endian:
//   0  "QLV" and 0x1A          magic
//   4  uint16 format version   kLiveFormat
//   6  uint16 rules version    the event's rules (EventFrame::rules)
//   8  int16 table, int16 account
//  12  uint8 flags             bit 0: the caller has ANSI
//  13  uint8                   0
//  14  uint32 seed, int64 wall-clock second the game began
//  26  uint32 CRC-32 of the 26 bytes before it
//  30  the entries, each:
//        uint16 size of its body, the body, uint32 CRC-32 of the size and the body
//      a body:
//        uint8 kind                1: the game goes on, 2: the game is over (the last entry)
//        uint32 frame, uint16 reads  how far the player has come: every key read before read `reads` of
//                                    frame `frame` (the pauses made) is in the file
//        uint16 keys, uint16 clock readings, then the keys (uint32 frame, uint16 read, the key's byte) and
//        the readings (int64 each) made since the entry before
//        kind 2 only: uint8 1 when the game gave a score, int16 the score
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tournament/events/replay.h"

inline constexpr uint16_t kLiveFormat = 1;

// What the file's header says.
struct LiveHeader {
  uint16_t format = kLiveFormat;
  uint16_t rules = 1;
  EventNumber table = EVENT_HORSE_RACE;
  int16_t account = 0;
  TerminalKind terminal = {};  // the player's terminal: the game is followed under the same kind
  uint32_t seed = 0;
  int64_t started = 0;
};

enum class LiveState {
  kGood,           // every whole entry so far is taken; more may come
  kNotALiveFile,   // no magic, or a header whose numbers no game makes
  kOtherFormat,    // written by another version of the program
  kDamaged,        // a whole entry whose checksum or numbers are wrong: nothing after it is taken
};

// One entry: how far the player has come, and what was read since the entry before.
struct LiveEntry {
  bool last = false;  // the game is over
  uint32_t frame = 0;
  uint16_t reads = 0;
  std::span<const GameRecord::Key> keys = {};
  std::span<const int64_t> readings = {};
  bool scored = false;  // last: the game gave a score
  int16_t score = 0;
};
// Far more than a frame reads: what came between two entries and is more goes in several.
inline constexpr size_t kLiveKeysPerEntry = 4000;
inline constexpr size_t kLiveReadingsPerEntry = 4000;

// The bytes of the header and of an entry (at most kLive...PerEntry keys and readings).
std::string EncodeLiveHeader(const LiveHeader& header);
std::string EncodeLiveEntry(const LiveEntry& entry);

// Reads a live file as it grows: each call hands it the bytes that came since the last one.
class LiveReader {
 public:
  // Takes every whole entry of what came so far; a header or entry cut short waits for its rest.
  LiveState take(std::string_view more);
  LiveState state() const { return state_; }
  bool has_header() const { return has_header_; }
  const LiveHeader& header() const { return header_; }
  // The game as far as it has come; ended once the last entry is in.
  const GameSoFar& game() const { return game_; }
  // The last entry's word on the game (once game().ended).
  bool scored() const { return scored_; }
  int16_t score() const { return score_; }
  // Bytes of an entry cut short, waiting for the rest.
  size_t waiting() const { return tail_.size(); }

 private:
  bool take_header();
  // One whole entry of tail_ at offset: its size, or 0 when it is cut short (or damaged: kDamaged).
  size_t take_entry_at(size_t offset);
  bool take_body(std::string_view body);

  LiveState state_ = LiveState::kGood;
  bool has_header_ = false;
  LiveHeader header_;
  GameSoFar game_;
  bool scored_ = false;
  int16_t score_ = 0;
  std::string tail_;
};

// QARNLIVE.<node> in the module directory.
std::string LivePath(const std::string& node);

// The live file of one game on this node, as the game is played. Made when the game begins (a file left
// by a game before is replaced), removed when it ends, also when the game is left midway. A file that
// cannot be made or written is given up with a log line: the game goes on, unwatched.
class LiveRecording final : public GameTap {
 public:
  LiveRecording(uint16_t rules, int16_t account) : rules_(rules), account_(account) {}
  ~LiveRecording() override;
  LiveRecording(const LiveRecording&) = delete;
  LiveRecording& operator=(const LiveRecording&) = delete;

  void started(const GameRecord& record) override;
  void reached(const GameRecord& record, uint32_t frame, uint16_t reads) override;
  void ended(const GameRecord& record, const GameResult& result) override;

 private:
  void write(const std::string& bytes);
  void give_up();
  // The place the last entry says the player reached.
  uint16_t reads_after(const GameRecord& record) const;

  uint16_t rules_;
  int16_t account_;
  std::string path_;
  int fd_ = -1;
  size_t keys_sent_ = 0;
  size_t readings_sent_ = 0;
  uint32_t frame_ = 0;
  uint16_t reads_ = 0;
};
