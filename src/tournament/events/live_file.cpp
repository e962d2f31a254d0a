/*
 * Encodes a game in progress as a header and a run of checksummed entries, writes them to a file,
 * and turns such bytes back into a game. On the writing side, started() creates the file and sends
 * the header, reached() appends what is new since the last entry, and ended() sends the closing
 * entry and removes the file; fd_ is -1 when there is no file, and the later calls then do
 * nothing. On the reading side, take() gathers bytes in tail_, parses the header once, then moves
 * whole entries into game_. The encoders and the reader must agree on the order and width of each
 * field.
 */
#include "tournament/events/live_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/checksum.h"
#include "sdk/files/record_io.h"
#include "tournament/scores.h"

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'L', 'V', 0x1A};
// Magic 4, format, rules, table and account 2 each, flags 1, a zero byte, seed 4, start time 8 and
// checksum 4: 30 in all. A new field must change this number as well as the writer and the reader.
constexpr size_t kHeaderBytes = 30;
constexpr size_t kSizeBytes = 2;
constexpr size_t kChecksumBytes = 4;
constexpr size_t kBodyHead = 11;  // kind, frame, reads, counts
constexpr size_t kKeyBytes = 7;
constexpr size_t kReadingBytes = 8;
constexpr size_t kEndBytes = 3;
// These bits share one byte of the header. The reader tests these three and ignores the others.
constexpr uint8_t kFlagAnsi = 0x01;
constexpr uint8_t kFlagAvatar = 0x02;
constexpr uint8_t kFlagRip = 0x04;
constexpr uint8_t kGoesOn = 1;
constexpr uint8_t kOver = 2;
// Far more than any game makes: a file that claims more is not a game.
constexpr size_t kMaxKeys = 1u << 16;
constexpr size_t kMaxReadings = 1u << 16;
constexpr uint32_t kMaxFrames = 1u << 24;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

uint32_t stored_checksum(const unsigned char* at) {
  uint32_t checksum = 0;
  FieldReader(at).number(checksum);
  return checksum;
}

// Key read a comes before key read b.
bool before(uint32_t frame_a, uint16_t read_a, uint32_t frame_b, uint16_t read_b) {
  // The frame decides, and the read number only breaks a tie: frame 4 read 9 comes before frame 5
  // read 0. Equal places are not before each other, which the order checks in take_body() rely on.
  return frame_a < frame_b || (frame_a == frame_b && read_a < read_b);
}

}  // namespace

std::string EncodeLiveHeader(const LiveHeader& header) {
  std::string bytes(kHeaderBytes, '\0');
  auto* at = reinterpret_cast<unsigned char*>(bytes.data());
  std::memcpy(at, kMagic, sizeof kMagic);
  FieldWriter writer(at + sizeof kMagic);
  writer.number(header.format);
  writer.number(header.rules);
  writer.number(static_cast<int16_t>(header.table));
  writer.number(header.account);
  writer.number(static_cast<uint8_t>((header.terminal.ansi ? kFlagAnsi : 0) | (header.terminal.avatar ? kFlagAvatar : 0) |
                                     (header.terminal.rip ? kFlagRip : 0)));
  writer.skip(1);
  writer.number(header.seed);
  writer.number(header.started);
  // This must come after the other fields, since the checksum is taken over the 26 bytes already
  // in the buffer.
  writer.number(Crc32(at, kHeaderBytes - kChecksumBytes));
  return bytes;
}

std::string EncodeLiveEntry(const LiveEntry& entry) {
  size_t body = kBodyHead + entry.keys.size() * kKeyBytes + entry.readings.size() * kReadingBytes +
                (entry.last ? kEndBytes : 0);
  std::string bytes(kSizeBytes + body + kChecksumBytes, '\0');
  auto* at = reinterpret_cast<unsigned char*>(bytes.data());
  FieldWriter writer(at);
  // The size has 16 bits, which is why callers must keep to the limits per entry. A last entry
  // with 4000 keys and 4000 readings has a body of 11 + 28000 + 32000 + 3 = 60014 bytes, under the
  // 65535 that fit; much higher limits would wrap the size.
  writer.number(static_cast<uint16_t>(body));
  writer.number(entry.last ? kOver : kGoesOn);
  writer.number(entry.frame);
  writer.number(entry.reads);
  writer.number(static_cast<uint16_t>(entry.keys.size()));
  writer.number(static_cast<uint16_t>(entry.readings.size()));
  for (const GameRecord::Key& key : entry.keys) {
    writer.number(key.frame);
    writer.number(key.read);
    writer.number(static_cast<uint8_t>(key.key));
  }
  for (int64_t reading : entry.readings) writer.number(reading);
  if (entry.last) {
    writer.number(static_cast<uint8_t>(entry.scored ? 1 : 0));
    writer.number(entry.score);
  }
  writer.number(Crc32(at, kSizeBytes + body));
  return bytes;
}

LiveState LiveReader::take(std::string_view more) {
  // A failed state is final: later bytes are not even stored.
  if (state_ != LiveState::kGood) return state_;
  // After the last entry nothing more belongs to the game.
  if (game_.ended && !more.empty()) return state_ = LiveState::kDamaged;
  tail_.append(more);
  if (!has_header_ && !take_header()) return state_;
  size_t used = 0;
  while (state_ == LiveState::kGood && !game_.ended) {
    // A size of 0 means either an entry cut short, with the state still good, or a damaged one,
    // with the state changed. The loop stops for both.
    size_t size = take_entry_at(used);
    if (size == 0) break;
    used += size;
  }
  // The same rule as at the top, for bytes that came in the same call as the last entry.
  if (state_ == LiveState::kGood && game_.ended && used < tail_.size()) state_ = LiveState::kDamaged;
  // Erased once after the loop, so the offsets stay valid while entries are parsed. What remains
  // is the start of an entry to be completed by a later call.
  tail_.erase(0, used);
  return state_;
}

bool LiveReader::take_header() {
  const unsigned char* at = bytes_of(tail_);
  // Compares only as many magic bytes as have come, so a wrong first byte is refused at once,
  // while an empty or partial match waits for more.
  size_t magic = std::min(tail_.size(), sizeof kMagic);
  if (std::memcmp(at, kMagic, magic) != 0) {
    state_ = LiveState::kNotALiveFile;
    return false;
  }
  if (tail_.size() < kHeaderBytes) return false;
  FieldReader reader(at + sizeof kMagic);
  int16_t table = 0;
  uint8_t flags = 0;
  reader.number(header_.format);
  // Checked before the checksum and the ranges, so that a header of another format is reported as
  // such and not as a broken one.
  if (header_.format != kLiveFormat) {
    state_ = LiveState::kOtherFormat;
    return false;
  }
  reader.number(header_.rules);
  reader.number(table);
  reader.number(header_.account);
  reader.number(flags);
  reader.skip(1);
  reader.number(header_.seed);
  reader.number(header_.started);
  if (stored_checksum(at + kHeaderBytes - kChecksumBytes) != Crc32(at, kHeaderBytes - kChecksumBytes) ||
      table < 0 || table >= kEventRecords || header_.account < 0 || header_.account >= kMaxAccounts) {
    state_ = LiveState::kNotALiveFile;
    return false;
  }
  header_.table = static_cast<EventNumber>(table);
  header_.terminal = {.ansi = (flags & kFlagAnsi) != 0, .avatar = (flags & kFlagAvatar) != 0, .rip = (flags & kFlagRip) != 0};
  // Starts the record from the header's values; the entries then add keys, readings and the place
  // reached.
  game_ = GameSoFar{.record = GameRecord{.table = header_.table, .seed = header_.seed, .terminal = header_.terminal}};
  has_header_ = true;
  tail_.erase(0, kHeaderBytes);
  return true;
}

size_t LiveReader::take_entry_at(size_t offset) {
  std::string_view rest = std::string_view(tail_).substr(offset);
  if (rest.size() < kSizeBytes) return 0;
  const unsigned char* at = bytes_of(rest);
  uint16_t body = 0;
  FieldReader(at).number(body);
  // An entry with one key and no readings has a body of 11 + 7 = 18 bytes, so it takes 2 + 18 + 4
  // = 24 in the file.
  size_t whole = kSizeBytes + body + kChecksumBytes;
  if (rest.size() < whole) return 0;
  // The checksum is tested first, so take_body() never sees a body that fails it.
  if (stored_checksum(at + kSizeBytes + body) != Crc32(at, kSizeBytes + body) ||
      !take_body(rest.substr(kSizeBytes, body))) {
    state_ = LiveState::kDamaged;
    return 0;
  }
  return whole;
}

bool LiveReader::take_body(std::string_view body) {
  if (body.size() < kBodyHead) return false;
  FieldReader reader(bytes_of(body));
  uint8_t kind = 0;
  uint32_t frame = 0;
  uint16_t reads = 0, keys = 0, readings = 0;
  reader.number(kind);
  reader.number(frame);
  reader.number(reads);
  reader.number(keys);
  reader.number(readings);
  bool last = kind == kOver;
  // The size must match the counts exactly, so the reads below cannot run past the body.
  if ((kind != kGoesOn && !last) ||
      body.size() != kBodyHead + keys * kKeyBytes + readings * kReadingBytes + (last ? kEndBytes : 0))
    return false;
  GameRecord& record = game_.record;
  // The player only goes forward, and never past what a game makes.
  if (before(frame, reads, record.frames, game_.reads) || frame > kMaxFrames ||
      record.keys.size() + keys > kMaxKeys || record.clock.size() + readings > kMaxReadings)
    return false;
  // Keys come in the order read, each before the place the entry says the player has reached, and none
  // before the place the entry before had reached. An entry is taken whole or not at all.
  std::vector<GameRecord::Key> read(keys);
  uint32_t last_frame = record.frames;
  uint16_t last_read = game_.reads;
  bool first = true;
  for (GameRecord::Key& key : read) {
    uint8_t byte = 0;
    reader.number(key.frame);
    reader.number(key.read);
    reader.number(byte);
    key.key = static_cast<char>(byte);
    // The place reached counts reads already made, so the first new key may stand exactly on it.
    // After an entry that reached frame 5 read 2, a key at read 2 is accepted and one at read 1 is
    // refused; each further key must come strictly later than the one before.
    bool in_order = first ? !before(key.frame, key.read, last_frame, last_read)
                          : before(last_frame, last_read, key.frame, key.read);
    if (!in_order || !before(key.frame, key.read, frame, reads)) return false;
    last_frame = key.frame;
    last_read = key.read;
    first = false;
  }
  // No check follows this point. The keys were held in a vector of their own until now, so a
  // refused entry leaves game_ as it was.
  record.keys.insert(record.keys.end(), read.begin(), read.end());
  for (uint16_t i = 0; i < readings; ++i) {
    int64_t reading = 0;
    reader.number(reading);
    record.clock.push_back(reading);
  }
  record.frames = frame;
  game_.reads = reads;
  if (last) {
    uint8_t scored = 0;
    reader.number(scored);
    reader.number(score_);
    scored_ = scored != 0;
    game_.ended = true;
  }
  return true;
}

std::string LivePath(const std::string& node) { return igm().doorpath + "QARNLIVE." + node; }

LiveRecording::~LiveRecording() {
  if (fd_ >= 0) give_up();
}

void LiveRecording::started(const GameRecord& record) {
  path_ = LivePath(igm().node);
  // Each game a file of its own: a watcher of the game before finds its name taken by another.
  ::unlink(path_.c_str());
  // O_EXCL makes the open fail if the name exists again after the unlink, so the recording never
  // continues an older file.
  fd_ = door::open_regular_file(path_, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    log_line("ERROR Opening: %s (%s)", path_.c_str(), std::strerror(errno));
    return;
  }
  keys_sent_ = readings_sent_ = 0;
  frame_ = 0;
  reads_ = 0;
  LiveHeader header{.rules = rules_,
                    .table = record.table,
                    .account = account_,
                    .terminal = record.terminal,
                    .seed = record.seed,
                    .started = od_time()};
  write(EncodeLiveHeader(header));
}

void LiveRecording::reached(const GameRecord& record, uint32_t frame, uint16_t reads) {
  if (fd_ < 0) return;
  // Nothing new: a second wait at the same place.
  if (frame == frame_ && reads == reads_ && keys_sent_ == record.keys.size() &&
      readings_sent_ == record.clock.size())
    return;
  // The body runs at least once, because an entry is also due when only the player's place has
  // moved and there are no new keys or readings.
  do {
    size_t keys = std::min(record.keys.size() - keys_sent_, kLiveKeysPerEntry);
    size_t readings = std::min(record.clock.size() - readings_sent_, kLiveReadingsPerEntry);
    LiveEntry entry{.frame = frame,
                    .reads = reads,
                    .keys = std::span(record.keys).subspan(keys_sent_, keys),
                    .readings = std::span(record.clock).subspan(readings_sent_, readings)};
    write(EncodeLiveEntry(entry));
    keys_sent_ += keys;
    readings_sent_ += readings;
  } while (fd_ >= 0 && (keys_sent_ < record.keys.size() || readings_sent_ < record.clock.size()));
  frame_ = frame;
  reads_ = reads;
}

void LiveRecording::ended(const GameRecord& record, const GameResult& result) {
  if (fd_ < 0) return;
  // The last keys and readings first, then the word that the game is over.
  if (record.keys.size() - keys_sent_ > kLiveKeysPerEntry || record.clock.size() - readings_sent_ > kLiveReadingsPerEntry)
    reached(record, record.frames, reads_after(record));
  // The call to reached() may have failed to write and closed the file.
  if (fd_ < 0) return;
  LiveEntry entry{.last = true,
                  .frame = record.frames,
                  .reads = reads_after(record),
                  .keys = std::span(record.keys).subspan(keys_sent_),
                  .readings = std::span(record.clock).subspan(readings_sent_),
                  .scored = result.record,
                  .score = result.score};
  write(EncodeLiveEntry(entry));
  // Also the normal end: the file is closed and its name removed. A watcher that already has it
  // open can still read the last entry.
  give_up();
}

uint16_t LiveRecording::reads_after(const GameRecord& record) const {
  // Past every key read in the last frame, and never behind the place told before.
  uint16_t reads = record.frames == frame_ ? reads_ : 0;
  // The place must lie past the last key, or the reader would refuse the entry. With a last key at
  // read 2 of the final frame the result is 3, unless a higher number was already told for that
  // frame.
  if (!record.keys.empty() && record.keys.back().frame == record.frames)
    reads = std::max<uint16_t>(reads, static_cast<uint16_t>(record.keys.back().read + 1));
  return reads;
}

void LiveRecording::write(const std::string& bytes) {
  // One write, so a reader sees the entry whole or cut short, never mixed with another.
  size_t done = 0;
  // A write may take only part of the bytes; the loop then sends the rest, which O_APPEND puts at
  // the end of the file.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so a full disk is reported in its place. The line is logged
      // before give_up(), whose own calls could change errno.
      log_line("ERROR Writing: %s (%s)", path_.c_str(), std::strerror(n < 0 ? errno : ENOSPC));
      give_up();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void LiveRecording::give_up() {
  ::close(fd_);
  // Marks the recording as closed, so the destructor does not close the descriptor a second time.
  // Callers make sure that fd_ is open before they come here.
  fd_ = -1;
  ::unlink(path_.c_str());
}
