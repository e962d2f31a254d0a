/*
 * Turns a league packet into signed bytes and back, and reads and writes the FidoNet addresses it
 * carries. Encoding appends the fields in a fixed order through one Appender, then a signature
 * over all of them. Decoding sets the signature's bytes aside and moves one Taker through the rest
 * in the same order, handing it to read_entry for each entry, so a change to the order on one side
 * needs the same change on the other. The first check that fails decides the verdict, and the
 * signature is compared last.
 */
#include "tournament/league/packet.h"

#include <cstring>

#include "sdk/visit/security.h"

namespace {

constexpr char kMagic[4] = {'Q', 'L', 'P', 0x1A};
constexpr size_t kSignatureBytes = 32;

class Appender {
 public:
  explicit Appender(std::string& bytes) : bytes_(bytes) {}
  // Writes the low byte first whatever the machine's own byte order. The unsigned cast keeps a
  // negative value's bit pattern: an int16 of -2 becomes 0xFFFE and goes out as FE FF.
  template <class Int>
  void number(Int value) {
    auto bits = static_cast<std::make_unsigned_t<Int>>(value);
    for (size_t i = 0; i < sizeof(Int); ++i) bytes_.push_back(static_cast<char>(bits >> (8 * i)));
  }
  // Text beyond kLeagueTextMax is cut off, which also keeps the length within its single byte. The
  // longest address FormatFtnAddress can give, 65535:65535/65535.65535, has 23 characters and so
  // is never cut.
  void text(const std::string& text) {
    size_t length = std::min(text.size(), kLeagueTextMax);
    number(static_cast<uint8_t>(length));
    bytes_.append(text, 0, length);
  }

 private:
  std::string& bytes_;
};

// Takes fields off the front of the bytes; every read says whether the bytes held it.
class Taker {
 public:
  explicit Taker(std::string_view bytes) : rest_(bytes) {}
  // On a short read neither the value nor the position changes. Each byte is made unsigned before
  // it is widened, or one of 0x80 and up would spread its sign into the higher bits.
  template <class Int>
  bool number(Int& value) {
    if (rest_.size() < sizeof(Int)) return false;
    std::make_unsigned_t<Int> bits = 0;
    for (size_t i = 0; i < sizeof(Int); ++i)
      bits |= static_cast<std::make_unsigned_t<Int>>(static_cast<unsigned char>(rest_[i])) << (8 * i);
    value = static_cast<Int>(bits);
    rest_.remove_prefix(sizeof(Int));
    return true;
  }
  bool bytes(size_t size, std::string& out) {
    if (rest_.size() < size) return false;
    out.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  // The length byte stays consumed when the text after it is short, so a failed read must end the
  // decoding.
  bool text(std::string& out) {
    uint8_t length = 0;
    return number(length) && bytes(length, out);
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Names are shown to callers and written to the news: a byte a terminal or a line acts on has no place.
bool printable(const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Splits by decimal places: 20240315 gives 2024, 3 and 15. Days are not matched to the month, so
// 20240231 passes.
bool plausible_date(uint32_t date) {
  uint32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
  return year >= 1980 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool valid_address(const std::string& text) {
  FtnAddress address;
  return ParseFtnAddress(text, address);
}

PacketVerdict read_entry(Taker& taker, LeagueEntry& entry) {
  uint32_t recording = 0;
  if (!taker.number(entry.table) || !taker.number(entry.score) || !taker.number(entry.date) ||
      !taker.text(entry.player) || !taker.text(entry.bbs) || !taker.text(entry.origin) || !taker.number(recording))
    return PacketVerdict::kCutShort;
  // Tested before the bytes are taken, so an oversized length is reported as such even when the
  // packet also ends early.
  if (recording > kLeagueRecordingMax) return PacketVerdict::kTooLarge;
  if (!taker.bytes(recording, entry.recording)) return PacketVerdict::kCutShort;
  if (!printable(entry.player) || !printable(entry.bbs) || !printable(entry.origin))
    return PacketVerdict::kControlBytes;
  if (entry.table >= kEventRecords || entry.score <= 0 || !plausible_date(entry.date) || entry.player.empty() ||
      !valid_address(entry.origin))
    return PacketVerdict::kBadField;
  return PacketVerdict::kGood;
}

}  // namespace

// Each round reads one number and then the separator that must follow it. Zone, net and node are
// required and the point stays 0 when left out: "1:234/5" ends with parts at 2 and passes, "1:234"
// ends at 1 and fails. The address is written only on success.
bool ParseFtnAddress(std::string_view text, FtnAddress& address) {
  uint32_t part[4] = {};
  const char separator[4] = {':', '/', '.', '\0'};
  size_t at = 0;
  int parts = 0;
  for (; parts < 4; ++parts) {
    size_t digits = 0;
    uint32_t value = 0;
    // Five digits at most keep the value from overflowing; a sixth is then found where a separator
    // belongs and refused.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5) {
      value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || value > 0xFFFF) return false;
    part[parts] = value;
    if (at == text.size()) break;
    if (parts == 3 || text[at] != separator[parts]) return false;
    ++at;
  }
  if (parts < 2 || part[0] == 0 || part[1] == 0) return false;
  address = {static_cast<uint16_t>(part[0]), static_cast<uint16_t>(part[1]), static_cast<uint16_t>(part[2]),
             static_cast<uint16_t>(part[3])};
  return true;
}

// A point of 0 is left out, so "1:234/5.0" once parsed comes back as "1:234/5".
std::string FormatFtnAddress(const FtnAddress& a) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

const char* PacketProblem(PacketVerdict verdict) {
  switch (verdict) {
    case PacketVerdict::kGood:
      return "";
    case PacketVerdict::kTooLarge:
      return "larger than a league packet may be";
    case PacketVerdict::kNotAPacket:
      return "not a league packet";
    case PacketVerdict::kOtherFormat:
      return "a league packet of another version of the program";
    case PacketVerdict::kCutShort:
      return "cut short, or longer than its fields say";
    case PacketVerdict::kTooManyEntries:
      return "more entries than the league's tables hold";
    case PacketVerdict::kControlBytes:
      return "a name holds control bytes";
    case PacketVerdict::kBadField:
      return "a table, score, date, name or address out of its range";
    case PacketVerdict::kWrongKey:
      return "not signed with this league's key";
  }
  return "";
}

std::string EncodeLeaguePacket(const LeaguePacket& packet, const std::string& key) {
  std::string bytes(kMagic, sizeof kMagic);
  Appender out(bytes);
  out.number(kLeaguePacketFormat);
  out.number(static_cast<uint8_t>(packet.kind));
  out.text(packet.league);
  out.text(packet.sender);
  out.number(packet.sequence);
  out.number(static_cast<uint16_t>(packet.entries.size()));
  for (const LeagueEntry& entry : packet.entries) {
    out.number(entry.table);
    out.number(entry.score);
    out.number(entry.date);
    out.text(entry.player);
    out.text(entry.bbs);
    out.text(entry.origin);
    out.number(static_cast<uint32_t>(entry.recording.size()));
    bytes += entry.recording;
  }
  // The signature is computed before it is appended, so it covers the magic and all fields but not
  // itself.
  bytes += HmacSha256(key, bytes);
  return bytes;
}

PacketVerdict DecodeLeaguePacket(std::string_view bytes, const std::string& key, LeaguePacket& packet) {
  // Cleared first, so a caller reusing a packet finds nothing of the earlier one after a failure.
  packet = LeaguePacket{};
  if (bytes.size() > kLeaguePacketMax) return PacketVerdict::kTooLarge;
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return PacketVerdict::kNotAPacket;
  if (bytes.size() < sizeof kMagic + kSignatureBytes) return PacketVerdict::kCutShort;
  std::string_view body = bytes.substr(0, bytes.size() - kSignatureBytes);
  Taker taker(body.substr(sizeof kMagic));
  uint16_t format = 0, count = 0;
  uint8_t kind = 0;
  LeaguePacket read;
  if (!taker.number(format)) return PacketVerdict::kCutShort;
  // Checked before any later field is read, since another format may lay those out differently.
  if (format != kLeaguePacketFormat) return PacketVerdict::kOtherFormat;
  if (!taker.number(kind)) return PacketVerdict::kCutShort;
  if (kind != static_cast<uint8_t>(LeagueKind::kScores) && kind != static_cast<uint8_t>(LeagueKind::kStandings))
    return PacketVerdict::kNotAPacket;
  read.kind = static_cast<LeagueKind>(kind);
  if (!taker.text(read.league) || !taker.text(read.sender) || !taker.number(read.sequence) || !taker.number(count))
    return PacketVerdict::kCutShort;
  if (!printable(read.league) || !printable(read.sender)) return PacketVerdict::kControlBytes;
  if (read.league.empty() || !valid_address(read.sender)) return PacketVerdict::kBadField;
  // The limit comes before the resize, so a count in the bytes cannot make room for more entries
  // than the tables hold.
  if (count > kLeagueEntriesMax) return PacketVerdict::kTooManyEntries;
  read.entries.resize(count);
  for (LeagueEntry& entry : read.entries) {
    PacketVerdict verdict = read_entry(taker, entry);
    if (verdict != PacketVerdict::kGood) return verdict;
  }
  if (!taker.empty()) return PacketVerdict::kCutShort;
  std::string expected = HmacSha256(key, body);
  // The body ends where the signature starts, so this substr is the last 32 bytes. An empty key is
  // refused even if the codes agree.
  if (key.empty() || !SameCode(expected, bytes.substr(body.size()))) return PacketVerdict::kWrongKey;
  packet = std::move(read);
  return PacketVerdict::kGood;
}
