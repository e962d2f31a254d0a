// The InterBBS league between systems that meet only in the mailer's spool: a member's packet taken in
// by the hub only when every game in it plays again to its score, hostile packets refused with their
// reason and kept aside with nothing applied, the hub's tables taken by a member (with the news of a
// first place), and packets that wait while the mailer holds the spool busy.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "sdk/files/whole_file.h"
#include "sdk/visit/security.h"
#include "tournament/events/replay_file.h"
#include "tournament/league/league.h"

namespace {

namespace fs = std::filesystem;

// Each test lets this one process stand for one system of the league: join_as writes its
// configuration, packets are encoded in memory and put in the inbound directory, and receive or
// send runs the league's code over them. What came of it is then read back from the reported
// lines, the files under LEAGUE and the flow files in the outbound directory. The packets carry a
// real recorded river game, so the hub can play it again. A table of spoiled packets runs through
// one parameterized test, and a few tests at the end cover addresses and settings.
constexpr const char* kKey = "a league key long enough to keep";
constexpr const char* kHub = "2:250/1";
// Files are named after the address in two ways: the flow file takes net and node as four hex
// digits each, so 250 and 7 give 00fa0007, while the league's own files join the parts with dashes
// and end with the point, 2-250-7-0.
constexpr const char* kMember = "2:250/7";
constexpr const char* kOtherMember = "2:250/9";

// The packet makers are public because the lambdas in kHostile call them from outside, through a
// LeagueTest reference.
class LeagueTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    outbound = module_dir + "spool/outbound/";
    inbound = module_dir + "spool/inbound/";
    fs::create_directories(outbound);
    fs::create_directories(inbound);
    igm().configfile = module_dir + "KELMORA.CFG";
    od_control.config_file = igm().configfile;
    // The file's key ends with a newline and kKey does not. Packets signed with kKey are accepted,
    // so the reader has to drop the newline.
    tournament_test::write_bytes(module_dir + kLeagueKeyFile, std::string(kKey) + "\n");
  }

  // This system in the league, at address.
  LeagueSettings join_as(const char* address) {
    // The configuration is written whole, so whichever address joined last is the one in force.
    tournament_test::write_bytes(igm().configfile,
                                 std::string("FTNAddress ") + address + "\nLeagueName Kelmora Cup\nLeagueHub " + kHub +
                                     "\nLeagueOutbound " + outbound + "\nLeagueInbound " + inbound + "\n");
    LeagueSettings settings = ReadLeagueSettings();
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns the settings.
    EXPECT_TRUE(settings.on) << settings.problem;
    return settings;
  }


 public:
  // A river run steered down the middle, kept as its recording: once for the fixture.
  const KeptReplay& river_game() {
    // Zero frames means nothing is recorded yet. GoogleTest makes a new fixture object for each
    // test, so a test plays the game at its first call and shares the result with later ones.
    if (river.game.frames == 0) {
      GameRecord record;
      // Called for the caller's next keys. Prompts are answered first; otherwise the row the
      // cursor is on is searched for the raft and the two banks. The counter lives in the mutable
      // lambda and counts steering answers, not prompts.
      caller.decide([this, line = 0]() mutable -> std::string {
        if (screen_shows("<Enter/Return>")) return "\r";
        if (prompt_open()) return " ";
        int row = door::kit().screen.row, left = 0, right = 0, raft = 0;
        for (int column = 1; column <= door::kColumns; ++column) {
          const door::Cell& c = cell(row, column);
          if (c.attrib == 0x00) continue;
          if (c.ch == 'V') raft = column;
          // The first bank character found sets left; each later one overwrites right, which so
          // ends at the last one in the row.
          if (c.ch == '\\' || c.ch == '/') (left ? right : left) = column;
        }
        // Steers away from the nearer bank. With banks at 20 and 40 and the raft at 28, 8 is not
        // more than 12, so the answer is 6; at 33, 13 is more than 7 and it is 4.
        std::string key = raft - left > right - raft ? "4" : "6";
        return ++line % 5 == 0 ? key + key : key;
      });
      od_clr_scr();
      GameResult result = RecordGame(event_of(EVENT_RIVER_RAPIDS).frame->play, EVENT_RIVER_RAPIDS, record);
      EXPECT_GT(result.score, 0);
      river = {.account = 3, .score = result.score, .rules = event_of(EVENT_RIVER_RAPIDS).frame->rules,
               .game = record};
    }
    return river;
  }

  // Score and recording come from the same kept game, so the entry is good as it stands; tests
  // that need a bad one change one side or both.
  LeagueEntry river_entry(const char* origin, const char* player = "Brynna") {
    const KeptReplay& kept = river_game();
    return {.table = EVENT_RIVER_RAPIDS, .score = kept.score, .date = 20261217, .player = player,
            .bbs = "The Far Tower", .origin = origin, .recording = EncodeReplay(kept)};
  }

  // Sender and entry origin are the same system, as the hub demands. The sequence is a parameter
  // because a hub refuses one that is not above the last it took.
  LeaguePacket member_packet(uint64_t sequence = 100) {
    return {.kind = LeagueKind::kScores, .league = "Kelmora Cup", .sender = kMember, .sequence = sequence,
            .entries = {river_entry(kMember)}};
  }

 protected:
  void deliver(const std::string& name, const std::string& bytes) { tournament_test::write_bytes(inbound + name, bytes); }

  // LeagueReceive, and every line it reported.
  bool receive(const LeagueSettings& settings) {
    // Emptied first, so that what a test finds in reported comes from this run alone.
    reported.clear();
    return LeagueReceive(settings, [this](const std::string& line) { reported += line + "\n"; });
  }
  bool send(const LeagueSettings& settings) {
    reported.clear();
    return LeagueSend(settings, [this](const std::string& line) { reported += line + "\n"; });
  }

  std::string member_file() const { return module_dir + "LEAGUE/MEMBERS/2-250-7-0.qlp"; }
  std::string sequences() const {
    std::string text;
    ReadWholeFile(module_dir + "LEAGUE/SEQUENCE.DAT", text);
    return text;
  }
  std::vector<std::string> listed(const std::string& flow) const {
    std::vector<std::string> lines;
    std::string text;
    // A flow file that cannot be read gives an empty list, so a test's count of lines fails
    // instead of the read.
    if (!ReadWholeFile(flow, text)) return lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }

  // Both directories end with a slash, so file names are appended to them directly.
  std::string outbound, inbound, reported;
  KeptReplay river;
};

TEST_F(LeagueTest, TheHubTakesAMembersGamesOnlyOnceEachPlaysAgainToItsScore) {
  LeagueSettings hub = join_as(kHub);
  deliver("a.qlp", EncodeLeaguePacket(member_packet(), kKey));
  EXPECT_TRUE(receive(hub)) << reported;
  EXPECT_NE(reported.find("taken: 1 entries, every game played again"), std::string::npos) << reported;
  EXPECT_TRUE(fs::exists(member_file()));
  EXPECT_FALSE(fs::exists(inbound + "a.qlp"));
  EXPECT_NE(sequences().find("2-250-7-0 100"), std::string::npos);

  // The league's tables go back to the member, listed in its flow file (BinkleyTerm Style Outbound).
  std::vector<std::string> lines = listed(outbound + "00fa0007.flo");
  // ASSERT, because the lines below index the first element.
  ASSERT_EQ(lines.size(), 1u) << reported;
  // In a flow file the caret tells the mailer to delete the file once it is sent; the path follows
  // it, hence the substr(1) below.
  ASSERT_EQ(lines[0][0], '^');
  std::string bytes = tournament_test::read_bytes(lines[0].substr(1));
  LeaguePacket tables;
  ASSERT_EQ(DecodeLeaguePacket(bytes, kKey, tables), PacketVerdict::kGood);
  EXPECT_EQ(tables.kind, LeagueKind::kStandings);
  ASSERT_EQ(tables.entries.size(), 1u);
  EXPECT_EQ(tables.entries[0].player, "Brynna");
  EXPECT_EQ(tables.entries[0].origin, kMember);
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces. The reason is a piece of the reported line, not the whole of it.
struct Hostile {
  const char* name;
  const char* reason;
  // Makes the packet's bytes; the test's fixture is at hand for the game and the key.
  std::function<std::string(LeagueTest&)> bytes;
};

// GoogleTest finds this by its argument's type and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

// Cuts off the 32 bytes of HMAC-SHA256 at the end and signs the rest anew, so that a packet
// altered after encoding still passes the signature check and is refused for the alteration
// itself. The bytes must hold at least those 32.
std::string signed_again(std::string bytes) {
  bytes.resize(bytes.size() - 32);
  return bytes + HmacSha256(kKey, bytes);
}

// Apart from the wrong key, the cut packet and the one that is no packet, these are signed with
// the league's key, so the signature cannot be what refuses them.
const Hostile kHostile[] = {
    {"WrongKey", "not signed with this league's key",
     [](LeagueTest& t) { return EncodeLeaguePacket(t.member_packet(), "another key, just as long"); }},
    {"ChangedScoreRightKey", "played again it gives",
     [](LeagueTest& t) {
              LeaguePacket packet = t.member_packet();
       KeptReplay kept = t.river_game();
       // The score is raised in the recording as well as in the entry, so the two agree and only
       // playing the game again shows the difference.
       kept.score = static_cast<int16_t>(kept.score + 500);
       packet.entries[0].score = kept.score;
       packet.entries[0].recording = EncodeReplay(kept);
       return EncodeLeaguePacket(packet, kKey);
     }},
    {"ScoreBesideItsRecording", "another game than this entry's",
     [](LeagueTest& t) {
       LeaguePacket packet = t.member_packet();
       // Here the recording keeps its true score, so the entry disagrees with it by one.
       packet.entries[0].score = static_cast<int16_t>(packet.entries[0].score + 1);
       return EncodeLeaguePacket(packet, kKey);
     }},
    {"Truncated", "cut short",
     [](LeagueTest& t) {
       std::string bytes = EncodeLeaguePacket(t.member_packet(), kKey);
       return bytes.substr(0, bytes.size() / 2);
     }},
    {"HugeCount", "more entries than the league's tables hold",
     [](LeagueTest& t) {
       LeaguePacket packet = t.member_packet();
       packet.entries.clear();
       std::string bytes = EncodeLeaguePacket(packet, kKey);
       // Adds up what stands before the entry count: 4 + 2 + 1 + 1, 11 for the league's name, 1, 7
       // for the sender and 8 for the sequence, which is 35. Bytes 35 and 36 both become FF, a
       // count of 65535 in either byte order. A field added ahead of the count must be added here
       // too.
       size_t count = 4 + 2 + 1 + 1 + packet.league.size() + 1 + packet.sender.size() + 8;
       bytes[count] = '\xFF';
       bytes[count + 1] = '\xFF';
       return signed_again(bytes);
     }},
    {"ControlBytesInAName", "a name holds control bytes",
     [](LeagueTest& t) {
       LeaguePacket packet = t.member_packet();
       // Escape [2J clears an ANSI terminal and \a rings its bell, which would happen wherever
       // such a name was shown.
       packet.entries[0].player = "Brynna\x1b[2J\a";
       return EncodeLeaguePacket(packet, kKey);
     }},
    {"AnotherLeague", "a packet of another league",
     [](LeagueTest& t) {
       LeaguePacket packet = t.member_packet();
       packet.league = "The Other Cup";
       return EncodeLeaguePacket(packet, kKey);
     }},
    {"AnotherSystemsCaller", "its own callers' entries only",
     [](LeagueTest& t) {
              LeaguePacket packet = t.member_packet();
       // The first entry is good and the second would play again to its score too; one entry of
       // foreign origin is enough to refuse the whole packet.
       packet.entries.push_back(t.river_entry(kOtherMember, "Quinn"));
       return EncodeLeaguePacket(packet, kKey);
     }},
    {"NotAPacket", "not a league packet", [](LeagueTest&) { return std::string("QRP\x1a not this"); }},
};

class HostilePacket : public LeagueTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostilePacket, IsRefusedWithItsReasonKeptAsideAndNothingApplied) {
  LeagueSettings hub = join_as(kHub);
  std::string bytes = GetParam().bytes(*this);
  deliver("hostile.qlp", bytes);
  EXPECT_FALSE(receive(hub));
  // The reason is searched for from this position on, so text reported before the refusal cannot
  // satisfy the test.
  size_t refused = reported.find("hostile.qlp refused: ");
  ASSERT_NE(refused, std::string::npos) << reported;
  EXPECT_NE(reported.find(GetParam().reason, refused), std::string::npos) << reported;
  EXPECT_FALSE(fs::exists(inbound + "hostile.qlp"));
  // The packet is kept byte for byte under its own name.
  EXPECT_EQ(tournament_test::read_bytes(inbound + "refused/hostile.qlp"), bytes);
  // Nothing applied means three things: no file of the member's entries, no sequence noted for it,
  // and no tables sent back. A noted sequence would make the hub refuse the member's next honest
  // packet with the same number.
  EXPECT_FALSE(fs::exists(member_file()));
  EXPECT_EQ(sequences().find("2-250-7-0"), std::string::npos);
  EXPECT_FALSE(fs::exists(outbound + "00fa0007.flo"));
}

INSTANTIATE_TEST_SUITE_P(Packets, HostilePacket, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// A packet taken once, and the same or an older one again: refused, the first one's entries kept.
TEST_F(LeagueTest, AReplayedOrOlderPacketIsRefused) {
  LeagueSettings hub = join_as(kHub);
  deliver("first.qlp", EncodeLeaguePacket(member_packet(100), kKey));
  ASSERT_TRUE(receive(hub)) << reported;
  std::string taken = tournament_test::read_bytes(member_file());
  // The hub has noted 100, so this tries the equal number and the one below it.
  for (uint64_t sequence : {100, 99}) {
    deliver("again.qlp", EncodeLeaguePacket(member_packet(sequence), kKey));
    EXPECT_FALSE(receive(hub));
    EXPECT_NE(reported.find("refused: a replayed or older packet"), std::string::npos) << reported;
    EXPECT_EQ(tournament_test::read_bytes(member_file()), taken);
  }
  EXPECT_TRUE(fs::exists(inbound + "refused/again.qlp"));
  EXPECT_TRUE(fs::exists(inbound + "refused/again.qlp.1"));  // never one over another
}

// A game of other rules than this build's is not played to another score: it is kept apart, marked.
TEST_F(LeagueTest, AGameOfOtherRulesIsKeptApartNotBelieved) {
  LeagueSettings hub = join_as(kHub);
  LeaguePacket packet = member_packet();
  KeptReplay kept = river_game();
  // The score still matches the recording; the rules number alone differs, so the packet as a
  // whole is taken and receive returns true.
  kept.rules = static_cast<uint16_t>(kept.rules + 1);
  packet.entries[0].recording = EncodeReplay(kept);
  deliver("a.qlp", EncodeLeaguePacket(packet, kKey));
  EXPECT_TRUE(receive(hub)) << reported;
  EXPECT_NE(reported.find("1 under other rules kept apart"), std::string::npos) << reported;
  std::vector<LeagueTable> tables;
  ASSERT_TRUE(ReadLeagueTables(hub, tables));
  EXPECT_TRUE(tables[EVENT_RIVER_RAPIDS].believed.empty());
  ASSERT_EQ(tables[EVENT_RIVER_RAPIDS].other_rules.size(), 1u);
}

// A member takes its hub's tables; its own caller's first place makes the news once.
TEST_F(LeagueTest, AMemberTakesTheHubsTablesAndItsFirstPlaceMakesTheNews) {
  LeagueSettings member = join_as(kMember);
  LeaguePacket tables{.kind = LeagueKind::kStandings, .league = "Kelmora Cup", .sender = kHub, .sequence = 7,
                      .entries = {river_entry(kMember, "Sir Test"), river_entry(kOtherMember, "Quinn")}};
  tables.entries[1].date = 20261218;  // equal scores: the one kept first leads
  deliver("t.qlp", EncodeLeaguePacket(tables, kKey));
  ASSERT_TRUE(receive(member)) << reported;
  std::vector<LeagueTable> read;
  ASSERT_TRUE(ReadLeagueTables(member, read));
  ASSERT_EQ(read[EVENT_RIVER_RAPIDS].believed.size(), 2u);
  // Both entries carry the same game and score, so their dates, one day apart, decide the order.
  EXPECT_EQ(read[EVENT_RIVER_RAPIDS].believed[0].player, "Sir Test");
  std::string news = tournament_test::read_bytes(host_dir + "LOGNOW.TXT");
  EXPECT_NE(news.find("`0Sir Test`2 of `0The Far Tower`2 is first in `0River Rapids`2 of the InterBBS league `#Kelmora Cup`2"),
            std::string::npos) << news;

  // A higher number, so that these tables are taken as new and not refused as a replay.
  tables.sequence = 8;
  deliver("t2.qlp", EncodeLeaguePacket(tables, kKey));
  ASSERT_TRUE(receive(member)) << reported;
  EXPECT_EQ(tournament_test::read_bytes(host_dir + "LOGNOW.TXT"), news);  // still first: no news again

  // Tables from a system that is not the hub are not taken.
  tables.sender = kOtherMember;
  // Newer than the last and signed with the right key, which leaves the sender as the one thing
  // wrong.
  tables.sequence = 9;
  deliver("t3.qlp", EncodeLeaguePacket(tables, kKey));
  EXPECT_FALSE(receive(member));
  EXPECT_NE(reported.find("from its hub 2:250/1 only"), std::string::npos) << reported;
}

// While the mailer holds the hub's flow file busy, packets wait; then each is listed once.
TEST_F(LeagueTest, PacketsWaitWhileTheMailerHoldsTheSpoolBusy) {
  LeagueSettings member = join_as(kMember);
  tournament_test::write_bytes(outbound + "00fa0001.bsy", "4242\n");
  // Waiting is not a failure: send returns true though nothing could be listed. Each call still
  // makes a packet of its own, so two are waiting when the busy file goes.
  EXPECT_TRUE(send(member));
  EXPECT_NE(reported.find("holds 2:250/1 busy"), std::string::npos) << reported;
  EXPECT_TRUE(send(member));
  EXPECT_FALSE(fs::exists(outbound + "00fa0001.flo"));
  EXPECT_EQ(tournament_test::read_bytes(outbound + "00fa0001.bsy"), "4242\n");  // the mailer's, untouched

  fs::remove(outbound + "00fa0001.bsy");
  EXPECT_TRUE(send(member));
  std::vector<std::string> lines = listed(outbound + "00fa0001.flo");
  // The two that waited and the one made by this third call.
  ASSERT_EQ(lines.size(), 3u) << reported;
  std::vector<uint64_t> sequences;
  for (const std::string& line : lines) {
    LeaguePacket packet;
    ASSERT_EQ(DecodeLeaguePacket(tournament_test::read_bytes(line.substr(1)), kKey, packet), PacketVerdict::kGood);
    sequences.push_back(packet.sequence);
  }
  // The order in the flow file matters: a receiver that took the higher number first would refuse
  // the lower one as older.
  EXPECT_LT(sequences[0], sequences[1]);
  EXPECT_LT(sequences[1], sequences[2]);
  EXPECT_FALSE(fs::exists(outbound + "00fa0001.bsy"));
  // The waiting directory must exist as well as be empty, since is_empty throws on a missing path.
  EXPECT_TRUE(fs::is_empty(module_dir + "LEAGUE/OUT/2-250-1-0"));
}

// A run as root by mistake: what it makes belongs to the owners of the directories it is made in, so the
// mailer can still rewrite its flow file and the BBS's account its league files.
TEST_F(LeagueTest, WhatARunAsRootMakesBelongsToTheDirectorysOwner) {
  // Giving a directory to another user takes root, so the test is skipped for an ordinary account.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  LeagueSettings member = join_as(kMember);
  ASSERT_EQ(::chown(outbound.c_str(), 4242, 4343), 0);
  // The two directories get different owners, so the checks below show that each file follows the
  // place it is made in and not one common owner.
  ASSERT_EQ(::chown(module_dir.c_str(), 4444, 4545), 0);
  ASSERT_TRUE(send(member)) << reported;
  struct stat flow {}, league {}, sequence {};
  ASSERT_EQ(::stat((outbound + "00fa0001.flo").c_str(), &flow), 0);
  EXPECT_EQ(flow.st_uid, 4242u);
  EXPECT_EQ(flow.st_gid, 4343u);
  ASSERT_EQ(::stat((module_dir + "LEAGUE").c_str(), &league), 0);
  EXPECT_EQ(league.st_uid, 4444u);
  ASSERT_EQ(::stat((module_dir + "LEAGUE/SEQUENCE.DAT").c_str(), &sequence), 0);
  EXPECT_EQ(sequence.st_uid, 4444u);
  EXPECT_EQ(sequence.st_gid, 4545u);
}

// The whole text has to be an address. Point 0 is left out when formatting, so 2:250/7 comes back
// unchanged.
TEST(FtnAddress, ReadsOnlyWholeAddresses) {
  FtnAddress a;
  ASSERT_TRUE(ParseFtnAddress("2:250/7", a));
  EXPECT_EQ(FormatFtnAddress(a), "2:250/7");
  ASSERT_TRUE(ParseFtnAddress("21:1/101.3", a));
  EXPECT_EQ(a.point, 3);
  // Missing parts, a zone of 0, trailing characters, a second point, a node too large for 16 bits,
  // and path parts. The last matter because addresses become file names.
  for (const char* bad : {"", "2", "2:250", "0:1/1", "2:250/7/", "2:250/7.1.2", "2:250/70000", "2:250/../x",
                          "2:250/7 ", "2:250/7@fidonet"})
    EXPECT_FALSE(ParseFtnAddress(bad, a)) << bad;
}

// Separates a system that never asked for a league, which is off without a problem, from one
// configured by half, which is off and says what is missing.
TEST_F(LeagueTest, NoLeagueKeywordsNoLeague) {
  tournament_test::write_bytes(igm().configfile, "BBSDir /bbs/lord/\n");
  LeagueSettings none = ReadLeagueSettings();
  EXPECT_FALSE(none.on);
  EXPECT_TRUE(none.problem.empty());
  tournament_test::write_bytes(igm().configfile, "FTNAddress 2:250/7\nLeagueName Kelmora Cup\n");
  LeagueSettings half = ReadLeagueSettings();
  EXPECT_FALSE(half.on);
  EXPECT_EQ(half.problem, "KELMORA.CFG names no LeagueHub");
}

}  // namespace
