// Champions' replays: the recording of every best-ten entry's game, kept beside the tables in the
// module directory as REPLAYS/<table>-<account>.QRP, so a caller can watch how a place was won and the
// sysop can check that each kept game gives the score its table holds.
//
// The file, little-endian:
//   0  "QRP" and 0x1A          magic
//   4  uint16 format version   kReplayFormat
//   6  uint16 rules version    the event's rules when the game was played (EventFrame::rules)
//   8  int16 table, int16 account, int16 score
//  14  uint8 terminal kind     bit 0 ANSI, bit 1 AVATAR, bit 2 RIP
//  15  uint8                   0
//  16  uint32 seed
//  20  uint32 body bytes
//  24  the body, in numbers of 7 bits a byte (the lowest first, the top bit set on all bytes but the last):
//        frames, keys, clock readings (their counts)
//        each key: the frames since the key before, times 2, plus 1 when reads of its frame went by since
//        the key before (or since the frame began), their number then following; then the key's byte
//        the clock readings in runs of equal ones: each run's length, then its change from the run before
//        (from 0 for the first; 0, -1, 1, -2, 2... written as 0, 1, 2, 3, 4...)
//  end uint32 CRC-32 of every byte before it
// Format 1, still read: the same header to the seed (bit 0 of the terminal kind alone), then uint32 frames,
// keys and clock readings, the keys 7 bytes each (uint32 frame, uint16 read, the key's byte), the readings
// int64 each, the CRC-32.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tournament/events/event_frame.h"
#include "tournament/events/replay.h"
#include "tournament/scores.h"

inline constexpr uint16_t kReplayFormat = 2;
// Far more than any game makes: a file that claims more is not a recording.
inline constexpr uint32_t kReplayMaxKeys = 1u << 16;
inline constexpr uint32_t kReplayMaxReadings = 1u << 16;
inline constexpr uint32_t kReplayMaxFrames = 1u << 24;

// One kept game: whose entry it is and the game itself.
struct KeptReplay {
  int16_t account = -1;
  int16_t score = 0;
  uint16_t rules = 1;
  GameRecord game;
  bool operator==(const KeptReplay&) const = default;
};

enum class ReplayState {
  kGood,
  kMissing,         // no file
  kCutShort,        // shorter or longer than what its header says
  kNotARecording,   // no magic, or its numbers are out of every range a game makes
  kOtherFormat,     // written by another version of the program
  kCorrupted,       // the checksum does not match
  kRulesChanged,    // the event's rules changed since the game was played
  kNotThisEntry,    // a recording of another game than the table entry's
};

// The file's bytes, in the current format.
std::string EncodeReplay(const KeptReplay& replay);
// Reads a file's bytes of either format (never past them): kGood, kCutShort, kNotARecording, kOtherFormat
// or kCorrupted. What the current format takes writes back to the same bytes.
ReplayState DecodeReplay(std::string_view bytes, KeptReplay& replay);
// What a state means, for the caller and the sysop ("" for kGood).
const char* ReplayProblem(ReplayState state);

// REPLAYS/<table>-<account>.QRP in the module directory.
std::string ReplayPath(int table, int16_t account);
// The recording of a table entry, checked against the entry and the rules of the event that keeps the
// table: kGood only when it is that entry's game, under the rules that hold now.
ReplayState LoadReplay(const Event& event, int table, const EventEntry& entry, KeptReplay& replay);

// After a table has been written, under the score file's lock: the caller's entry keeps `game` (when the
// score entered), and the recordings of entries that dropped out go. A recording that cannot be written
// takes the entry's older one with it, so no entry keeps another game than its own; the log says why.
void KeepReplays(int table, const EventTable& before, const EventTable& after, int16_t account,
                 const GameRecord& game, uint16_t rules);

// What a kept game gives when it is played again without being seen.
struct ReplayCheck {
  int table = 0;
  int place = 0;  // 1 to 10
  EventEntry entry;
  ReplayState state = ReplayState::kMissing;
  int16_t replayed = 0;  // the score the replay gave (kGood)
  bool finished = false;  // the replay played its game to the end

  bool matches() const { return state == ReplayState::kGood && finished && replayed == entry.score; }
};
// Plays a kept game of event (one with a frame) again unseen under this build's rules: the score it gives,
// and whether the recording lasted to the game's end.
int16_t ReplayUnseen(const Event& event, const KeptReplay& replay, bool& finished);
// Plays every kept game of the tables again, unseen, and reports each table entry. False when the score
// file could not be read.
bool CheckReplays(const std::function<void(const ReplayCheck&)>& report);
// A check as one line for the sysop: the table, the place, the account, what was found.
std::string DescribeCheck(const ReplayCheck& check);
