// A league packet: what one system of an InterBBS league sends another over the FidoNet mailer. A member
// sends its best-ten entries of every table; the hub sends back the league's tables. Every entry carries
// its game's recording, so the system that takes it plays it again before believing its score; the
// whole packet is signed with the league's shared key.
//
// The file, little-endian; a text is a length byte and that many bytes, none a control byte:
//   "QLP" 0x1A, uint16 format, uint8 kind (1 a member's scores, 2 the hub's tables)
//   text league name, text sender's FTN address, uint64 sequence, uint16 entries
//   each entry: uint8 table, int16 score, uint32 date (YYYYMMDD), text player, text BBS,
//               text FTN address of the BBS, uint32 recording size, the recording's bytes
//   32 bytes HMAC-SHA256 under the league key of every byte before them
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tournament/scores.h"

// A FidoNet address, zone:net/node or zone:net/node.point.
struct FtnAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const FtnAddress&) const = default;
};
// Only digits and the separators, each number within 16 bits, the zone and net not 0.
bool ParseFtnAddress(std::string_view text, FtnAddress& address);
std::string FormatFtnAddress(const FtnAddress& address);

inline constexpr uint16_t kLeaguePacketFormat = 1;
inline constexpr size_t kLeagueTextMax = 40;       // a league's, a player's or a BBS's name
inline constexpr size_t kLeagueRecordingMax = 1u << 20;
// A member sends at most its ten of every table; the hub ten believed and ten apart of every table.
inline constexpr size_t kLeagueEntriesMax = kEventRecords * kTableEntries * 2;
inline constexpr size_t kLeaguePacketMax = 64u << 20;

enum class LeagueKind : uint8_t { kScores = 1, kStandings = 2 };

struct LeagueEntry {
  uint8_t table = 0;
  int16_t score = 0;
  uint32_t date = 0;      // YYYYMMDD, the day the game was kept
  std::string player;     // the player's name, plain
  std::string bbs;        // the name of the player's BBS
  std::string origin;     // the FTN address of the player's BBS
  std::string recording;  // the kept game's file as the replay file writer makes it
};

struct LeaguePacket {
  LeagueKind kind = LeagueKind::kScores;
  std::string league;
  std::string sender;  // FTN address
  uint64_t sequence = 0;
  std::vector<LeagueEntry> entries;
};

enum class PacketVerdict {
  kGood,
  kTooLarge,        // larger than any packet may be
  kNotAPacket,      // no magic, or an unknown kind
  kOtherFormat,
  kCutShort,        // ends before what its fields say, or goes on after them
  kTooManyEntries,
  kControlBytes,    // a name or address holds a control byte
  kBadField,        // a table, score, date or address out of its range
  kWrongKey,        // its signature was not made with this league's key
};
const char* PacketProblem(PacketVerdict verdict);

// The packet's bytes, signed with key.
std::string EncodeLeaguePacket(const LeaguePacket& packet, const std::string& key);
// Reads a packet (never past its bytes) and checks its signature with key. The packet holds what was
// read only when kGood.
PacketVerdict DecodeLeaguePacket(std::string_view bytes, const std::string& key, LeaguePacket& packet);
