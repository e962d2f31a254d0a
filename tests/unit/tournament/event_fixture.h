// A caller at the events, who looks at the screen before each key (FakeLink::decide), on the virtual
// clock: LORD's directory with three knights, the caller the first of them at level 4 with a horse and
// 1234 gold, and the shipped screens in the module directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "sdk/core/random.h"
#include "sdk/screens/screens.h"
#include "tournament/events/event_list.h"
#include "tournament/events/replay_file.h"
#include "tournament/score_menu.h"
#include "tournament_fixture.h"

// Plays with seed after seed (1, 2, ...) until `attempt` shows what a test is after: true when one did.
inline bool some_seed(const std::function<bool()>& attempt, uint32_t seeds = 40) {
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    g_srand(seed);
    if (attempt()) return true;
  }
  return false;
}

class EventTest : public tournament_test::TournamentFiles {
 protected:
  static constexpr int16_t kCaller = 0;
  static constexpr int32_t kGold = 1234;
  static constexpr int32_t kFee = 80;  // at level 4

  void SetUp() override {
    TournamentFiles::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(QARNAIR_ART_DIR)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".ANS" || extension == ".ASC")
        std::filesystem::create_symlink(entry.path(), module_dir + entry.path().filename().string());
    }
    add_knights(3, 4);
    caller_is(kCaller);
    igm().player.gold = kGold;
    igm().player.horse = 1;
  }

  // A prompt box is open on the screen.
  bool prompt_open() const { return screen_shows("Make your choice"); }
  // The number shown at (row, column), as the gauges print it.
  static int number_at(int row, int column, int width) {
    return std::stoi(row_text(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width)));
  }
  // The caller's best-ten entries of an event's table.
  tournament_test::Entries table(int event) const { return tournament_test::record_entries(scores(), event); }

  // The list's line of the event that keeps a table.
  static const Event& event_of(EventNumber table) {
    for (const Event& event : TournamentEvents())
      if (event.owns(table)) return event;
    throw std::logic_error("no event keeps that table");
  }
  // One game of an event on its own, from its start prompt to its result, `play` deciding the keys.
  GameResult play_game(EventNumber table, std::function<std::string()> play) {
    caller.decide(std::move(play));
    return event_of(table).frame->play(table);
  }

  // One visit to an event from the courtyard: no instructions, one game paid, `play` while the game
  // runs, every box and pause answered, then no second game. The closing box's score line is kept.
  void run_event(EventNumber table, std::function<std::string()> play) {
    int fees = 0;
    caller.decide([this, play, &fees]() -> std::string {
      // Boxes first: the introduction's question stays on the screen under the fee's box.
      if (screen_shows("Do you pay the fee")) return fees++ == 0 ? "y" : "n";
      if (screen_shows("Your total score is")) {
        total_line = row_text(row_of("Your total score is"));
        return " ";
      }
      if (screen_shows("Prepare for match number")) return "q";
      if (screen_shows("Rember to use A and L") || screen_shows("You shove off")) return " " + after_start;
      if (prompt_open() || screen_shows("Press any key to continue")) return " ";
      if (screen_shows("Do you need instructions")) return "n";
      return play();
    });
    PlayEvent(event_of(table));
  }

  // A caller for one visit to an event that plays its game's boxes too (PlayEvent): the fee paid for one
  // game and declined after it, `choice` at the question of an event with several tables, no
  // instructions, the closing box's line and moment kept, the new rank and the table's pause answered;
  // every other wait is `play`'s.
  std::function<std::string()> around_one_game(const std::string& choice, std::function<std::string()> play) {
    return [this, choice, play, fees = 0]() mutable -> std::string {
      if (screen_shows("Do you pay the fee")) return fees++ == 0 ? "y" : "n";
      if (screen_shows("Participate in the") || screen_shows("Which throwing event")) return choice;
      if (screen_shows("Your total score is") && screen_shows("Press the spacebar to continue")) {
        if (closed_at < 0) closed_at = clock.monotonic_ms();
        total_line = row_text(row_of("Your total score is"));
        return " ";
      }
      if (screen_shows("Congratulations!") || screen_shows("Press any key to continue")) return " ";
      if (screen_shows("Do you need instructions") && !prompt_open()) return "n";
      return play();
    };
  }

  // The game of a table played live by `play` from a cleared screen, and recorded; what it sent is the
  // link's.
  GameResult record_game(EventNumber table, std::function<std::string()> play, GameRecord& record) {
    od_clr_scr();
    link.clear_sent();
    caller.decide(std::move(play));
    return RecordGame(event_of(table).frame->play, table, record);
  }

  // A recorded game enters its table with its recording beside it, is watched from the score menu to its
  // end and checked as the sysop's VERIFY checks it: both play it to its score and pay the caller
  // nothing, and the table stays as it was.
  void expect_played_again_for_nothing(EventNumber table, const GameRecord& record, int16_t score) {
    const Event& event = event_of(table);
    ScoreEntry entered = EnterScore(table, kCaller, score, [&](const EventTable& before, const EventTable& after) {
      KeepReplays(table, before, after, kCaller, record, event.frame->rules);
    });
    ASSERT_EQ(entered.rank, 1);
    std::string table_before = scores();
    int32_t gold = igm().player.gold;

    od_clr_scr();
    int lists = 0;
    std::string watched;
    caller.decide([&]() -> std::string {
      if (screen_shows("Any key stops it")) return " ";
      if (screen_shows("Press any key to go back to the list")) {
        watched = row_text(row_of("Your total score is"));
        return " ";
      }
      if (screen_shows("to watch its game")) return lists++ == 0 ? "1" : "x";
      if (screen_shows("Your squire looks")) return lists == 0 ? std::string(1, static_cast<char>('A' + table)) : "Q";
      return "";
    });
    QarnAirScores();
    EXPECT_NE(watched.find("Your total score is " + std::to_string(score)), std::string::npos) << watched;
    EXPECT_EQ(igm().player.gold, gold) << "watching paid the watcher";

    std::vector<ReplayCheck> checks;
    ASSERT_TRUE(CheckReplays([&](const ReplayCheck& check) { checks.push_back(check); }));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].matches()) << DescribeCheck(checks[0]);
    EXPECT_EQ(igm().player.gold, gold) << "the check paid the caller";
    EXPECT_EQ(scores(), table_before);
  }

  // The caller who watches the screen: caller.decide(...) says what they type at each wait.
  door::FakeLink& caller = link;
  std::string after_start;  // typed with the key that starts the game
  std::string total_line;   // the closing box's line
  int64_t closed_at = -1;   // when the closing box first showed (around_one_game)
};
