#include "tournament/ranking.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "door/door.h"
#include "sdk/records/action_record.h"
#include "sdk/records/lord_mail.h"
#include "sdk/records/lord_news.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "tournament/bulletins.h"
#include "tournament/powers.h"
#include "tournament/score_list.h"

namespace {

constexpr int kPaidPlaces = 3;

constexpr const char* kRankingTitle = "  `bright green`Tournament Rankings\n\r";
constexpr const char* kRankingHeading =
    "  `bright green`%s`green`    `bright white`%-20.20s`green`   `bright cyan`%s`green`\n\r";

// The bonus of each paid place: gold = factor x 2 to the player's level, paid into the bank, and charm.
// The texts are LORD's mail, with LORD's colour codes; they are sent as they stand, never as a format.
struct PlaceBonus {
  int32_t factor;
  int16_t charm;
  const char* first_line;
  const char* last_line_format;  // the bonus (%ld) and the level (%d)
};

constexpr const char* kBonusMiddleLine = "`#K`5elmora`2.  This means you will get a daily gold bonus for your\n";

constexpr PlaceBonus kPlaceBonuses[kPaidPlaces] = {
    {100, 3,
     "`0Congratulations!`2  You are currently `0first`2 in the `$B`%`^renwick `$T`%`^ournament of\n",
     "`2efforts!  You received `0%ld`2 gold and `03`2 charm today since you are on level `0%d`2.\n"},
    {50, 2,
     "`0Congratulations!`2  You are currently `0second`2 in the `$B`%`^renwick `$T`%`^ournament of\n",
     "`2efforts!  You received `0%ld`2 gold and `02`2 charm today since you are on level `0%d`2.\n"},
    {10, 1,
     "`0Congratulations!`2  You are currently `0third`2 in the `$B`%`^renwick `$T`%`^ournament of\n",
     "`2efforts!  You received `0%ld`2 gold and `01`2 charm today since you are on level `0%d`2.\n"},
};

// LORD's daily news, one line each (written with DOS line ends).
constexpr const char* kNewsHeadline = "`2                `$B`%`^renwick `$T`%`^ournament of `#K`5elmora`2 Leaders.";
constexpr const char* kNewsLeadersFormat = "`$1st`2 - `0%s   `$2nd `2- `0%s   `$3rd `2- `0%s";
constexpr const char* kNewsInvitation =
    "`2The top three players receive daily `0gold`2 and `0charm`2 bonuses, so visit `#K`5elmora!";
constexpr const char* kNoParticipant = "No Participant";

// factor x 2^level: the power worked out in floating point and cut to a whole number, as LORD players
// know it; held within 32 bits however high a level the record claims.
int32_t daily_bonus(int32_t factor, int16_t level) {
  double power = power_of_two(level);
  int64_t whole = power >= INT32_MAX ? INT32_MAX : static_cast<int64_t>(power);
  int64_t bonus = factor * whole;
  return bonus > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bonus);
}

void show_ranking(const TourneyRanking& ranking) {
  BeginScoreList(kRankingTitle, kRankingHeading);
  for (int i = 0; i < kRankingPlaces; ++i)
    ShowScoreListPlace(i + 1, ranking.place[i].account, ranking.place[i].points);
  EndScoreList();
}

// Mails the place's bonus to its player; the player's name as stored (with its colour codes) for the
// news, or nothing when LORD's player file does not hold the account.
std::string pay_bonus(const PlaceBonus& bonus, int16_t account) {
  PlayerRecord& winner = igm().opponent;
  if (GetListedPlayerInfo(winner, account) != 0) return {};
  ActionChanges changes;
  changes.charm = bonus.charm;
  changes.bank = daily_bonus(bonus.factor, winner.level);
  char last_line[160];
  std::snprintf(last_line, sizeof last_line, bonus.last_line_format, static_cast<long>(changes.bank), winner.level);
  SendLordMail(account, bonus.first_line, kBonusMiddleLine, last_line, changes);
  return winner.name;
}

void post_leaders(const std::string (&names)[kPaidPlaces]) {
  char leaders[160];
  std::snprintf(leaders, sizeof leaders, kNewsLeadersFormat, names[0].c_str(), names[1].c_str(), names[2].c_str());
  PostLordNews({kNewsHeadline, leaders, kNewsInvitation, kLordNewsRule});
}

void pay_and_post(const TourneyRanking& ranking) {
  std::string names[kPaidPlaces] = {kNoParticipant, kNoParticipant, kNoParticipant};
  for (int i = 0; i < kPaidPlaces && ranking.place[i].points != 0; ++i) {
    std::string name = pay_bonus(kPlaceBonuses[i], ranking.place[i].account);
    if (!name.empty()) names[i] = name;
  }
  post_leaders(names);
}

}  // namespace

int PlacePoints(int place) { return 12 - place; }

TourneyRanking RankTourney(const EventTable (&tables)[kEventRecords]) {
  int16_t totals[kMaxAccounts] = {};
  for (const EventTable& table : tables) {
    for (int i = 0; i < kTableEntries; ++i) {
      const EventEntry& entry = table.entry[i];
      if (entry.score != 0 && entry.account >= 0 && entry.account < kMaxAccounts)
        totals[entry.account] = static_cast<int16_t>(totals[entry.account] + PlacePoints(i + 1));
    }
  }
  TourneyRanking ranking;
  for (int16_t account = 0; account < kMaxAccounts; ++account) {
    int16_t points = totals[account];
    if (points == 0) continue;
    // Strictly fewer points: an account with the same total stays above the later one.
    for (int i = 0; i < kRankingPlaces; ++i) {
      if (ranking.place[i].points < points) {
        for (int j = kRankingPlaces - 1; j > i; --j) ranking.place[j] = ranking.place[j - 1];
        ranking.place[i] = {points, account};
        break;
      }
    }
  }
  return ranking;
}

void ListTourneyScores(int maintenance) {
  EventTable tables[kEventRecords];
  if (!GetAllEventInfo(tables)) {
    // The error is on the screen and in the log; a ranking from tables never read would be wrong.
    if (maintenance == 0) g_pause();
    return;
  }
  TourneyRanking ranking = RankTourney(tables);
  if (maintenance == 0) {
    show_ranking(ranking);
  } else {
    pay_and_post(ranking);
    WriteBulletins();
  }
}
