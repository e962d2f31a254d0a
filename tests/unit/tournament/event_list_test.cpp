// The list of events: the courtyard, the score menu and the benchmark take every event from it. A ninth
// event that only the tests know (tilting_event.cpp) needs nothing more than its file and one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "event_bench.h"
#include "event_fixture.h"
#include "tilting_event.h"
#include "tournament/menus.h"
#include "tournament/score_menu.h"

namespace {

constexpr EventNumber kTiltingTable = static_cast<EventNumber>(11);  // a record of the file no event keeps

std::vector<Event> with_the_ninth_event() {
  std::vector<Event> events(TournamentEvents().begin(), TournamentEvents().end());
  events.push_back({.key = 'T', .number = kTiltingTable, .name = "Tilting at the Ring", .frame = &kTilting});
  return events;
}

class EventListTest : public EventTest {};

TEST_F(EventListTest, TheCourtyardOffersTheNinthEventAndItsScoreIsRecorded) {
  std::vector<Event> events = with_the_ninth_event();
  bool entered = false;
  int fees = 0;
  std::string total;
  caller.decide([&]() -> std::string {
    if (screen_shows("Do you pay the fee")) return fees++ == 0 ? "y" : "n";
    if (screen_shows("Your total score is")) {
      std::string row = row_text(row_of("Your total score is"));
      total = row.substr(row.find("Your total"), row.find_last_not_of(" \xBA") - row.find("Your total") + 1);
      return " ";
    }
    if (prompt_open() || screen_shows("Press any key to continue")) return " ";
    if (screen_shows("Do you need instructions")) return "n";
    if (screen_shows(")uit for the day")) return entered ? "q" : (entered = true, "t");
    return " ";  // a ring each frame
  });
  CourtYard(events);
  EXPECT_NE(sent_text().find("T)ilting at the Ring\n\r\n\rQ)uit for the day"), std::string::npos);
  EXPECT_NE(sent_text().find("The rings hang over the lists."), std::string::npos);
  EXPECT_NE(total.find("Your total score is"), std::string::npos);
  tournament_test::Entries recorded = table(kTiltingTable);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_GT(recorded[0].score, 0);
  EXPECT_EQ(total, "Your total score is " + std::to_string(recorded[0].score));
  EXPECT_NE(sent_text().find("Rankings for event: Tilting at the Ring"), std::string::npos);
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

// Q at the start prompt of every game of every table plays nothing: nothing recorded, no key asked for
// after it, no time passed after it (no frame ran), no status line. The axes and the long bow answer Q
// at their first box otherwise (a zero recorded; the finish), as their own tests show.
TEST_F(EventListTest, QAtTheStartPromptPlaysNothing) {
  for (const Event& event : TournamentEvents()) {
    if (event.number == EVENT_AXE_25 || event.number == EVENT_LONG_BOW) continue;
    for (int table = event.number; event.owns(table); ++table) {
      SCOPED_TRACE(event.menu_name(table));
      for (const char* quit : {"q", "Q"}) {
        int asked = 0;
        int64_t answered = -1;
        link.clear_sent();
        caller.decide([&] {
          answered = clock.monotonic_ms();
          return ++asked == 1 ? std::string(quit) : std::string();
        });
        EXPECT_FALSE(event.frame->play(static_cast<EventNumber>(table)).record) << quit;
        EXPECT_EQ(asked, 1) << quit;
        EXPECT_EQ(clock.monotonic_ms(), answered) << quit;
        EXPECT_EQ(sent_text().find("Time Left"), std::string::npos) << quit;
      }
    }
  }
}

TEST_F(EventListTest, TheScoreMenuListsTheNinthEventsTable) {
  write_scores({{kTiltingTable, {{70, 1}}}});
  type_keys("l ");
  link.type("q", 500);  // after the table's pause: the menu is drawn again
  QarnAirScores(with_the_ninth_event());
  EXPECT_NE(sent_text().find("K) Joust\n\rL) Tilting at the Ring\n\r\n\rT)ournament Rankings"), std::string::npos);
  EXPECT_EQ(times_sent("Rankings for event: Tilting at the Ring\n\r"), 1u);
  EXPECT_EQ(times_sent(tournament_test::list_line(1, "Knight 1", 70)), 1u);
}

// The menu the tournament's own list makes: every table, in the order of their numbers.
TEST_F(EventListTest, TheScoreMenuListsEveryTableOfTheTournament) {
  type_keys("q");
  QarnAirScores();
  EXPECT_NE(sent_text().find("Your squire looks at you and ask which event you want to see \n\rscores for...\n\r\n\r"
                             "A) Horse Race\n\rB) Axe Throwing (25 feet)\n\rC) Axe Throwing (50 feet)\n\r"
                             "D) Axe Throwing (75 feet)\n\rE) Crossbow Novice\n\rF) Crossbow Expert\n\r"
                             "G) Long Bow\n\rH) Short Bow\n\rI) Wall Scaling\n\rJ) River Rapids\n\rK) Joust\n\r"
                             "\n\rT)ournament Rankings\n\rY)our places\n\r\n\rQ)uit\n\r"),
            std::string::npos);
}

std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(EventBench, PlaysEveryOpenEventOfTheListTheNinthToo) {
  std::vector<std::string> names;
  for (const BenchRun& run : BenchRuns(TournamentEvents())) names.push_back(run.name);
  EXPECT_EQ(names, (std::vector<std::string>{"axe_throwing_25_feet", "axe_throwing_50_feet", "axe_throwing_75_feet",
                                             "crossbow_novice", "crossbow_expert", "horse_race", "joust", "long_bow",
                                             "river_rapids", "short_bow", "wall_scaling"}));

  std::vector<Event> events = with_the_ninth_event();
  std::vector<BenchRun> runs = BenchRuns(events);
  ASSERT_EQ(runs.size(), names.size() + 1);
  const BenchRun& ninth = runs.back();
  EXPECT_EQ(ninth.name, "tilting_at_the_ring");
  EXPECT_EQ(ninth.table, kTiltingTable);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  MeasureRun(ninth, QARNAIR_ART_DIR, 0, false, out);
  std::string report = read_all(out);
  std::fclose(out);
  EXPECT_EQ(report.rfind("tilting_at_the_ring line=0 shifts=0 seconds=", 0), 0u) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex(R"( frames=1\d shown=1\d )"))) << report;  // of 20 frames
  EXPECT_TRUE(std::regex_search(report, std::regex(R"( score=\d+ )"))) << report;
}

}  // namespace
