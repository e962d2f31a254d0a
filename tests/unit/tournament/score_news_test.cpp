// What a new place tells the realm: the line in LORD's news, the mail to the dethroned, read back from
// LORD's files as LORD reads them, and the KELMORA.CFG keywords that turn each off.
#include <regex>

#include "sdk/records/player.h"
#include "tournament/score_news.h"
#include "tournament/score_screens.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

// ---- Who loses what ----

struct DethroneCase {
  const char* name;
  Entries before;
  int account;  // the scorer
  int score;
  bool new_first;
  // Compared as a whole vector, so order counts: the one who lost first place comes before the one
  // pushed out of the table.
  std::vector<std::pair<int, bool>> dethroned;  // (account, lost first place)
};

// GoogleTest picks this up by its name and signature when it prints a parameter; without it a
// failing case would show as raw bytes.
void PrintTo(const DethroneCase& c, std::ostream* os) { *os << c.name; }

// Ten entries for ten accounts in a row. full_table(1) leaves the scorer, account 0, outside with
// account 10 last on 10 points; full_table(0) puts account 0 on top and account 9 last.
Entries full_table(int first_account) {
  Entries entries;
  for (int k = 0; k < 10; ++k) entries.push_back({100 - 10 * k, first_account + k});  // 100 down to 10
  return entries;
}

// The scorer is account 0 except in the rising case. Worked example: 55 in full_table(1) lands
// between 60 and 50, so the list grows to eleven and account 10 with 10 points drops off, while
// account 1 keeps first place. When account 9 rises in full_table(0), its old entry makes room, so
// only account 0 loses something.
const DethroneCase kDethroneCases[] = {
    {"FirstScoreEverIsANewFirstPlace", {}, 0, 50, true, {}},
    {"TakingFirstPlaceDethronesItsHolder", {{90, 1}, {80, 2}}, 0, 95, true, {{1, true}}},
    {"AnEqualScoreTakesFirstPlaceToo", {{90, 1}}, 0, 90, true, {{1, true}}},
    {"BeatingOnesOwnFirstIsNewButDethronesNobody", {{90, 0}, {80, 2}}, 0, 99, true, {}},
    {"TheSameScoreAgainIsNothingNew", {{90, 0}, {80, 2}}, 0, 90, false, {}},
    {"ASecondPlaceInATableNotFullTakesNothing", {{90, 1}, {80, 2}}, 0, 85, false, {}},
    {"APlaceInAFullTablePushesTheTenthOut", full_table(1), 0, 55, false, {{10, false}}},
    {"FirstPlaceInAFullTableDethronesTwo", full_table(1), 0, 150, true, {{1, true}, {10, false}}},
    {"RisingInAFullTablePushesNobodyOut", full_table(0), 9, 150, true, {{0, true}}},
    {"AScoreTooLowEntersNowhere", full_table(1), 0, 5, false, {}},
};

class Dethroning : public ::testing::TestWithParam<DethroneCase> {};

TEST_P(Dethroning, FollowsFromTheTwoTables) {
  const DethroneCase& c = GetParam();
  // Entries that the case does not fill keep their default value, which is how a short table is
  // told from a full one here.
  EventTable before, after;
  for (size_t i = 0; i < c.before.size(); ++i)
    before.entry[i] = {static_cast<int16_t>(c.before[i].score), static_cast<int16_t>(c.before[i].account)};
  // The new table goes into a separate object, because both checks below need the standing before
  // and after the score.
  PlaceScore(before, static_cast<int16_t>(c.account), static_cast<int16_t>(c.score), after);
  EXPECT_EQ(IsNewFirstPlace(before, after, static_cast<int16_t>(c.account)), c.new_first);
  std::vector<std::pair<int, bool>> dethroned;
  for (const Dethroned& d : DethronedBy(before, after, static_cast<int16_t>(c.account)))
    dethroned.emplace_back(d.account, d.lost_first);
  EXPECT_EQ(dethroned, c.dethroned);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Dethroning, ::testing::ValuesIn(kDethroneCases),
                         [](const ::testing::TestParamInfo<DethroneCase>& info) { return info.param.name; });

// ---- LORD's files, as LORD reads them ----

// Lines of a DOS text file: each must end in CR LF.
std::vector<std::string> dos_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(bytes.substr(at, end - at));
  // After the loop, at stands just past the last CR LF. It equals the size only if nothing trails
  // behind it; an empty file passes with no lines.
  EXPECT_EQ(at, bytes.size()) << "a line without CR LF";
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed";
  return lines;
}

// What LORD shows of a line: its colour codes (a backquote and the character after it) taken out.
std::string shown_text(const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the code character along with the backquote, so "`2Sir `0Scorer" becomes "Sir Scorer".
    // A backquote at the very end is dropped on its own.
    if (line[i] == '`') {
      ++i;
      continue;
    }
    text += line[i];
  }
  return text;
}

const std::string kSeparator = "`2=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

struct LordMail {
  std::vector<std::string> shown;  // the lines the reader sees, without colour codes
  std::vector<std::string> codes;  // the lines that change the reader's statistics
};

// The messages of a mail file: each between two separator lines; a line of a code character and a
// number changes the reader, every other line is shown.
std::vector<LordMail> lord_mails(const std::string& bytes) {
  // Used with regex_match, so the whole line must be one code and its number. A line of text that
  // merely starts with a colour code still counts as shown.
  static const std::regex kCode("`[}EGb{KMD,:]-?[0-9]+");
  std::vector<LordMail> mails;
  bool inside = false;
  for (const std::string& line : dos_lines(bytes)) {
    if (line == kSeparator) {
      // The same separator opens and closes a message, so only every other one starts a new entry.
      if (!inside) mails.emplace_back();
      inside = !inside;
      continue;
    }
    EXPECT_TRUE(inside) << "a line outside a message: " << line;
    // EXPECT_TRUE does not stop the run, and mails may still be empty here; going on would call
    // back() on an empty vector.
    if (!inside) continue;
    if (std::regex_match(line, kCode)) {
      mails.back().codes.push_back(line);
    } else {
      mails.back().shown.push_back(shown_text(line));
    }
  }
  EXPECT_FALSE(inside) << "a message without its closing separator";
  return mails;
}

class ScoreNews : public TournamentFiles {
 protected:
  // Every test starts with accounts 0 to 11 in the player file and account 0 as the caller. The
  // scorer's name carries colour codes, so the tests see how news and mail treat them.
  void SetUp() override {
    TournamentFiles::SetUp();
    add_player(0, "`2Sir `0Scorer");
    add_knights_from(1, 11);
    caller_is(0);
  }
  // Both ends are included.
  void add_knights_from(int16_t first, int16_t last) {
    for (int16_t account = first; account <= last; ++account)
      add_player(account, ("Knight " + std::to_string(account)).c_str());
  }
  void configure(const std::string& lines) {
    od_control.config_file = igm().configfile = module_dir + "KELMORA.CFG";
    write_bytes(od_control.config_file, lines);
  }
  void score(int event, int value, const char* title = "Joust") {
    // Typed ahead, since the call below does not return until both waits have had their key.
    type_keys("  ");  // the congratulation's key and the table's pause
    ASSERT_TRUE(UpdateQarnAirScores(static_cast<int16_t>(event), static_cast<int16_t>(value), title));
  }
  std::vector<std::string> news() const {
    std::string path = host_dir + "LOGNOW.TXT";
    // A file that was never written reads as no news, so tests can check for silence without
    // asking whether the file exists.
    return host_test::exists(path) ? dos_lines(read_bytes(path)) : std::vector<std::string>{};
  }
  std::vector<LordMail> mail(int account) const {
    std::string path = host_dir + "MAIL" + std::to_string(account) + ".DAT";
    return host_test::exists(path) ? lord_mails(read_bytes(path)) : std::vector<LordMail>{};
  }
};

// Follows each news line, so every piece of news adds two lines to the count.
const std::string kNewsRule = "`.                                `2-`0=`2-`0=`2-`0=`2-";

TEST_F(ScoreNews, ANewFirstPlaceIsInTheNewsAndItsHolderIsMailed) {
  write_scores({{EVENT_JOUST, {{900, 1}, {800, 2}}}});
  score(EVENT_JOUST, 1435);
  EXPECT_EQ(news(), (std::vector<std::string>{"`0`2Sir `0Scorer`2 is first in `0Joust`2 at `#K`5elmora`2 with `01435`2!",
                                              kNewsRule}));
  std::vector<LordMail> mails = mail(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].shown, (std::vector<std::string>{
                                "Sir Scorer has taken your first place in Joust",
                                "at the Brenwick Tournament of Kelmora with a score of 1435.",
                                "Your squire awaits you: come and win it back!"}));
  EXPECT_TRUE(mails[0].codes.empty()) << "the word changes nothing of the reader";
  EXPECT_TRUE(mail(2).empty()) << "second place stays second";
  EXPECT_TRUE(mail(0).empty()) << "never to the caller";
}

TEST_F(ScoreNews, OneLineATableAVisitButEveryDethronedIsMailed) {
  write_scores({{EVENT_JOUST, {{900, 1}}}, {EVENT_HORSE_RACE, {{500, 2}}}});
  score(EVENT_JOUST, 1000);
  // The scorer already holds first place with 1000, so this dethrones nobody and account 1 keeps
  // its single mail.
  score(EVENT_JOUST, 1100);  // a better first again: no second line for the joust
  score(EVENT_HORSE_RACE, 600, "Horse Riding");
  std::vector<std::string> lines = news();
  // Two tables at two lines each: the joust at 0 and 1, the horse race at 2 and 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("`0Joust`2"), std::string::npos);
  EXPECT_NE(lines[2].find("`0Horse Riding`2"), std::string::npos);
  EXPECT_EQ(mail(1).size(), 1u);
  EXPECT_EQ(mail(2).size(), 1u);

  ForgetToldTables();  // the next visit
  score(EVENT_JOUST, 1200);
  EXPECT_EQ(news().size(), 6u);
}

TEST_F(ScoreNews, APlayerPushedOutOfTheTableIsMailedAndNobodyElse) {
  Entries table;
  for (int k = 0; k < 10; ++k) table.push_back({1000 - 10 * k, k + 1});  // accounts 1 to 10, 1000 down to 910
  write_scores({{EVENT_AXE_25, table}});
  // Five scores, 1000 down to 960, stay above 955, and account 10 with 910 falls off the end.
  score(EVENT_AXE_25, 955, "Axe Throwing (25 feet)");
  EXPECT_TRUE(news().empty()) << "sixth place is no news";
  std::vector<LordMail> mails = mail(10);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].shown[0], "Sir Scorer has pushed you off the best ten of Axe Throwing (25 feet)");
  EXPECT_EQ(mails[0].shown[1], "at the Brenwick Tournament of Kelmora with a score of 955.");
  for (int account = 1; account <= 9; ++account) EXPECT_TRUE(mail(account).empty()) << account;
}

TEST_F(ScoreNews, AnAccountThatIsGoneGetsNoMail) {
  // Account 20 lies beyond LORD's file; account 11 was emptied.
  PlayerRecord emptied;
  emptied.married_to = -1;
  // Overwrites the knight that SetUp stored under account 11.
  ASSERT_TRUE(WritePlayerInfo(emptied, 11, SOURCE_PLAYER));
  write_scores({{EVENT_JOUST, {{900, 20}}}, {EVENT_LONG_BOW, {{90, 11}}}});
  score(EVENT_JOUST, 1000);
  score(EVENT_LONG_BOW, 95, "Long Bow");
  EXPECT_FALSE(host_test::exists(host_dir + "MAIL20.DAT"));
  EXPECT_FALSE(host_test::exists(host_dir + "MAIL11.DAT"));
  EXPECT_EQ(news().size(), 4u) << "the news tells of both";
}

TEST_F(ScoreNews, EachKeywordTurnsItsWordOff) {
  struct Case {
    const char* config;
    bool news;
    bool mail;
  };
  // No, off, FALSE and 0 each switch a word off, whatever the case of the letters; a keyword with
  // no value leaves it on.
  for (const Case& c : {Case{"RecordNews No\r\n", false, true}, Case{"DethroneMail off\r\n", true, false},
                        Case{"RecordNews FALSE\r\nDethroneMail 0\r\n", false, false},
                        Case{"RecordNews Yes\r\nDethroneMail\r\n", true, true}}) {
    SCOPED_TRACE(c.config);
    configure(c.config);
    // Each pass must start fresh: a joust already told would stay out of the news, and files left
    // from the pass before would be counted again.
    ForgetToldTables();
    std::filesystem::remove(host_dir + "LOGNOW.TXT");
    std::filesystem::remove(host_dir + "MAIL1.DAT");
    // Puts account 1 back on top; otherwise the scorer's own 1000 from the last pass would stand
    // there and nobody would be dethroned.
    write_scores({{EVENT_JOUST, {{900, 1}}}});
    score(EVENT_JOUST, 1000);
    EXPECT_EQ(!news().empty(), c.news);
    EXPECT_EQ(!mail(1).empty(), c.mail);
  }
}

TEST_F(ScoreNews, EveryLineFitsLordsEightyColumnsWithTheLongestNameTitleAndScore) {
  add_player(0, "Twenty Characters Xy");
  caller_is(0);
  Entries table;
  for (int k = 0; k < 10; ++k) table.push_back({30000 - k, k + 1});
  write_scores({{EVENT_AXE_25, table}});
  // 32767 is the largest value the 16-bit score can hold, and it beats the whole table, 30000 down
  // to 29991.
  score(EVENT_AXE_25, 32767, "Axe Throwing (25 feet)");
  std::vector<std::string> lines = news();
  // One score brings out both kinds of mail: account 1 loses first place and account 10 is pushed
  // off the table.
  for (int account : {1, 10}) {
    std::vector<LordMail> mails = mail(account);
    ASSERT_EQ(mails.size(), 1u) << account;
    lines.insert(lines.end(), mails[0].shown.begin(), mails[0].shown.end());
  }
  // Two lines of news and three from each of the two mails.
  ASSERT_EQ(lines.size(), 8u);
  for (const std::string& line : lines) EXPECT_LE(shown_text(line).size(), 79u) << line;
  EXPECT_NE(shown_text(lines[0]).find("Twenty Characters Xy"), std::string::npos);
}

}  // namespace
