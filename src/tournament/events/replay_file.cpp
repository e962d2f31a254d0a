#include "tournament/events/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/format.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/record_io.h"
#include "sdk/files/whole_file.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_directory.h"

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'R', 'P', 0x1A};
constexpr size_t kHeaderBytes = 32;
constexpr size_t kKeyBytes = 7;
constexpr size_t kReadingBytes = 8;
constexpr size_t kChecksumBytes = 4;
constexpr size_t kLargestFile =
    kHeaderBytes + kReplayMaxKeys * kKeyBytes + kReplayMaxReadings * kReadingBytes + kChecksumBytes;
constexpr uint8_t kFlagAnsi = 0x01;

constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = crc_table();

uint32_t crc32(const unsigned char* bytes, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string replay_directory() { return igm().doorpath + "REPLAYS/"; }

// The file's bytes, at most kLargestFile + 1 of them (more is not a recording); false when there is no
// regular file to read.
bool read_replay_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = door::open_regular_file(path, O_RDONLY | O_NOFOLLOW);  // a link there is no recording
  if (fd < 0) return false;
  char buffer[8192];
  bool read = true;
  while (bytes.size() <= kLargestFile) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read = n == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return read;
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

const Event* keeper_of(int table) {
  for (const Event& event : TournamentEvents())
    if (event.owns(table) && event.frame) return &event;
  return nullptr;
}

}  // namespace

std::string EncodeReplay(const KeptReplay& replay) {
  const GameRecord& game = replay.game;
  size_t size = kHeaderBytes + game.keys.size() * kKeyBytes + game.clock.size() * kReadingBytes;
  std::string bytes(size + kChecksumBytes, '\0');
  auto* at = reinterpret_cast<unsigned char*>(bytes.data());
  std::memcpy(at, kMagic, sizeof kMagic);
  FieldWriter writer(at + sizeof kMagic);
  writer.number(kReplayFormat);
  writer.number(replay.rules);
  writer.number(static_cast<int16_t>(game.table));
  writer.number(replay.account);
  writer.number(replay.score);
  writer.number(static_cast<uint8_t>(game.ansi ? kFlagAnsi : 0));
  writer.skip(1);
  writer.number(game.seed);
  writer.number(game.frames);
  writer.number(static_cast<uint32_t>(game.keys.size()));
  writer.number(static_cast<uint32_t>(game.clock.size()));
  for (const GameRecord::Key& key : game.keys) {
    writer.number(key.frame);
    writer.number(key.read);
    writer.number(static_cast<uint8_t>(key.key));
  }
  for (int64_t reading : game.clock) writer.number(reading);
  writer.number(crc32(at, size));
  return bytes;
}

ReplayState DecodeReplay(std::string_view bytes, KeptReplay& replay) {
  replay = KeptReplay{};
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < sizeof kMagic || std::memcmp(at, kMagic, sizeof kMagic) != 0) return ReplayState::kNotARecording;
  if (bytes.size() < kHeaderBytes + kChecksumBytes) return ReplayState::kCutShort;
  FieldReader reader(at + sizeof kMagic);
  uint16_t format = 0;
  int16_t table = 0;
  uint8_t flags = 0;
  uint32_t keys = 0, readings = 0;
  GameRecord& game = replay.game;
  reader.number(format);
  if (format != kReplayFormat) return ReplayState::kOtherFormat;
  reader.number(replay.rules);
  reader.number(table);
  reader.number(replay.account);
  reader.number(replay.score);
  reader.number(flags);
  reader.skip(1);
  reader.number(game.seed);
  reader.number(game.frames);
  reader.number(keys);
  reader.number(readings);
  if (table < 0 || table >= kEventRecords || replay.account < 0 || replay.account >= kMaxAccounts ||
      keys > kReplayMaxKeys || readings > kReplayMaxReadings || game.frames > kReplayMaxFrames)
    return ReplayState::kNotARecording;
  size_t size = kHeaderBytes + keys * kKeyBytes + readings * kReadingBytes;
  if (bytes.size() != size + kChecksumBytes) return ReplayState::kCutShort;
  uint32_t checksum = 0;
  FieldReader(at + size).number(checksum);
  if (checksum != crc32(at, size)) return ReplayState::kCorrupted;

  game.table = static_cast<EventNumber>(table);
  game.ansi = (flags & kFlagAnsi) != 0;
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

bool CheckReplays(const std::function<void(const ReplayCheck&)>& report) {
  EventTable tables[kEventRecords];
  if (!GetAllEventInfo(tables)) return false;
  for (int table = 0; table < kEventRecords; ++table) {
    const Event* event = keeper_of(table);
    for (int place = 0; place < kTableEntries; ++place) {
      const EventEntry& entry = tables[table].entry[place];
      if (entry.score == 0) continue;
      ReplayCheck check{.table = table, .place = place + 1, .entry = entry};
      KeptReplay replay;
      check.state = event ? LoadReplay(*event, table, entry, replay) : ReplayState::kMissing;
      if (check.state == ReplayState::kGood) {
        bool ansi = od_control.user_ansi;
        od_control.user_ansi = replay.game.ansi;
        od_run_unseen([&] {
          GameResult result = ReplayGame(event->frame->play, replay.game);
          check.finished = result.record;
          check.replayed = result.score;
        });
        od_control.user_ansi = ansi;
      }
      report(check);
    }
  }
  return true;
}

std::string DescribeCheck(const ReplayCheck& check) {
  const Event* event = keeper_of(check.table);
  std::string where = format_string("%s #%d (account %d, score %d)", event ? event->title(check.table) : "Ooops",
                                    check.place, check.entry.account, check.entry.score);
  if (check.matches()) return where + ": the replay gives its score";
  if (check.state != ReplayState::kGood) return where + ": no replay: " + ReplayProblem(check.state);
  if (!check.finished) return where + ": MISMATCH: the recording ends before its game does";
  return where + format_string(": MISMATCH: the replay gives %d", check.replayed);
}
