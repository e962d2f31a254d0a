#include "tournament/events/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/format.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/checksum.h"
#include "sdk/files/record_io.h"
#include "sdk/files/whole_file.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_directory.h"

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'R', 'P', 0x1A};
constexpr size_t kChecksumBytes = 4;
constexpr uint16_t kFirstFormat = 1;
// The first format: fixed-size keys and readings.
constexpr size_t kFirstHeaderBytes = 32;
constexpr size_t kFirstKeyBytes = 7;
constexpr size_t kFirstReadingBytes = 8;
// The current format: a fixed header, then a body of variable-length numbers.
constexpr size_t kHeaderBytes = 24;
constexpr size_t kMostNumberBytes = 10;  // a 64-bit number, 7 bits a byte
constexpr size_t kMostKeyBytes = 4 + 3 + 1;  // frames since the key before (and a flag), the reads skipped, the key
constexpr size_t kMostRunBytes = 3 + kMostNumberBytes;  // its length, its change
constexpr size_t kMostBodyBytes = 3 * 4 + kReplayMaxKeys * kMostKeyBytes + kReplayMaxReadings * kMostRunBytes;
constexpr size_t kLargestFile =
    std::max(kFirstHeaderBytes + kReplayMaxKeys * kFirstKeyBytes + kReplayMaxReadings * kFirstReadingBytes,
             kHeaderBytes + kMostBodyBytes) +
    kChecksumBytes;

// The terminal kind's bits in the flags byte (the first format knew ANSI alone).
constexpr uint8_t kFlagAnsi = 0x01;
constexpr uint8_t kFlagAvatar = 0x02;
constexpr uint8_t kFlagRip = 0x04;
constexpr uint8_t kFlagsKnown = kFlagAnsi | kFlagAvatar | kFlagRip;

bool checksum_matches(const unsigned char* at, size_t size) {
  uint32_t checksum = 0;
  FieldReader(at + size).number(checksum);
  return checksum == Crc32(at, size);
}

uint8_t terminal_flags(TerminalKind kind) {
  return static_cast<uint8_t>((kind.ansi ? kFlagAnsi : 0) | (kind.avatar ? kFlagAvatar : 0) | (kind.rip ? kFlagRip : 0));
}

TerminalKind terminal_kind(uint8_t flags) {
  return {.ansi = (flags & kFlagAnsi) != 0, .avatar = (flags & kFlagAvatar) != 0, .rip = (flags & kFlagRip) != 0};
}

// ---- Variable-length numbers: 7 bits a byte, the lowest first, the top bit set on every byte but the last ----

void put_number(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// Signed changes: 0, -1, 1, -2, 2... as 0, 1, 2, 3, 4...
uint64_t zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ (value < 0 ? ~uint64_t{0} : 0);
}
int64_t unzigzag(uint64_t value) { return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1)); }

// Reads a body's numbers, never past its end. Each number must be written as put_number writes it (no
// byte more than it needs), so that a body that reads is the body the program would write.
class NumberReader {
 public:
  NumberReader(const unsigned char* at, size_t size) : at_(at), end_(at + size) {}

  bool number(uint64_t& value, uint64_t most) {
    value = 0;
    for (int shift = 0; at_ < end_ && shift < 64; shift += 7) {
      unsigned char byte = *at_++;
      uint64_t bits = byte & 0x7F;
      if (shift == 63 && bits > 1) return false;
      value |= bits << shift;
      if ((byte & 0x80) == 0) return (byte != 0 || shift == 0) && value <= most;
    }
    return false;
  }
  bool byte(unsigned char& value) {
    if (at_ == end_) return false;
    value = *at_++;
    return true;
  }
  bool at_end() const { return at_ == end_; }

 private:
  const unsigned char* at_;
  const unsigned char* end_;
};

// The body: the game's length, then its keys, each as the frames since the key before (twice, plus one
// when reads of its frame went by without a key since the one before: their number follows) and the key's
// byte; then its clock readings as runs of equal readings, each run its length and its change from the
// run before (most readings are the seconds, and repeat).
std::string encode_body(const GameRecord& game) {
  std::string body;
  put_number(body, game.frames);
  put_number(body, game.keys.size());
  put_number(body, game.clock.size());
  uint32_t frame = 0;
  int read = -1;
  for (const GameRecord::Key& key : game.keys) {
    uint32_t step = key.frame - frame;
    int skipped = step == 0 ? key.read - read - 1 : key.read;
    put_number(body, uint64_t{step} * 2 + (skipped != 0));
    if (skipped != 0) put_number(body, static_cast<uint64_t>(skipped));
    body += key.key;
    frame = key.frame;
    read = key.read;
  }
  int64_t last = 0;
  for (size_t i = 0; i < game.clock.size();) {
    size_t run = 1;
    while (i + run < game.clock.size() && game.clock[i + run] == game.clock[i]) ++run;
    put_number(body, run);
    put_number(body, zigzag(static_cast<int64_t>(static_cast<uint64_t>(game.clock[i]) - static_cast<uint64_t>(last))));
    last = game.clock[i];
    i += run;
  }
  return body;
}

// The body back into the game; false when it is not one the program writes.
bool decode_body(const unsigned char* at, size_t size, GameRecord& game) {
  NumberReader reader(at, size);
  uint64_t frames = 0, keys = 0, readings = 0;
  if (!reader.number(frames, kReplayMaxFrames) || !reader.number(keys, kReplayMaxKeys) ||
      !reader.number(readings, kReplayMaxReadings))
    return false;
  game.frames = static_cast<uint32_t>(frames);
  game.keys.resize(keys);
  uint64_t frame = 0;
  int64_t read = -1;
  for (GameRecord::Key& key : game.keys) {
    uint64_t step = 0, skipped = 0;
    unsigned char byte = 0;
    if (!reader.number(step, uint64_t{kReplayMaxFrames} * 2 + 1)) return false;
    if ((step & 1) != 0 && (!reader.number(skipped, UINT16_MAX) || skipped == 0)) return false;
    frame += step >> 1;
    read = (step >> 1) == 0 ? read + 1 + static_cast<int64_t>(skipped) : static_cast<int64_t>(skipped);
    if (frame > game.frames || read > UINT16_MAX || !reader.byte(byte)) return false;
    key = {static_cast<uint32_t>(frame), static_cast<uint16_t>(read), static_cast<char>(byte)};
  }
  game.clock.resize(readings);
  uint64_t last = 0;
  for (size_t i = 0; i < game.clock.size();) {
    uint64_t run = 0, change = 0;
    if (!reader.number(run, game.clock.size() - i) || run == 0 || !reader.number(change, UINT64_MAX)) return false;
    // Equal readings are one run: a change of nothing would have gone into the run before.
    if (i > 0 && change == 0) return false;
    last += static_cast<uint64_t>(unzigzag(change));
    std::fill_n(game.clock.begin() + static_cast<std::ptrdiff_t>(i), run, static_cast<int64_t>(last));
    i += run;
  }
  return reader.at_end();
}

// The header both formats share, up to the seed: false when its numbers are out of every range.
bool read_header(FieldReader& reader, KeptReplay& replay, uint8_t& flags) {
  int16_t table = 0;
  uint8_t reserved = 0;
  reader.number(replay.rules);
  reader.number(table);
  reader.number(replay.account);
  reader.number(replay.score);
  reader.number(flags);
  reader.number(reserved);
  reader.number(replay.game.seed);
  replay.game.table = static_cast<EventNumber>(table);
  return table >= 0 && table < kEventRecords && replay.account >= 0 && replay.account < kMaxAccounts;
}

// A file of the first format: its keys 7 bytes each, its readings 8.
ReplayState decode_first_format(std::string_view bytes, KeptReplay& replay) {
  if (bytes.size() < kFirstHeaderBytes + kChecksumBytes) return ReplayState::kCutShort;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  FieldReader reader(at + sizeof kMagic + sizeof(uint16_t));
  GameRecord& game = replay.game;
  uint8_t flags = 0;
  uint32_t keys = 0, readings = 0;
  bool in_range = read_header(reader, replay, flags);
  reader.number(game.frames);
  reader.number(keys);
  reader.number(readings);
  if (!in_range || keys > kReplayMaxKeys || readings > kReplayMaxReadings || game.frames > kReplayMaxFrames)
    return ReplayState::kNotARecording;
  size_t size = kFirstHeaderBytes + keys * kFirstKeyBytes + readings * kFirstReadingBytes;
  if (bytes.size() != size + kChecksumBytes) return ReplayState::kCutShort;
  if (!checksum_matches(at, size)) return ReplayState::kCorrupted;

  game.terminal = terminal_kind(flags & kFlagAnsi);
  game.keys.resize(keys);
  for (GameRecord::Key& key : game.keys) {
    uint8_t byte = 0;
    reader.number(key.frame);
    reader.number(key.read);
    reader.number(byte);
    key.key = static_cast<char>(byte);
  }
  game.clock.resize(readings);
  for (int64_t& reading : game.clock) reader.number(reading);
  // Keys come in the order they were read, none after the game's last pause.
  for (size_t i = 0; i < game.keys.size(); ++i) {
    const GameRecord::Key& key = game.keys[i];
    if (key.frame > game.frames) return ReplayState::kNotARecording;
    if (i > 0) {
      const GameRecord::Key& before = game.keys[i - 1];
      if (key.frame < before.frame || (key.frame == before.frame && key.read <= before.read))
        return ReplayState::kNotARecording;
    }
  }
  return ReplayState::kGood;
}

std::string replay_directory() { return igm().doorpath + "REPLAYS/"; }

// The file's bytes, at most kLargestFile + 1 of them (more is not a recording); false when there is no
// regular file to read.
bool read_replay_file(const std::string& path, std::string& bytes) {
  // A link there is no recording.
  return door::read_regular_file(path, O_RDONLY | O_NOFOLLOW, bytes, kLargestFile);
}

bool holds(const EventTable& table, int16_t account) {
  for (const EventEntry& entry : table.entry)
    if (entry.score != 0 && entry.account == account) return true;
  return false;
}

void remove_replay(int table, int16_t account) {
  std::string path = ReplayPath(table, account);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) log_line("ERROR Removing: %s", path.c_str());
}

}  // namespace

std::string EncodeReplay(const KeptReplay& replay) {
  const GameRecord& game = replay.game;
  std::string body = encode_body(game);
  std::string bytes(kHeaderBytes + body.size() + kChecksumBytes, '\0');
  auto* at = reinterpret_cast<unsigned char*>(bytes.data());
  std::memcpy(at, kMagic, sizeof kMagic);
  FieldWriter writer(at + sizeof kMagic);
  writer.number(kReplayFormat);
  writer.number(replay.rules);
  writer.number(static_cast<int16_t>(game.table));
  writer.number(replay.account);
  writer.number(replay.score);
  writer.number(terminal_flags(game.terminal));
  writer.skip(1);
  writer.number(game.seed);
  writer.number(static_cast<uint32_t>(body.size()));
  std::memcpy(at + kHeaderBytes, body.data(), body.size());
  FieldWriter(at + kHeaderBytes + body.size()).number(Crc32(at, kHeaderBytes + body.size()));
  return bytes;
}

ReplayState DecodeReplay(std::string_view bytes, KeptReplay& replay) {
  replay = KeptReplay{};
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < sizeof kMagic || std::memcmp(at, kMagic, sizeof kMagic) != 0) return ReplayState::kNotARecording;
  if (bytes.size() < sizeof kMagic + sizeof(uint16_t)) return ReplayState::kCutShort;
  uint16_t format = 0;
  FieldReader(at + sizeof kMagic).number(format);
  if (format == kFirstFormat) return decode_first_format(bytes, replay);
  if (format != kReplayFormat) return ReplayState::kOtherFormat;
  if (bytes.size() < kHeaderBytes + kChecksumBytes) return ReplayState::kCutShort;

  FieldReader reader(at + sizeof kMagic + sizeof format);
  uint8_t flags = 0;
  uint32_t body = 0;
  bool in_range = read_header(reader, replay, flags);
  reader.number(body);
  // What the program never writes: an unknown flag, the spare byte set.
  if (!in_range || (flags & ~kFlagsKnown) != 0 || at[15] != 0 || body > kMostBodyBytes)
    return ReplayState::kNotARecording;
  if (bytes.size() != kHeaderBytes + body + kChecksumBytes) return ReplayState::kCutShort;
  if (!checksum_matches(at, kHeaderBytes + body)) return ReplayState::kCorrupted;
  replay.game.terminal = terminal_kind(flags);
  if (!decode_body(at + kHeaderBytes, body, replay.game)) return ReplayState::kNotARecording;
  return ReplayState::kGood;
}

const char* ReplayProblem(ReplayState state) {
  switch (state) {
    case ReplayState::kGood:
      return "";
    case ReplayState::kMissing:
      return "no replay was kept";
    case ReplayState::kCutShort:
      return "the recording is cut short";
    case ReplayState::kNotARecording:
      return "the file is not a recording";
    case ReplayState::kOtherFormat:
      return "the recording was made by another version of the program";
    case ReplayState::kCorrupted:
      return "the recording is damaged (its checksum does not match)";
    case ReplayState::kRulesChanged:
      return "the event's rules have changed since this game was played";
    case ReplayState::kNotThisEntry:
      return "the recording is of another game than this entry's";
  }
  return "";
}

std::string ReplayPath(int table, int16_t account) {
  return replay_directory() + format_string("%d-%d.QRP", table, static_cast<int>(account));
}

ReplayState LoadReplay(const Event& event, int table, const EventEntry& entry, KeptReplay& replay) {
  replay = KeptReplay{};
  std::string bytes;
  if (entry.score == 0 || !read_replay_file(ReplayPath(table, entry.account), bytes)) return ReplayState::kMissing;
  ReplayState state = DecodeReplay(bytes, replay);
  if (state != ReplayState::kGood) return state;
  if (replay.game.table != table || replay.account != entry.account || replay.score != entry.score)
    return ReplayState::kNotThisEntry;
  if (!event.frame || replay.rules != event.frame->rules) return ReplayState::kRulesChanged;
  return ReplayState::kGood;
}

void KeepReplays(int table, const EventTable& before, const EventTable& after, int16_t account,
                 const GameRecord& game, uint16_t rules) {
  for (const EventEntry& entry : before.entry)
    if (entry.score != 0 && !holds(after, entry.account)) remove_replay(table, entry.account);
  for (const EventEntry& entry : after.entry) {
    if (entry.score == 0 || entry.account != account) continue;
    MakeReplayDirectory();
    KeptReplay kept{.account = account, .score = entry.score, .rules = rules, .game = game};
    std::string path = ReplayPath(table, account);
    if (write_whole_file(path, EncodeReplay(kept), LinkAtPath::kReplaced) != WholeFileWrite::kDone) {
      log_line("ERROR Writing: %s (%s)", path.c_str(), std::strerror(errno));
      remove_replay(table, account);
    }
    return;
  }
}

int16_t ReplayUnseen(const Event& event, const KeptReplay& replay, bool& finished) {
  int16_t score = 0;
  finished = false;
  od_run_unseen([&] {
    GameResult result = ReplayGame(event.frame->play, replay.game);
    finished = result.record;
    score = result.score;
  });
  return score;
}

bool CheckReplays(const std::function<void(const ReplayCheck&)>& report) {
  EventTable tables[kEventRecords];
  if (!GetAllEventInfo(tables)) return false;
  for (int table = 0; table < kEventRecords; ++table) {
    const Event* event = EventKeeping(table);
    for (int place = 0; place < kTableEntries; ++place) {
      const EventEntry& entry = tables[table].entry[place];
      if (entry.score == 0) continue;
      ReplayCheck check{.table = table, .place = place + 1, .entry = entry};
      KeptReplay replay;
      check.state = event ? LoadReplay(*event, table, entry, replay) : ReplayState::kMissing;
      if (check.state == ReplayState::kGood) check.replayed = ReplayUnseen(*event, replay, check.finished);
      report(check);
    }
  }
  return true;
}

std::string DescribeCheck(const ReplayCheck& check) {
  const Event* event = EventKeeping(check.table);
  std::string where = format_string("%s #%d (account %d, score %d)", event ? event->title(check.table) : "Ooops",
                                    check.place, check.entry.account, check.entry.score);
  if (check.matches()) return where + ": the replay gives its score";
  if (check.state != ReplayState::kGood) return where + ": no replay: " + ReplayProblem(check.state);
  if (!check.finished) return where + ": MISMATCH: the recording ends before its game does";
  return where + format_string(": MISMATCH: the replay gives %d", check.replayed);
}
