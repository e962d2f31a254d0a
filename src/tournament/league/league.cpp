/*
 * Exchanges best-ten tables between BBSes as packet files: a member queues its own entries for the
 * hub, and the hub merges what its members sent and queues the tables back to them. LeagueSend and
 * LeagueReceive load the key, take the run's lock and then work on files in the league directory,
 * which carry sequence numbers, standings, members' packets and waiting packets from run to run. A
 * received packet is decoded, checked and its entries judged before it is stored. Both runs end by
 * listing waiting packets for the mailer. ReadLeagueSettings comes first, since its result steers
 * these steps.
 */
#include "tournament/league/league.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <strings.h>
#include <tuple>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/format.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/core/paths.h"
#include "sdk/files/whole_file.h"
#include "sdk/records/lord_news.h"
#include "sdk/records/player.h"
#include "sdk/visit/security.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_file.h"

namespace {

// The keywords, in the order the sysop is told of a missing one.
constexpr const char* kAddressKeyword = "FTNAddress";
constexpr const char* kNameKeyword = "LeagueName";
constexpr const char* kHubKeyword = "LeagueHub";
constexpr const char* kOutboundKeyword = "LeagueOutbound";
constexpr const char* kInboundKeyword = "LeagueInbound";

constexpr const char* kLeagueDirectory = "LEAGUE/";
constexpr const char* kSequenceFile = "SEQUENCE.DAT";   // "<address> <last sequence>" a line; OUT: ours
constexpr const char* kStandingsFile = "STANDINGS.QLP";  // the league's tables as last taken or sent
constexpr const char* kMembersDirectory = "MEMBERS/";    // the hub: each member's last packet
constexpr const char* kWaitingDirectory = "OUT/";        // packets not yet listed for the mailer, by address
constexpr const char* kRefusedDirectory = "refused/";    // in the inbound: packets refused, kept
// Cannot clash with a sender's line in the same file, because those are keyed by spool_name, which
// starts with a digit.
constexpr const char* kOwnSequence = "OUT";
constexpr const char* kPacketSuffix = ".qlp";

// The news when one of this system's callers takes a league's first place.
constexpr const char* kNewsFirstPlace =
    "`0%s`2 of `0%s`2 is first in `0%s`2 of the InterBBS league `#%s`2 with `0%d`2!";

// ---- where things are -------------------------------------------------------------------------------

std::string league_directory() { return igm().doorpath + kLeagueDirectory; }

std::string key_path() {
  const std::string& config = igm().configfile;
  // With no slash in the config path, rfind gives npos and npos + 1 wraps to 0, so the directory
  // part is empty and the key file's name stands alone. "/bbs/X.CFG" gives "/bbs/" and that name.
  return config.substr(0, config.rfind('/') + 1) + kLeagueKeyFile;
}

// The league key, wiped when it goes out of scope.
struct LeagueKey {
  // Empty bytes stand for a missing or too short key; the functions that load a LeagueKey test for
  // that before they use it.
  std::string bytes = ReadKeyFile(key_path());
  ~LeagueKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// An address as a file name: zone-net-node-point.
std::string spool_name(const FtnAddress& a) {
  // The same text keys the sender's line in the sequence file, so it must stay free of blanks.
  // Point 0 is written out too: 1:234/5 gives 1-234-5-0.
  return format_string("%u-%u-%u-%u", a.zone, a.net, a.node, a.point);
}

bool address_of_spool_name(const std::string& name, FtnAddress& a) {
  unsigned zone = 0, net = 0, node = 0, point = 0;
  char end = 0;
  // The trailing %c catches anything after the point: "1-2-3-4" converts four fields, "1-2-3-4x"
  // five, so only exactly 4 passes. Five digits can still read 99999, hence the range test that
  // follows.
  if (std::sscanf(name.c_str(), "%5u-%5u-%5u-%5u%c", &zone, &net, &node, &point, &end) != 4) return false;
  // Zone and net must not be 0, while node and point may be; the upper limits make the casts to 16
  // bits lossless.
  if (zone == 0 || net == 0 || zone > 0xFFFF || net > 0xFFFF || node > 0xFFFF || point > 0xFFFF) return false;
  a = {static_cast<uint16_t>(zone), static_cast<uint16_t>(net), static_cast<uint16_t>(node),
       static_cast<uint16_t>(point)};
  return true;
}

// What the league makes belongs to whoever owns the directory it is made in: a run as root by mistake
// locks neither the BBS's nodes nor the mailer out of its files.
void owned_like_its_directory(std::string path) {
  // With the slash left on, rfind would find that one and the path would count as its own
  // directory. "/a/LEAGUE/" has to take its owner from "/a/".
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string directory = path.substr(0, path.rfind('/') + 1);
  struct stat owner {};
  // A path without a slash names no directory and is left as it is. lchown acts on a symbolic link
  // itself, not on its target, and its failure is ignored because an unprivileged run may not give
  // files away.
  if (!directory.empty() && ::stat(directory.c_str(), &owner) == 0)
    (void)!::lchown(path.c_str(), owner.st_uid, owner.st_gid);
}

void make_directory(const std::string& path) {
  // An existing directory makes mkdir fail and so keeps its owner. Only one level is made, so
  // callers create parents first.
  if (::mkdir(path.c_str(), 0777) == 0) owned_like_its_directory(path);
}

// A whole-file write of something the league makes.
bool write_made_file(const std::string& path, const std::string& bytes) {
  // On failure the ownership calls are skipped, so they cannot overwrite the errno that callers
  // print.
  if (write_whole_file(path, bytes) != WholeFileWrite::kDone) return false;
  owned_like_its_directory(path);
  return true;
}

void make_league_directories() {
  make_directory(league_directory());
  make_directory(league_directory() + kMembersDirectory);
  make_directory(league_directory() + kWaitingDirectory);
}

// The names in a directory (regular files and directories alike), sorted.
std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, just like an empty one; callers then
  // find nothing to do.
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order, so sorting makes runs repeatable. It is text order, in which
  // "10.qlp" comes before "9.qlp"; LeagueReceive therefore sorts its arrivals by sequence itself.
  std::sort(names.begin(), names.end());
  return names;
}

bool ends_with_packet_suffix(const std::string& name) {
  size_t n = std::strlen(kPacketSuffix);
  // The strict comparison keeps a file named just ".qlp" from counting, and the suffix matches in
  // capitals as well.
  return name.size() > n && strcasecmp(name.c_str() + name.size() - n, kPacketSuffix) == 0;
}

// A file's bytes, when it is a regular file no larger than a packet may be.
enum class FileRead { kRead, kMissing, kTooLarge };
FileRead read_packet_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = door::open_regular_file(path, O_RDONLY);
  if (fd < 0) return FileRead::kMissing;
  char buffer[65536];
  FileRead result = FileRead::kRead;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error is reported like a missing file, and the next line leaves the loop for both
    // error and end of file. The bytes may then be partial, so callers must look at the result
    // first.
    if (n < 0) result = FileRead::kMissing;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // Tested after each block, so an oversized file costs at most one 64 KB buffer beyond the
    // limit. A file of exactly kLeaguePacketMax bytes passes.
    if (bytes.size() > kLeaguePacketMax) {
      result = FileRead::kTooLarge;
      break;
    }
  }
  ::close(fd);
  return result;
}

// ---- the run's lock and the sequence numbers ---------------------------------------------------------

// One league run at a time (cron and the mailer's hook may start one together): held for the run.
class LeagueLock {
 public:
  LeagueLock() {
    // The directories come first because the lock file lives in one of them. If it cannot be
    // opened, fd_ stays empty and the lock object tests false.
    make_league_directories();
    std::string path = league_directory() + "LOCK";
    fd_ = OwnedFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd_) {
      owned_like_its_directory(path);
      // Waits for another run to finish instead of giving up; a signal during the wait only starts
      // it again.
      while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  explicit operator bool() const { return static_cast<bool>(fd_); }

 private:
  OwnedFd fd_;
};

using Sequences = std::map<std::string, uint64_t>;

Sequences read_sequences() {
  Sequences sequences;
  std::string text;
  // Without a readable file no sender is known, so check_packet accepts any sequence number, and
  // this system's own numbers start from the clock.
  if (!ReadWholeFile(league_directory() + kSequenceFile, text)) return sequences;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    char name[64];
    uint64_t number = 0;
    // A line that does not hold both a name and a number is skipped, and a later line for the same
    // name replaces an earlier one. %63s leaves room in name for the terminating zero.
    if (std::sscanf(line.c_str(), "%63s %" SCNu64, name, &number) == 2) sequences[name] = number;
  }
  return sequences;
}

bool write_sequences(const Sequences& sequences) {
  std::string text;
  for (const auto& [name, number] : sequences) text += format_string("%s %" PRIu64 "\n", name.c_str(), number);
  std::string path = league_directory() + kSequenceFile;
  if (write_made_file(path, text)) return true;
  log_line("ERROR Writing: %s (%s)", path.c_str(), std::strerror(errno));
  return false;
}

// Ours: never below the clock's seconds, so a league directory made again starts above what the others
// have taken from it before.
uint64_t next_own_sequence(Sequences& sequences) {
  // With 1000 stored and the clock at 5000 the next number is 5000; a second run in that same
  // second gets 5001. A name not yet in the map counts as 0. The new number is only in memory
  // until the caller runs write_sequences.
  uint64_t next = std::max<uint64_t>(sequences[kOwnSequence] + 1, static_cast<uint64_t>(od_time()));
  sequences[kOwnSequence] = next;
  return next;
}

// ---- entries ----------------------------------------------------------------------------------------

uint32_t date_of(const std::string& path) {
  struct stat st {};
  // A file that cannot be examined is dated now.
  std::time_t when = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : static_cast<std::time_t>(od_time());
  std::tm local{};
  localtime_r(&when, &local);
  // Packs the local date so that plain number order is date order: 7 March 2024 has tm_year 124
  // and tm_mon 2, which gives 20240000 + 300 + 7 = 20240307.
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
}

std::string bbs_name() {
  return od_control.system_name.empty() ? std::string("Unnamed BBS") : od_control.system_name;
}

// This system's best-ten entries whose games are kept and playable.
std::vector<LeagueEntry> own_entries(const LeagueSettings& settings) {
  std::vector<LeagueEntry> entries;
  EventTable tables[kEventRecords];
  // Tables that cannot be read give no entries, the same as empty tables; member_send then still
  // queues a packet, with none in it.
  if (!GetAllEventInfo(tables)) return entries;
  for (int table = 0; table < kEventRecords; ++table) {
    const Event* event = EventKeeping(table);
    if (!event) continue;
    for (const EventEntry& entry : tables[table].entry) {
      KeptReplay kept;
      if (entry.score == 0 || LoadReplay(*event, table, entry, kept) != ReplayState::kGood) continue;
      // This is the module's shared opponent record, used as scratch: it is filled again for each
      // entry that gets this far, so the name is copied into out before the next one.
      PlayerRecord& player = igm().opponent;
      if (GetListedPlayerInfo(player, entry.account) != 0) continue;
      LeagueEntry out{.table = static_cast<uint8_t>(table), .score = entry.score,
                      .date = date_of(ReplayPath(table, entry.account)), .player = player.plain_name,
                      .bbs = bbs_name(), .origin = FormatFtnAddress(settings.address), .recording = {}};
      // The recording travels as the file's raw bytes, which the receiver decodes and plays again.
      // LoadReplay has already found the file good for this entry.
      if (out.player.empty() || !ReadWholeFile(ReplayPath(table, entry.account), out.recording)) continue;
      entries.push_back(std::move(out));
    }
  }
  return entries;
}

// Whether the entry's game was played under this build's rules (no replay needed to tell).
bool under_our_rules(const LeagueEntry& entry) {
  const Event* event = EventKeeping(entry.table);
  KeptReplay kept;
  // The order of the tests matters: the event is known to exist before its frame is read, and
  // kept.rules counts only after a good decode.
  return event && DecodeReplay(entry.recording, kept) == ReplayState::kGood && kept.rules == event->frame->rules;
}

std::string describe(const LeagueEntry& entry) {
  const Event* event = EventKeeping(entry.table);
  // check_packet describes an entry before judging it, so the table may be one that no event
  // keeps; hence the fallback title.
  return format_string("%s: %s of %s (%s), score %d", event ? event->title(entry.table) : "no event",
                       entry.player.c_str(), entry.bbs.c_str(), entry.origin.c_str(), entry.score);
}

// One refused entry makes check_packet reject the whole packet, while entries of other rules are
// merely counted and the packet is still taken.
enum class Belief { kBelieved, kOtherRules, kRefused };

// The entry's recording played again unseen must give its score under this build's rules; a game of
// other rules (or another recording format) is kept apart, never played to another score.
Belief judge(const LeagueEntry& entry, std::string& why) {
  const Event* event = EventKeeping(entry.table);
  if (!event) {
    why = "no event keeps that table";
    return Belief::kRefused;
  }
  KeptReplay kept;
  ReplayState state = DecodeReplay(entry.recording, kept);
  // Has to come before the general test for a good state, which would refuse the entry instead of
  // keeping it apart.
  if (state == ReplayState::kOtherFormat) return Belief::kOtherRules;
  if (state != ReplayState::kGood) {
    why = ReplayProblem(state);
    return Belief::kRefused;
  }
  // The recording's own table and score must match what the entry claims, which settles a mismatch
  // without playing the game.
  if (kept.game.table != entry.table || kept.score != entry.score) {
    why = ReplayProblem(ReplayState::kNotThisEntry);
    return Belief::kRefused;
  }
  // Compared before the replay, because another set of rules could give an honest game a different
  // score and have it refused.
  if (kept.rules != event->frame->rules) return Belief::kOtherRules;
  bool finished = false;
  int16_t score = ReplayUnseen(*event, kept, finished);
  // An unfinished game is refused even if its score so far matches the claim.
  if (!finished) {
    why = "the recording ends before its game does";
    return Belief::kRefused;
  }
  if (score != entry.score) {
    why = format_string("played again it gives %d", score);
    return Belief::kRefused;
  }
  return Belief::kBelieved;
}

// Best first; of equal scores the one kept first.
bool better(const LeagueEntry& a, const LeagueEntry& b) {
  // Dates are numbers like 20240307, so the smaller is the earlier: 300 points from 1 March rank
  // above 300 from 5 March. Entries equal in both keep their input order through the stable sort
  // in best_ten.
  if (a.score != b.score) return a.score > b.score;
  return a.date < b.date;
}

// A table's ten best, one entry per player of a BBS.
std::vector<LeagueEntry> best_ten(std::vector<LeagueEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), better);
  std::vector<LeagueEntry> ten;
  std::set<std::pair<std::string, std::string>> seen;
  for (LeagueEntry& entry : entries) {
    if (ten.size() == kTableEntries) break;
    // The list is sorted by now, so the first entry seen of a player is the best one. With 500 and
    // 400 by the same player of one origin, the 400 fails to insert and takes no place. The same
    // name at another origin counts separately.
    if (seen.insert({entry.origin, entry.player}).second) ten.push_back(std::move(entry));
  }
  return ten;
}

std::vector<LeagueTable> tables_of(const std::vector<LeagueEntry>& entries) {
  std::vector<std::vector<LeagueEntry>> believed(kEventRecords), other(kEventRecords);
  for (const LeagueEntry& entry : entries) {
    // The table number comes from a packet and is used as an index below, so one out of range is
    // dropped here.
    if (entry.table >= kEventRecords) continue;
    (under_our_rules(entry) ? believed : other)[entry.table].push_back(entry);
  }
  // The result has kEventRecords tables even when there are no entries, so callers may index it by
  // table number. The split by rules is made afresh on each call, so stored standings follow the
  // rules of the build that reads them.
  std::vector<LeagueTable> tables(kEventRecords);
  for (int table = 0; table < kEventRecords; ++table) {
    tables[table].believed = best_ten(std::move(believed[table]));
    tables[table].other_rules = best_ten(std::move(other[table]));
  }
  return tables;
}

// A stored packet of ours (STANDINGS, a member's), read with the league key.
bool read_stored(const std::string& path, const std::string& key, LeaguePacket& packet) {
  std::string bytes;
  // Missing, too large and undecodable files all give false; callers treat them as not there.
  return read_packet_file(path, bytes) == FileRead::kRead &&
         DecodeLeaguePacket(bytes, key, packet) == PacketVerdict::kGood;
}

// ---- the mailer's spool ------------------------------------------------------------------------------

// The directory and base name of a node's flow and busy files in BinkleyTerm Style Outbound: the
// outbound for our zone, outbound.zzz (hex) for another; a point's in NNNNnnnn.pnt/.
std::pair<std::string, std::string> flow_place(const LeagueSettings& settings, const FtnAddress& to) {
  std::string directory = settings.outbound;
  if (to.zone != settings.address.zone) {
    // The outbound ends in a separator, which ReadLeagueSettings ensures; it is dropped so that
    // the zone joins the directory's name. "/out/" for zone 2 becomes "/out.002/".
    directory.pop_back();
    directory += format_string(".%03x/", to.zone);
  }
  // Net 234 and node 5 give "00ea0005". Point 6 of that node goes to the directory "00ea0005.pnt/"
  // with the base name "00000006".
  std::string base = format_string("%04x%04x", to.net, to.node);
  if (to.point != 0) {
    directory += base + ".pnt/";
    base = format_string("%08x", to.point);
  }
  return {directory, base};
}

// Lists each waiting packet for an address in the mailer's flow file: the packet goes into the outbound
// whole, then its line "^path" (sent, then removed by the mailer) is appended. A flow file the mailer
// holds busy (its .bsy) is not touched: the packets wait for the next run.
bool list_waiting(const LeagueSettings& settings, const FtnAddress& to, const LeagueReport& report) {
  std::string waiting = league_directory() + kWaitingDirectory + spool_name(to) + "/";
  std::vector<std::string> packets;
  for (const std::string& name : names_in(waiting))
    if (ends_with_packet_suffix(name)) packets.push_back(name);
  // Nothing waiting is a success, found before the mailer's directories or busy file are touched.
  if (packets.empty()) return true;
  auto [directory, base] = flow_place(settings, to);
  // The search starts before the trailing slash, so "/out/00ea0005.pnt/" yields "/out/". That
  // parent has to exist first, because make_directory makes one level.
  make_directory(directory.substr(0, directory.rfind('/', directory.size() - 2) + 1));
  make_directory(directory);
  std::string busy = directory + base + ".bsy";
  // O_EXCL makes the test and the claim one step: the open succeeds only if no busy file was
  // there, so two programs cannot both hold the node.
  OwnedFd claim(::open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!claim) {
    report(format_string("The mailer holds %s busy (%s): %zu packet(s) wait for the next run",
                         FormatFtnAddress(to).c_str(), busy.c_str(), packets.size()));
    return errno == EEXIST;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  // The result is dropped because the file's existence is the claim; the process number inside it
  // is not needed for that.
  bool wrote = ::write(claim.get(), pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
  (void)wrote;
  bool all = true;
  std::string flow = directory + base + ".flo";
  for (const std::string& name : packets) {
    std::string bytes;
    std::string target = directory + name;
    // The packet is complete in the outbound before its line is added, so the flow file does not
    // name a packet still being written.
    bool done = ReadWholeFile(waiting + name, bytes) && write_made_file(target, bytes);
    if (done) {
      int fd = door::open_regular_file(flow, O_WRONLY | O_APPEND | O_CREAT, 0666);
      // The second open creates the flow file when the first reports that there is none. O_APPEND
      // keeps the lines already in it.
      if (fd < 0 && errno == ENOENT) fd = ::open(flow.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
      if (fd >= 0) owned_like_its_directory(flow);
      std::string line = "^" + target + "\n";
      done = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      // close is called first so that it happens even after a failed write, and its own error also
      // counts as a failure.
      if (fd >= 0) done = ::close(fd) == 0 && done;
    }
    // A failed packet stays in the waiting room for the next run. The waiting copy is deleted only
    // after its line is in the flow file, so a run cut short between the two lists the packet
    // again instead of losing it.
    if (!done) {
      report(format_string("ERROR Writing: %s for %s (%s)", target.c_str(), FormatFtnAddress(to).c_str(),
                           std::strerror(errno)));
      all = false;
      continue;
    }
    ::unlink((waiting + name).c_str());
    report(format_string("League packet %s listed for %s in %s", name.c_str(), FormatFtnAddress(to).c_str(),
                         flow.c_str()));
  }
  // Failures in the loop go on to the next packet instead of returning, so the busy file is
  // removed after them too.
  claim.reset();
  ::unlink(busy.c_str());
  return all;
}

bool list_all_waiting(const LeagueSettings& settings, const LeagueReport& report) {
  bool all = true;
  for (const std::string& name : names_in(league_directory() + kWaitingDirectory)) {
    FtnAddress to;
    // list_waiting stands before "&& all" so that one address's failure does not keep the others
    // from being listed. Names that are no address are passed over.
    if (address_of_spool_name(name, to)) all = list_waiting(settings, to, report) && all;
  }
  return all;
}

// Puts a packet in the waiting room for an address; the next listing hands it to the mailer.
bool queue_packet(const FtnAddress& to, const LeaguePacket& packet, const std::string& bytes,
                  const LeagueReport& report) {
  std::string waiting = league_directory() + kWaitingDirectory + spool_name(to) + "/";
  make_directory(waiting);
  FtnAddress from;
  ParseFtnAddress(packet.sender, from);
  // Both addresses and the sequence go into the name, so packets of different runs wait side by
  // side: "1-234-5-0-to-1-234-1-0-17.qlp".
  std::string name = format_string("%s-to-%s-%" PRIu64 "%s", spool_name(from).c_str(), spool_name(to).c_str(),
                                   packet.sequence, kPacketSuffix);
  if (write_made_file(waiting + name, bytes)) return true;
  report(format_string("ERROR Writing: %s (%s)", (waiting + name).c_str(), std::strerror(errno)));
  return false;
}

// ---- the hub's tables ----------------------------------------------------------------------------------

struct Member {
  FtnAddress address;
  LeaguePacket packet;
};

std::vector<Member> read_members(const std::string& key) {
  std::vector<Member> members;
  std::string directory = league_directory() + kMembersDirectory;
  for (const std::string& name : names_in(directory)) {
    Member member;
    // A member file that cannot be read or decoded is skipped, so it does not stop the rest; that
    // member is then missing from both the tables and the list of receivers.
    if (!ends_with_packet_suffix(name) || !read_stored(directory + name, key, member.packet) ||
        !ParseFtnAddress(member.packet.sender, member.address))
      continue;
    members.push_back(std::move(member));
  }
  return members;
}

// Every member's entries and the hub's own, ranked: the league's tables in one packet.
LeaguePacket hub_standings(const LeagueSettings& settings, const std::vector<Member>& members, uint64_t sequence) {
  // The hub's own entries go in first and the members' follow in file name order, which decides
  // between entries equal in score and date.
  std::vector<LeagueEntry> all = own_entries(settings);
  for (const Member& member : members)
    for (const LeagueEntry& entry : member.packet.entries) all.push_back(entry);
  LeaguePacket packet{.kind = LeagueKind::kStandings, .league = settings.name,
                      .sender = FormatFtnAddress(settings.address), .sequence = sequence, .entries = {}};
  // Each table gives up to ten entries of this build's rules and up to ten of others. No mark
  // tells them apart in the packet; the receiver splits them again with tables_of.
  for (LeagueTable& table : tables_of(all)) {
    for (LeagueEntry& entry : table.believed) packet.entries.push_back(std::move(entry));
    for (LeagueEntry& entry : table.other_rules) packet.entries.push_back(std::move(entry));
  }
  return packet;
}

bool write_standings(const std::string& bytes, const LeagueReport& report) {
  std::string path = league_directory() + kStandingsFile;
  if (write_made_file(path, bytes)) return true;
  report(format_string("ERROR Writing: %s (%s)", path.c_str(), std::strerror(errno)));
  return false;
}

bool hub_send(const LeagueSettings& settings, const std::string& key, const LeagueReport& report) {
  Sequences sequences = read_sequences();
  // Receivers are the members with a stored packet, so a system gets the tables only after the hub
  // has taken a packet from it.
  std::vector<Member> members = read_members(key);
  LeaguePacket packet = hub_standings(settings, members, next_own_sequence(sequences));
  std::string bytes = EncodeLeaguePacket(packet, key);
  // Both files are saved before anything is queued, so a failure here sends nothing and at most
  // leaves a gap in the numbers.
  if (!write_sequences(sequences) || !write_standings(bytes, report)) return false;
  bool all = true;
  for (const Member& member : members) all = queue_packet(member.address, packet, bytes, report) && all;
  report(format_string("The league's tables (%zu entries, sequence %" PRIu64 ") queued for %zu member(s)",
                       packet.entries.size(), packet.sequence, members.size()));
  return all;
}

bool member_send(const LeagueSettings& settings, const std::string& key, const LeagueReport& report) {
  Sequences sequences = read_sequences();
  LeaguePacket packet{.kind = LeagueKind::kScores, .league = settings.name,
                      .sender = FormatFtnAddress(settings.address), .sequence = next_own_sequence(sequences),
                      .entries = own_entries(settings)};
  // The sequence is taken before the packet leaves: a packet never goes out twice with one number.
  if (!write_sequences(sequences)) return false;
  bool queued = queue_packet(settings.hub, packet, EncodeLeaguePacket(packet, key), report);
  if (queued)
    report(format_string("League packet of %zu entries (sequence %" PRIu64 ") queued for the hub %s",
                         packet.entries.size(), packet.sequence, FormatFtnAddress(settings.hub).c_str()));
  return queued;
}

// ---- receiving ---------------------------------------------------------------------------------------

// Moves a refused packet aside in the inbound, never over another, and says why.
void refuse(const LeagueSettings& settings, const std::string& name, const std::string& why,
            const LeagueReport& report) {
  std::string refused = settings.inbound + kRefusedDirectory;
  make_directory(refused);
  std::string target = refused + name;
  // Tries x.qlp, x.qlp.1, x.qlp.2 and so on until a name is free.
  for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n) target = refused + name + "." + std::to_string(n);
  std::string from = settings.inbound + name;
  // If the move fails, the packet stays in the inbound and the next run examines it again.
  bool moved = ::rename(from.c_str(), target.c_str()) == 0;
  report(format_string("League packet %s refused: %s; %s", from.c_str(), why.c_str(),
                       moved ? ("moved to " + target).c_str() : "it could not be moved aside"));
}

struct Arrival {
  std::string name;
  // Kept beside the decoded packet because apply stores the packet exactly as it came, to be
  // decoded with the key again later.
  std::string bytes;
  LeaguePacket packet;
};

// The first check that fails, or nothing: the packet's league, kind and sender, its sequence, and every
// entry's game played again.
std::optional<std::string> check_packet(const LeagueSettings& settings, const LeaguePacket& packet,
                                        const Sequences& sequences, size_t& other_rules) {
  if (packet.league != settings.name) return "a packet of another league, \"" + packet.league + "\"";
  FtnAddress sender;
  ParseFtnAddress(packet.sender, sender);
  if (sender == settings.address) return std::string("a packet in this system's own name");
  if (settings.is_hub() && packet.kind != LeagueKind::kScores) return std::string("the hub takes members' scores only");
  if (!settings.is_hub() && (packet.kind != LeagueKind::kStandings || !(sender == settings.hub)))
    return "a member takes the league's tables from its hub " + FormatFtnAddress(settings.hub) + " only";
  auto last = sequences.find(spool_name(sender));
  // With 17 already taken, 17 and 12 are refused while 18 or 25 pass: gaps are allowed. A sender
  // without a line in the file may start at any number.
  if (last != sequences.end() && packet.sequence <= last->second)
    return format_string("a replayed or older packet (sequence %" PRIu64 ", %" PRIu64 " already taken)",
                         packet.sequence, last->second);
  std::set<std::tuple<int, std::string, std::string>> seen;
  other_rules = 0;
  for (size_t i = 0; i < packet.entries.size(); ++i) {
    const LeagueEntry& entry = packet.entries[i];
    std::string where = format_string("entry %zu (%s)", i + 1, describe(entry).c_str());
    // Applies to scores only, since the hub's standings carry the entries of many origins.
    if (packet.kind == LeagueKind::kScores && entry.origin != packet.sender)
      return where + ": a member sends its own callers' entries only";
    if (!seen.insert({entry.table, entry.origin, entry.player}).second) return where + ": a second entry of one player";
    std::string why;
    Belief belief = judge(entry, why);
    if (belief == Belief::kRefused) return where + ": " + why;
    if (belief == Belief::kOtherRules) ++other_rules;
  }
  return std::nullopt;
}

// The news for every table whose first place one of this system's callers has newly taken.
void post_first_places(const LeagueSettings& settings, const std::vector<LeagueTable>& before,
                       const std::vector<LeagueTable>& after) {
  std::string ours = FormatFtnAddress(settings.address);
  for (int table = 0; table < kEventRecords; ++table) {
    // Only believed entries count for news; those of other rules are left out.
    if (after[table].believed.empty()) continue;
    const LeagueEntry& first = after[table].believed.front();
    if (first.origin != ours) continue;
    // An empty "before" means that no earlier standings could be read, so each first place held
    // here counts as new. Otherwise only origin and player are compared: a leader who merely
    // raises the score makes no news.
    if (!before.empty() && !before[table].believed.empty()) {
      const LeagueEntry& was = before[table].believed.front();
      if (was.origin == ours && was.player == first.player) continue;
    }
    const Event* event = EventKeeping(table);
    PostLordNews({format_string(kNewsFirstPlace, first.player.c_str(), first.bbs.c_str(),
                                event ? event->title(table) : "", settings.name.c_str(), first.score),
                  kLordNewsRule});
  }
}

bool apply(const LeagueSettings& settings, const Arrival& arrival,
           const LeagueReport& report) {
  if (settings.is_hub()) {
    FtnAddress sender;
    ParseFtnAddress(arrival.packet.sender, sender);
    // One file per member, overwritten by each newer packet, so a member's entries are replaced as
    // a whole. The hub's tables are rebuilt later, by hub_send.
    std::string path = league_directory() + kMembersDirectory + spool_name(sender) + kPacketSuffix;
    if (write_made_file(path, arrival.bytes)) return true;
    report(format_string("ERROR Writing: %s (%s)", path.c_str(), std::strerror(errno)));
    return false;
  }
  std::vector<LeagueTable> before;
  // Must come before write_standings, which overwrites the file read here. The result is ignored
  // because a failure leaves "before" empty, which post_first_places handles.
  ReadLeagueTables(settings, before);
  if (!write_standings(arrival.bytes, report)) return false;
  post_first_places(settings, before, tables_of(arrival.packet.entries));
  return true;
}

}  // namespace

LeagueSettings ReadLeagueSettings() {
  LeagueSettings settings;
  // The order fixes the indexes used below: 0 address, 1 name, 2 hub, 3 outbound, 4 inbound.
  const char* const keywords[] = {kAddressKeyword, kNameKeyword, kHubKeyword, kOutboundKeyword, kInboundKeyword};
  std::optional<std::string> values[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    values[i] = od_config_value(keywords[i]);
    // A keyword with nothing after it counts as not given.
    if (values[i] && values[i]->empty()) values[i].reset();
    any |= values[i].has_value();
  }
  // None of the five given means no league is wanted: "on" is not set and no problem is named.
  // Some but not all given is reported as a problem.
  if (!any) return settings;
  for (int i = 0; i < 5; ++i)
    if (!values[i]) {
      settings.problem = format_string("KELMORA.CFG names no %s", keywords[i]);
      return settings;
    }
  if (!ParseFtnAddress(*values[0], settings.address)) {
    settings.problem = "FTNAddress is no FidoNet address (zone:net/node or zone:net/node.point): " + *values[0];
    return settings;
  }
  if (!ParseFtnAddress(*values[2], settings.hub)) {
    settings.problem = "LeagueHub is no FidoNet address (zone:net/node or zone:net/node.point): " + *values[2];
    return settings;
  }
  // check_packet compares whole names, so a long name must be cut to the same length on every
  // system of the league.
  settings.name = values[1]->substr(0, kLeagueTextMax);
  std::string cwd = current_directory();
  // Relative paths count from the current directory. The closing separator is needed because file
  // names are appended directly.
  settings.outbound = with_separator(absolute_from(cwd, *values[3]));
  settings.inbound = with_separator(absolute_from(cwd, *values[4]));
  settings.on = true;
  return settings;
}

bool ReadLeagueTables(const LeagueSettings& settings, std::vector<LeagueTable>& tables) {
  // Cleared first, so a false return leaves no old tables behind. No lock is taken here: apply
  // calls this while LeagueReceive holds it, and a second flock through another descriptor would
  // wait on the first.
  tables.clear();
  LeagueKey key;
  LeaguePacket packet;
  if (!settings.on || key.bytes.empty() || !read_stored(league_directory() + kStandingsFile, key.bytes, packet))
    return false;
  tables = tables_of(packet.entries);
  return true;
}

bool LeagueSend(const LeagueSettings& settings, const LeagueReport& report) {
  LeagueKey key;
  if (key.bytes.empty()) {
    report("No league key: " + key_path() + " is missing or shorter than 16 characters; nothing sent");
    return false;
  }
  LeagueLock lock;
  if (!lock) {
    report(format_string("ERROR Opening: %sLOCK (%s)", league_directory().c_str(), std::strerror(errno)));
    return false;
  }
  bool made = settings.is_hub() ? hub_send(settings, key.bytes, report) : member_send(settings, key.bytes, report);
  // Listing runs even when making the new packet failed, so packets left from earlier runs still
  // reach the mailer.
  return list_all_waiting(settings, report) && made;
}

bool LeagueReceive(const LeagueSettings& settings, const LeagueReport& report) {
  LeagueKey key;
  if (key.bytes.empty()) {
    report("No league key: " + key_path() + " is missing or shorter than 16 characters; nothing received");
    return false;
  }
  LeagueLock lock;
  if (!lock) {
    report(format_string("ERROR Opening: %sLOCK (%s)", league_directory().c_str(), std::strerror(errno)));
    return false;
  }
  bool clean = true;
  std::vector<Arrival> arrivals;
  for (const std::string& name : names_in(settings.inbound)) {
    if (!ends_with_packet_suffix(name)) continue;
    Arrival arrival;
    arrival.name = name;
    FileRead read = read_packet_file(settings.inbound + name, arrival.bytes);
    if (read == FileRead::kMissing) continue;  // not a regular file: not the mailer's
    PacketVerdict verdict = read == FileRead::kTooLarge ? PacketVerdict::kTooLarge
                                                        : DecodeLeaguePacket(arrival.bytes, key.bytes, arrival.packet);
    if (verdict != PacketVerdict::kGood) {
      refuse(settings, name, PacketProblem(verdict), report);
      clean = false;
      continue;
    }
    arrivals.push_back(std::move(arrival));
  }
  // A sender's packets in the order they were made, so one delayed by the mailer is not taken for a replay.
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) {
    // Senders are compared as text merely to group their packets; within a group the numbers
    // decide, so 9 comes before 10.
    return a.packet.sender != b.packet.sender ? a.packet.sender < b.packet.sender
                                              : a.packet.sequence < b.packet.sequence;
  });
  bool taken_any = false;
  for (const Arrival& arrival : arrivals) {
    // Read again for each arrival, so a sender's second packet is checked against the number its
    // first one just recorded, and a change that failed to be saved is not carried on.
    Sequences sequences = read_sequences();
    size_t other_rules = 0;
    if (std::optional<std::string> why = check_packet(settings, arrival.packet, sequences, other_rules)) {
      refuse(settings, arrival.name, *why, report);
      clean = false;
      continue;
    }
    FtnAddress sender;
    ParseFtnAddress(arrival.packet.sender, sender);
    sequences[spool_name(sender)] = arrival.packet.sequence;
    // Applied first, then its sequence recorded: a run cut short between the two takes the same packet
    // again, to the same result.
    if (!apply(settings, arrival, report) || !write_sequences(sequences)) {
      // The packet is neither refused nor deleted, so the next run tries it again.
      clean = false;
      continue;
    }
    ::unlink((settings.inbound + arrival.name).c_str());
    taken_any = true;
    report(format_string("League packet %s from %s taken: %zu entries, every game played again%s", arrival.name.c_str(),
                         arrival.packet.sender.c_str(), arrival.packet.entries.size(),
                         other_rules ? format_string(" (%zu under other rules kept apart)", other_rules).c_str() : ""));
  }
  // Done once after all arrivals, so several members' packets lead to one new set of tables.
  // hub_send stands first in the expression so that it runs even after a refused packet.
  if (settings.is_hub() && taken_any) clean = hub_send(settings, key.bytes, report) && clean;
  return list_all_waiting(settings, report) && clean;
}

int RunLeagueForm(const char* what) {
  // The form runs without a caller: LORD's directory and the BBS's name come from KELMORA.CFG.
  std::string cwd = current_directory();
  if (std::optional<std::string> bbs = od_config_value("BBSDir")) od_control.info_path = with_separator(absolute_from(cwd, *bbs));
  if (std::optional<std::string> name = od_config_value("SystemName")) od_control.system_name = *name;
  // The keyword's presence is enough; its value is not looked at.
  if (od_config_value("DisableLogging")) od_control.disable_logging = true;
  LeagueReport report = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    log_line("%s", line.c_str());
  };
  bool send = what && strcasecmp(what, "SEND") == 0;
  bool receive = what && strcasecmp(what, "RECEIVE") == 0;
  if (!send && !receive) {
    std::fprintf(stderr, "%s LEAGUE SEND | RECEIVE\n", igm().executable.c_str());
    return 1;
  }
  // Tested on its own, so that an unreadable configuration is not reported as one that names no
  // league.
  if (::access(igm().configfile.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "ERROR: %s cannot be read: %s\n", igm().configfile.c_str(), std::strerror(errno));
    return 1;
  }
  LeagueSettings settings = ReadLeagueSettings();
  if (!settings.on) {
    std::fprintf(stderr, "ERROR: no league: %s\n",
                 settings.problem.empty() ? "KELMORA.CFG names none (FTNAddress, LeagueName, LeagueHub, "
                                            "LeagueOutbound, LeagueInbound)"
                                          : settings.problem.c_str());
    return 1;
  }
  return (send ? LeagueSend(settings, report) : LeagueReceive(settings, report)) ? 0 : 1;
}
