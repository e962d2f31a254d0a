// A caller at the events, who looks at the screen before each key (FakeLink::decide), on the virtual
// clock: LORD's directory with three knights, the caller the first of them at level 4 with a horse and
// 1234 gold, and the shipped screens in the module directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "sdk/screens/screens.h"
#include "tournament/events/event_list.h"
#include "tournament_fixture.h"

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

  // The caller who watches the screen: caller.decide(...) says what they type at each wait.
  door::FakeLink& caller = link;
  std::string after_start;  // typed with the key that starts the game
  std::string total_line;   // the closing box's line
};
