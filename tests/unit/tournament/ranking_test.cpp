// The tournament ranking: points by place over every table, the ranking screen, and the daily payout in
// LORD's mail files and news.
#include <sys/stat.h>

#include <ostream>

#include "tournament/ranking.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

struct Ranked {
  int points;
  int account;
  // Both members take part, so comparing two vectors of these also checks the order of the places.
  bool operator==(const Ranked&) const = default;
};

// GoogleTest finds this through the argument's namespace, so a failed comparison prints points and
// accounts as text.
void PrintTo(const Ranked& r, std::ostream* os) { *os << "(" << r.points << " points, account " << r.account << ")"; }

struct RankingCase {
  const char* name;
  // Table number to its entries, each {score, account}, best first. Only the place earns points: a
  // score of 10 at the top of a table earns the same 11 as a 90.
  std::map<int, Entries> tables;
  std::vector<Ranked> ranking;  // the places with points, best first
};

void PrintTo(const RankingCase& c, std::ostream* os) { *os << c.name; }

// Scores fall by one from 500, so the entries are already in table order: ten_players(20) starts
// with {500, 20} and ends with {491, 29}.
Entries ten_players(int first_account) {
  Entries entries;
  for (int k = 0; k < 10; ++k) entries.push_back({500 - k, first_account + k});
  return entries;
}

// First place in a table earns 11 points, tenth earns 2, and an account's points are summed over
// the tables. Two firsts give account 7 its 22; a first and a second give account 3 its 11 + 10 =
// 21. In the last case twelve accounts have points, so account 8 with 3 and account 9 with 2 drop
// off.
const RankingCase kRankings[] = {
    {"NoScoresNoRanking", {}, {}},
    {"PlacesEarnElevenDownToTwo", {{0, ten_players(20)}},
     {{11, 20}, {10, 21}, {9, 22}, {8, 23}, {7, 24}, {6, 25}, {5, 26}, {4, 27}, {3, 28}, {2, 29}}},
    {"TwoFirstsBeatAFirstAndASecond", {{0, {{90, 7}}}, {1, {{80, 7}}}, {2, {{70, 3}}}, {3, {{99, 9}, {60, 3}}}},
     {{22, 7}, {21, 3}, {11, 9}}},
    {"EqualPointsGoToTheLowerAccount", {{4, {{50, 8}}}, {6, {{40, 2}}}, {8, {{30, 5}}}}, {{11, 2}, {11, 5}, {11, 8}}},
    {"RecordsNoEventWritesCountToo", {{13, {{10, 4}}}}, {{11, 4}}},
    {"OnlyTheTenBestAreRanked", {{0, ten_players(0)}, {1, {{5, 40}, {4, 41}}}},
     {{11, 0}, {11, 40}, {10, 1}, {10, 41}, {9, 2}, {8, 3}, {7, 4}, {6, 5}, {5, 6}, {4, 7}}},
};

class Ranking : public TournamentFiles, public ::testing::WithParamInterface<RankingCase> {};

TEST_P(Ranking, SumsThePlaces) {
  write_scores(GetParam().tables);
  EventTable tables[kEventRecords];
  ASSERT_TRUE(GetAllEventInfo(tables));
  TourneyRanking ranking = RankTourney(tables);
  std::vector<Ranked> ranked;
  for (const TourneyPlace& place : ranking.place) {
    // A vacant place is known by its zero points, not by its account, since account 0 is a real
    // player and leads the last case.
    if (place.points != 0) ranked.push_back({place.points, place.account});
  }
  EXPECT_EQ(ranked, GetParam().ranking);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ranking, ::testing::ValuesIn(kRankings),
                         [](const ::testing::TestParamInfo<RankingCase>& info) { return info.param.name; });

class TourneyFiles : public TournamentFiles {
 protected:
  std::string mail(int account) const { return read_bytes(host_dir + "MAIL" + std::to_string(account) + ".DAT"); }
  bool has_mail(int account) const { return host_test::exists(host_dir + "MAIL" + std::to_string(account) + ".DAT"); }
  std::string news() const { return read_bytes(host_dir + "LOGNOW.TXT"); }
};

TEST_F(TourneyFiles, TheScreenWithoutScoresShowsTenEmptyPlaces) {
  type_keys(" ");
  // The argument picks the job: 0 shows the ranking and waits for the key typed above, while 1, in
  // the payout tests, sends mail and news without showing the ranking.
  ListTourneyScores(0);
  EXPECT_TRUE(screen_shows("Tournament Rankings"));
  // The first place is found by its text, so the test holds only that the ten places are on
  // consecutive rows, not where the list begins.
  int first = row_of(list_line(1, "No Participant", 0));
  ASSERT_GT(first, 0);
  for (int place = 1; place <= 10; ++place) EXPECT_EQ(row_text(first + place - 1), list_line(place, "No Participant", 0));
  EXPECT_TRUE(screen_shows("Press any key to continue"));
}

TEST_F(TourneyFiles, TheScreenShowsNamesAndPoints) {
  add_knights(3);
  // Account 2 is first in tables 0 and 5, so it has 22 points; account 1 is second in table 0 and
  // has 10. Account 0 exists but has no score, so the third place stays empty.
  write_scores({{0, {{90, 2}, {80, 1}}}, {5, {{70, 2}}}});
  type_keys(" ");
  ListTourneyScores(0);
  int first = row_of(list_line(1, "Knight 2", 22));
  ASSERT_GT(first, 0);
  EXPECT_EQ(row_text(first + 1), list_line(2, "Knight 1", 10));
  EXPECT_EQ(row_text(first + 2), list_line(3, "No Participant", 0));
  EXPECT_EQ(has_mail(2), false) << "looking pays nothing";
}

const std::string kSeparator =
    "`2=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\n";
// The news texts carry their CR LF already because they are compared as they stand; the separator
// above has a bare LF, which bonus_mail turns into CR LF.
const std::string kNewsHeadline = "`2                `$B`%`^renwick `$T`%`^ournament of `#K`5elmora`2 Leaders.\r\n";
const std::string kNewsInvitation =
    "`2The top three players receive daily `0gold`2 and `0charm`2 bonuses, so visit `#K`5elmora!\r\n";
const std::string kNewsRule = "`.                                `2-`0=`2-`0=`2-`0=`2-\r\n";

// As LORD's mail file holds it: each line ends in CR LF.
std::string bonus_mail(const char* place, int gold, int charm, int level) {
  // Charm and gold each appear twice, once in the sentence and once on a line of their own after
  // `} and `b, and both must agree.
  std::string text = kSeparator + "`0Congratulations!`2  You are currently `0" + place +
         "`2 in the `$B`%`^renwick `$T`%`^ournament of\n" +
         "`#K`5elmora`2.  This means you will get a daily gold bonus for your\n" +
         "`2efforts!  You received `0" + std::to_string(gold) + "`2 gold and `0" + std::to_string(charm) +
         "`2 charm today since you are on level `0" + std::to_string(level) + "`2.\n" + "`}" +
         std::to_string(charm) + "\n`b" + std::to_string(gold) + "\n" + kSeparator;
  // The insertion moves the LF to at + 1, so the search goes on from at + 2; from at + 1 it would
  // find the same LF for ever.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
  return text;
}

TEST_F(TourneyFiles, TheFirstThreeOnLevelThreeAreMailedTheirBonusAndPosted) {
  // The colour codes inside names are part of the test: the news must carry them unchanged after
  // its own `0.
  add_player(0, "`2Sir Gold", 3);
  add_player(1, "Lady Silver", 3);
  add_player(2, "Bronze`0Bob", 3);
  add_player(3, "Fourth", 3);
  // The places earn 11, 10, 9 and 8 points. On level 3 the first three get 800, 400 and 80 gold
  // with 3, 2 and 1 charm; the fourth has points but gets no mail.
  write_scores({{0, {{90, 0}, {80, 1}, {70, 2}, {60, 3}}}});
  ListTourneyScores(1);
  EXPECT_EQ(mail(0), bonus_mail("first", 800, 3, 3));
  EXPECT_EQ(mail(1), bonus_mail("second", 400, 2, 3));
  EXPECT_EQ(mail(2), bonus_mail("third", 80, 1, 3));
  EXPECT_FALSE(has_mail(3));
  EXPECT_EQ(news(), kNewsHeadline + "`$1st`2 - `0`2Sir Gold   `$2nd `2- `0Lady Silver   `$3rd `2- `0Bronze`0Bob\r\n" +
                        kNewsInvitation + kNewsRule);
  EXPECT_EQ(link.sent(), "") << "the payout shows nothing";
}

TEST_F(TourneyFiles, TheBonusDoublesWithEachLevel) {
  for (int16_t level : {1, 2, 12}) {
    // Emptied before each pass, so that the comparison below sees this level's letter alone.
    host_test::write_bytes(host_dir + "MAIL0.DAT", "");
    add_player(0, "Climber", level);
    write_scores({{0, {{90, 0}}}});
    ListTourneyScores(1);
    // 100 shifted left by the level: 200 gold on level 1, 400 on level 2 and 409,600 on level 12,
    // which is more than 16 bits hold. The charm stays 3.
    EXPECT_EQ(mail(0), bonus_mail("first", 100 << level, 3, level)) << "level " << level;
  }
}

TEST_F(TourneyFiles, FewerLeadersLeaveTheirPlacesToNoParticipant) {
  add_player(0, "Alone", 3);
  write_scores({{0, {{90, 0}}}});
  ListTourneyScores(1);
  EXPECT_EQ(news(), kNewsHeadline +
                        "`$1st`2 - `0Alone   `$2nd `2- `0No Participant   `$3rd `2- `0No Participant\r\n" +
                        kNewsInvitation + kNewsRule);
}

TEST_F(TourneyFiles, NoScoresMailNobodyAndPostNoParticipants) {
  add_knights(3);
  host_test::write_bytes(host_dir + "LOGNOW.TXT", "Yesterday's news\r\n");
  ListTourneyScores(1);
  // Account 0 is among the knights, so an empty place mistaken for account 0 would show up here as
  // a letter.
  for (int account = 0; account < 3; ++account) EXPECT_FALSE(has_mail(account));
  EXPECT_EQ(news(), "Yesterday's news\r\n" + kNewsHeadline +
                        "`$1st`2 - `0No Participant   `$2nd `2- `0No Participant   `$3rd `2- `0No Participant\r\n" +
                        kNewsInvitation + kNewsRule);
}

TEST_F(TourneyFiles, NewsThatCannotBeOpenedLeavesTheMailSent) {
  add_player(0, "Alone", 3);
  write_scores({{0, {{90, 0}}}});
  // A directory at the file's path cannot be opened for writing by any user, whereas permission
  // bits would not stop root.
  ASSERT_EQ(::mkdir((host_dir + "LOGNOW.TXT").c_str(), 0700), 0);
  // The mail goes out before the news is opened, so false here does not mean that nobody was paid.
  EXPECT_FALSE(ListTourneyScores(1));
  EXPECT_EQ(mail(0), bonus_mail("first", 800, 3, 3));
  EXPECT_NE(sent_text().find("ERROR OPENING " + host_dir + "LOGNOW.TXT: is a directory\n\r"), std::string::npos);
  EXPECT_NE(log_text().find("ERROR Opening: " + host_dir + "LOGNOW.TXT (is a directory)"), std::string::npos);
}

TEST_F(TourneyFiles, TablesThatCannotBeReadPayNothing) {
  add_player(0, "Alone", 3);
  write_scores({{0, {{90, 0}}}});
  // The tables are on disk, but the lock seam makes them unreadable. This failure comes before any
  // mail or news, so here false does go with nothing paid.
  igm().seams.share_lock = always_held;
  EXPECT_FALSE(ListTourneyScores(1));
  EXPECT_FALSE(has_mail(0));
  EXPECT_FALSE(host_test::exists(host_dir + "LOGNOW.TXT"));
  EXPECT_NE(log_text().find("ERROR Opening: " + igm().doorpath + "QARNINFO.DAT"), std::string::npos);
}

}  // namespace
