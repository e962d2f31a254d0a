#include "tournament/score_news.h"

#include <string>

#include "sdk/core/format.h"
#include "sdk/records/lord_mail.h"
#include "sdk/records/lord_news.h"
#include "sdk/records/player.h"
#include "tournament/bulletins.h"
#include "tournament/settings.h"

namespace {

// In LORD's colour codes, as LORD shows its news and mail; the names carry their own codes. Each line
// fits LORD's 80 columns with a name of 20 characters, the longest event title and a five-digit score.
constexpr const char* kNewsLine = "`0%s`2 is first in `0%s`2 at `#K`5elmora`2 with `0%d`2!";

struct DethroneMail {
  const char* what;      // the scorer's name and the event
  const char* come_back;
};
constexpr DethroneMail kLostFirst = {"`0%s`2 has taken your first place in `0%s`2\n",
                                     "`2Your squire awaits you: come and win it back!\n"};
constexpr DethroneMail kPushedOut = {"`0%s`2 has pushed you off the best ten of `0%s`2\n",
                                     "`2Your squire awaits you: come and win your place back!\n"};
// A format: LORD's code "`%" is written "`%%".
constexpr const char* kWhere =
    "`2at the `$B`%%`^renwick `$T`%%`^ournament of `#K`5elmora`2 with a score of `0%d`2.\n";

// Tables already in the news this visit.
bool told_tables[kEventRecords] = {};

bool holds_place(const EventTable& table, int16_t account) {
  for (const EventEntry& entry : table.entry)
    if (entry.score != 0 && entry.account == account) return true;
  return false;
}

// An account whose player LORD's file no longer holds (LORD was reset, the player was deleted) gets
// no mail: it would wait for a new player on the same record.
bool player_is_gone(int16_t account) {
  PlayerRecord record;
  return GetListedPlayerInfo(record, account) != 0 || strip(record.name).empty();
}

void post_news(int table, const char* title, const PlayerRecord& scorer, int16_t score) {
  if (told_tables[table]) return;
  told_tables[table] = true;
  PostLordNews({format_string(kNewsLine, scorer.name, title, score), kLordNewsRule});
}

void mail_dethroned(const Dethroned& player, const char* title, const PlayerRecord& scorer, int16_t score) {
  if (player_is_gone(player.account)) return;
  const DethroneMail& mail = player.lost_first ? kLostFirst : kPushedOut;
  std::string what = format_string(mail.what, scorer.name, title);
  std::string where = format_string(kWhere, score);
  SendLordMail(player.account, what.c_str(), where.c_str(), mail.come_back, ActionChanges{});
}

}  // namespace

bool IsNewFirstPlace(const EventTable& before, const EventTable& after, int16_t account) {
  const EventEntry& was = before.entry[0];
  const EventEntry& is = after.entry[0];
  if (is.score == 0 || is.account != account) return false;
  return was.score == 0 || was.account != account || is.score > was.score;
}

std::vector<Dethroned> DethronedBy(const EventTable& before, const EventTable& after, int16_t account) {
  std::vector<Dethroned> dethroned;
  const EventEntry& was_first = before.entry[0];
  if (was_first.score != 0 && was_first.account != account && after.entry[0].account == account)
    dethroned.push_back({was_first.account, true});
  for (const EventEntry& entry : before.entry) {
    if (entry.score != 0 && entry.account != account && !holds_place(after, entry.account))
      dethroned.push_back({entry.account, false});
  }
  return dethroned;
}

void TellOfNewPlace(int table, const char* title, const ScoreEntry& entry, const PlayerRecord& scorer) {
  if (entry.rank == 0 || table < 0 || table >= kEventRecords) return;
  int16_t score = entry.table.entry[entry.rank - 1].score;
  TourneySettings settings = ReadTourneySettings();
  bool new_first = IsNewFirstPlace(entry.before, entry.table, scorer.account);
  if (new_first && settings.record_news) post_news(table, title, scorer, score);
  if (settings.dethrone_mail) {
    for (const Dethroned& player : DethronedBy(entry.before, entry.table, scorer.account))
      mail_dethroned(player, title, scorer, score);
  }
  if (new_first) WriteBulletins(settings);
}

void ForgetToldTables() {
  for (bool& told : told_tables) told = false;
}
