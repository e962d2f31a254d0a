// The standings for the BBS: the ANSI and plain bulletins on 80 columns, the web page with every name
// escaped, and the files written whole into BulletinDir, or not at all.
#include <regex>

#include "tournament/bulletins.h"
#include "tournament/ranking.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

// Holds the five characters HTML gives a meaning to, and would open a tag if it were copied into
// the page unescaped.
const std::string kHostileName = "<b>&\"'";

struct Standings {
  // Wrapped in a struct because a bare array cannot be returned by value.
  EventTable tables[kEventRecords];
};

// Fills the first 11 tables with falling scores from 32767, the largest int16_t. Their lengths run
// from 10 entries down to 7: table 3 has 10 - 3 = 7, which leaves places without a player.
// Accounts turn through 0 to 11, so the awkward names of accounts 0 to 2 come up in many tables
// and places.
Standings sample_standings() {
  Standings s;
  for (int table = 0; table < 11; ++table) {
    for (int k = 0; k < 10 - table % 4; ++k)
      s.tables[table].entry[k] = {static_cast<int16_t>(32767 - k), static_cast<int16_t>((table + k) % 12)};
  }
  return s;
}

std::string name_of(int16_t account) {
  if (account == 0) return kHostileName;
  // The length 13 takes in the literal's closing zero byte, so the name carries ESC, BEL and NUL.
  // Sent raw, its ESC[2J would clear a caller's screen.
  if (account == 1) return std::string("Esc\x1b[2JBell\x07", 13);
  if (account == 2) return "Twenty Characters Xy";
  return "Knight " + std::to_string(account);
}

Bulletin sample_bulletin() {
  Standings s = sample_standings();
  return StandingsBulletin(s.tables, TournamentEvents(), name_of, "18 Dec 2026, 10:00", "The Test BBS");
}

std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Text that ends in CRLF leaves an empty last piece: "a\r\nb\r\n" gives "a", "b" and "". A lone
  // CR or LF is no separator and stays within its line, where the test for control bytes finds it.
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
  lines.push_back(text.substr(at));
  return lines;
}

// An ANSI file's text: every escape sequence must be a colour change, which is taken out.
std::string without_colours(const std::string& ansi) {
  // Matches only sequences that end in m. Any other, such as a name's own ESC[2J, leaves its ESC
  // in the text for the check below to report.
  static const std::regex kColour("\x1b\\[[0-9;]*m");
  std::string text = std::regex_replace(ansi, kColour, "");
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "an escape that is not a colour";
  return text;
}

TEST(Bulletins, PlainAndAnsiHoldTheSameLinesOfAtMost79Columns) {
  Bulletin bulletin = sample_bulletin();
  std::vector<std::string> plain = crlf_lines(TextBulletin(bulletin));
  std::vector<std::string> ansi = crlf_lines(without_colours(AnsiBulletin(bulletin)));
  ASSERT_EQ(plain.back(), "");
  // Must stop the test on a difference, since the loop uses one index for both lists.
  ASSERT_EQ(ansi.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_LE(plain[i].size(), 79u) << plain[i];
    EXPECT_LE(ansi[i].size(), 79u) << ansi[i];
    // ANSI lines may be padded with blanks, plain ones may not. For a line of blanks alone
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the line becomes empty.
    std::string trimmed = ansi[i].substr(0, ansi[i].find_last_not_of(' ') + 1);
    EXPECT_EQ(trimmed, plain[i]);
    for (char c : plain[i]) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "a control byte in line " << i;
  }
}

TEST(Bulletins, HoldEveryTableAndTheRanking) {
  std::string text = TextBulletin(sample_bulletin());
  for (const char* title : {"Tournament Ranking", "Horse Riding", "Axe Throwing (25 feet)", "Axe Throwing (50 feet)",
                            "Axe Throwing (75 feet)", "Crossbow Novice", "Crossbow Expert", "Long Bow", "Short Bow",
                            "Wall Scaling", "River Rapids", "Joust", "The Test BBS", "18 Dec 2026, 10:00"})
    EXPECT_NE(text.find(title), std::string::npos) << title;
  EXPECT_EQ(text.find("Ooops"), std::string::npos) << "no table no event keeps";
  // Table 2 begins with account (2 + 0) % 12 = 2, which puts the twenty-character name beside a
  // five-digit score: the row must keep both uncut.
  EXPECT_NE(text.find(" 1. Twenty Characters Xy  32767"), std::string::npos) << text;
  EXPECT_NE(text.find("Esc [2JBell "), std::string::npos) << "controls in a name show as blanks";
  EXPECT_NE(text.find("No Participant"), std::string::npos);
}

TEST(Bulletins, TheWebPageEscapesNamesAndRunsNothing) {
  std::string html = HtmlBulletin(sample_bulletin());
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
  EXPECT_EQ(html.find(kHostileName), std::string::npos);
  // The search cannot tell a name from the page's own markup, so the page itself must do without
  // this tag too.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos) << "nothing fetched from elsewhere";
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(html.find("\xE2\x95\x90"), std::string::npos) << "CP437's double rule as UTF-8";
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

class BulletinFiles : public TournamentFiles {
 protected:
  void SetUp() override {
    TournamentFiles::SetUp();
    add_player(0, kHostileName.c_str());
    add_knights_after_the_first();
    write_scores({{EVENT_JOUST, {{1450, 0}, {900, 1}}}});
    // Only named here, not created: tests that write bulletins make the directory themselves, and
    // the one for a missing directory needs it absent.
    bulletins = module_dir + "bulletins/";
  }
  void add_knights_after_the_first() { add_player(1, "Knight 1"); }
  std::vector<std::string> files_in(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // A directory iterator gives its entries in no set order, so they are sorted before a test
    // compares them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string bulletins;
};

TEST_F(BulletinFiles, AreWrittenWholeIntoTheDirectory) {
  std::filesystem::create_directories(bulletins);
  TourneySettings settings;
  settings.bulletin_dir = bulletins;
  ASSERT_TRUE(WriteBulletins(settings));
  EXPECT_EQ(files_in(bulletins), (std::vector<std::string>{"QARNBULL.ANS", "QARNBULL.ASC", "QARNBULL.HTM"}))
      << "no temporary file left";
  std::string text = read_bytes(bulletins + "QARNBULL.ASC");
  // Name and score share 27 columns: 6 for this name, 17 blanks and 4 digits, just as the sample's
  // widest row has 20, 2 and 5. The plain file shows the name unescaped.
  EXPECT_NE(text.find(" 1. " + kHostileName + "                 1450"), std::string::npos) << text;
  EXPECT_NE(read_bytes(bulletins + "QARNBULL.HTM").find("&lt;b&gt;&amp;&quot;&#39;"), std::string::npos);

  // The files exist by now, so the second writing has to replace them, and account 1 has taken the
  // lead.
  write_scores({{EVENT_JOUST, {{1500, 1}, {1450, 0}}}});
  ASSERT_TRUE(WriteBulletins(settings));
  EXPECT_NE(read_bytes(bulletins + "QARNBULL.ASC").find(" 1. Knight 1               1500"), std::string::npos)
      << "written again from the tables as they stand";
}

TEST_F(BulletinFiles, NoDirectoryNoBulletins) {
  od_control.config_file = igm().configfile = module_dir + "KELMORA.CFG";
  write_bytes(od_control.config_file, "SysopName Test\r\n");
  // A configuration that names no directory counts as success, unlike a named directory that is
  // missing.
  EXPECT_TRUE(WriteBulletins());
  std::vector<std::string> made = files_in(module_dir);
  EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& n) { return n.find("QARNBULL") == 0; }), 0);
}

TEST_F(BulletinFiles, TheDirectoryOfKelmoraCfgCountsForARelativeOne) {
  od_control.config_file = igm().configfile = module_dir + "KELMORA.CFG";
  write_bytes(od_control.config_file, "BulletinDir bulletins\r\n");
  std::filesystem::create_directories(bulletins);
  // The relative name is joined to the directory that holds the configuration file, and a closing
  // slash is added so that file names can be appended directly.
  EXPECT_EQ(ReadTourneySettings().bulletin_dir, bulletins);
  EXPECT_TRUE(WriteBulletins());
  EXPECT_TRUE(host_test::exists(bulletins + "QARNBULL.ANS"));
}

TEST_F(BulletinFiles, AMissingDirectoryIsLoggedAndNothingElseIsTouched) {
  TourneySettings settings;
  settings.bulletin_dir = bulletins;  // never made
  EXPECT_FALSE(WriteBulletins(settings));
  // The entry gives the name of the finished file and the system's reason, so a sysop can tell
  // which path to create.
  EXPECT_NE(log_text().find("ERROR Writing: " + bulletins + "QARNBULL.ANS (No such file or directory)"),
            std::string::npos)
      << log_text();
  EXPECT_EQ(link.sent(), "") << "the caller is not troubled with it";
}

TEST_F(BulletinFiles, TheDailyPayoutWritesThem) {
  od_control.config_file = igm().configfile = module_dir + "KELMORA.CFG";
  write_bytes(od_control.config_file, "BulletinDir " + bulletins + "\r\n");
  std::filesystem::create_directories(bulletins);
  // The test never calls WriteBulletins itself: the three files can only come from this call, with
  // the directory taken from the configuration file.
  ListTourneyScores(1);
  EXPECT_EQ(files_in(bulletins).size(), 3u);
}

}  // namespace
