// The horse race on the virtual clock: whole races, the pace each key sets, the track scrolling past the
// horse, the score by the seconds taken, and the whole event.
//
// A caller who watches decides at each frame's wait: the frame's picture is on the screen then, and what
// the caller types is read by the next frame. The first frame waits at the moment the start prompt was
// answered, so the caller's first look is at the second frame.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "event_fixture.h"

namespace {

class HorseRaceTest : public EventTest {
 protected:
  // A race: `at_prompt` typed at the start prompt (after the key that starts), then `play` at each wait.
  GameResult race(std::function<std::string()> play, const std::string& at_prompt = "") {
    started_at = -1;
    GameResult result = play_game(EVENT_HORSE_RACE, [&]() -> std::string {
      if (prompt_open()) {
        started_at = clock.monotonic_ms();
        return " " + at_prompt;
      }
      if (cell(8, 73).ch == '<') ++posts_at_73;
      return play();
    });
    ended_at = clock.monotonic_ms();
    return result;
  }
  int64_t started_at = -1, ended_at = 0;
  int posts_at_73 = 0;

  // A fresh kit on a line of `line_rate` bytes a second (0: at once), the race's screens in place.
  void restart_on_line(int64_t line_rate) {
    link.clear_sent();
    door::kit_attach(&link, &clock);
    od_control.user_ansi = true;
    link.line_rate(line_rate);
  }
};

std::string nothing() { return ""; }
// A and L in turn, one at each of the race's frames: no more is typed ahead than a line's buffer holds.
std::function<std::string()> gallop() {
  return [stride = 0]() mutable { return std::string(1, stride++ % 2 ? 'L' : 'A'); };
}

// All 80 cells of a row, blanks and all.
std::string cells_of(int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text += static_cast<char>(door::kit().screen.cells[row - 1][column - 1].ch);
  return text;
}

TEST_F(HorseRaceTest, NoKeyTakesFiveHundredFramesOfAQuarterSecond) {
  GameResult result = race(nothing);
  ASSERT_TRUE(result.record);
  EXPECT_EQ(ended_at - started_at, 500 * 250);
  // 125 seconds: 1000 - 3 x 125. On a real line each frame also takes its drawing time, so callers
  // score below that; on the virtual clock drawing takes none.
  EXPECT_EQ(result.score, 625);
  EXPECT_EQ(result.score_line, "Your total score is `bright cyan`625`cyan`");
}

TEST_F(HorseRaceTest, TopSpeedFinishesInAboutThirteenSeconds) {
  GameResult result = race(gallop());  // one key is taken each frame
  EXPECT_GE(ended_at - started_at, 12'500);
  EXPECT_LE(ended_at - started_at, 14'000);
  EXPECT_GE(result.score, 1000 - 3 * 14);
  EXPECT_LE(result.score, 1000 - 3 * 12);
}

TEST_F(HorseRaceTest, QEndsTheRaceWithTheSecondsSoFar) {
  GameResult result = race(nothing, "q");
  EXPECT_TRUE(result.record);
  EXPECT_EQ(result.score, 1000);
  EXPECT_EQ(ended_at - started_at, 0);
}

TEST_F(HorseRaceTest, TheFinishPostIsDrawnOnceInEveryRace) {
  race(gallop());
  EXPECT_EQ(posts_at_73, 1);
  posts_at_73 = 0;
  race(gallop());
  EXPECT_EQ(posts_at_73, 1);
}

// Each frame takes one key (the others wait for later frames) and then waits 500 / speed ms: the waits
// show the speed each key left. A in turn typed at the start; then, from the second frame's wait on:
// L in turn; L out of turn typed with a stray Z (each drops the horse to a trot, one frame after the
// other); A in turn after the stray keys (the speed only holds); a rhythm up to 7; nothing, and after
// five steps without a key the horse loses 2 a frame down to 3.
TEST_F(HorseRaceTest, TheWaitsFollowTheSpeedEachKeyLeaves) {
  const std::vector<std::string> keys = {"L", "LZ", "", "A", "L", "A", "L", "A", "L"};
  const std::vector<int64_t> expected = {166, 125, 250, 250, 250, 166, 125, 100, 83,
                                         71,  71,  71,  71,  71,  71,  100, 166, 166};
  std::vector<int64_t> waits;
  int64_t last = -1;
  size_t frame = 0;
  race(
      [&]() -> std::string {
        int64_t now = clock.monotonic_ms();
        if (last >= 0) waits.push_back(now - last);
        last = now;
        if (waits.size() == expected.size()) return "q";
        return frame < keys.size() ? keys[frame++] : "";
      },
      "A");
  EXPECT_EQ(waits, expected);
}

TEST_F(HorseRaceTest, TheTrackScrollsPastTheHorse) {
  struct Picture {
    std::string scenery, ground, horse, legs;
  };
  std::vector<Picture> frames;  // from the second frame on
  race([&]() -> std::string {
    frames.push_back({cells_of(5), cells_of(10), cells_of(8).substr(29, 6), cells_of(9).substr(29, 7)});
    return frames.size() == 60 ? "q" : (frames.size() % 2 ? "L" : "A");
  }, "A");
  ASSERT_EQ(frames.size(), 60u);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].ground.substr(0, 73), frames[i - 1].ground.substr(1, 73)) << "frame " << i + 2;
    EXPECT_EQ(frames[i].horse, "  ___\"");
    EXPECT_EQ(frames[i].legs, i % 2 ? "'//  \\\\" : "'\\\\  //") << "frame " << i + 2;
    // Frame n is drawn at the distance 501 - n; the scenery moves when that is a multiple of 50.
    int distance = 501 - static_cast<int>(i + 2);
    if (distance % 50 == 0) {
      EXPECT_EQ(frames[i].scenery.substr(0, 73), frames[i - 1].scenery.substr(1, 73));
    } else {
      EXPECT_EQ(frames[i].scenery, frames[i - 1].scenery) << "frame " << i + 2;
    }
  }
  EXPECT_NE(frames[48].scenery, frames[49].scenery) << "frame 51, at 450 steps to go";
}

// Over a 14,400 bps line the race waits until its track has arrived, so the caller sees its first frame;
// its frames keep their own pauses, so it lasts what it lasts on a fast line.
TEST_F(HorseRaceTest, OnASlowLineTheRaceStartsOnAQuietLineAndKeepsItsPace) {
  auto race_on = [&](int64_t line_rate) {
    restart_on_line(line_rate);
    caller.decide_on_new_output();  // the caller looks at the first frame too
    int64_t first_frame = -1;
    // A and L typed ahead as far as the line's buffer holds: the same keys on both lines, one a frame.
    std::string ahead = " ";
    for (auto stride = gallop(); ahead.size() < door::kKeyBufferSize;) ahead += stride();
    play_game(EVENT_HORSE_RACE, [&]() -> std::string {
      if (prompt_open()) return ahead;
      if (first_frame < 0 && door::kit().frame_counts.drawn > 0) first_frame = clock.monotonic_ms();
      return "";
    });
    return clock.monotonic_ms() - first_frame;
  };
  int64_t fast = race_on(0);
  int64_t slow = race_on(1440);
  EXPECT_EQ(slow, fast);
  const door::FrameCounts& counts = door::kit().frame_counts;
  EXPECT_EQ(counts.first_drawn, 1);
  EXPECT_EQ(counts.first_sent, 1) << "the first frame went out at once";
  EXPECT_LT(counts.sent, counts.drawn) << "frames the line had no room for were merged";
}

// The score is 1000 less three points for every second the race took, never below 0: races that take
// so long only happen on a clock that jumps (the test moves it on during the second frame).
TEST_F(HorseRaceTest, ThreePointsASecondNeverBelowZero) {
  struct Case {
    int64_t seconds;
    int score;
  };
  for (Case c : {Case{13, 961}, Case{125, 625}, Case{333, 1}, Case{334, 0}, Case{400, 0}}) {
    int64_t start = 0;
    GameResult result = play_game(EVENT_HORSE_RACE, [&]() -> std::string {
      if (prompt_open()) {
        clock.advance_to((clock.monotonic_ms() / 1000 + 1) * 1000);  // the race starts on a whole second
        start = clock.monotonic_ms();
        return " ";
      }
      clock.advance_to(start + c.seconds * 1000);
      return "q";
    });
    EXPECT_EQ(result.score, c.score) << c.seconds << " s";
  }
}

// ---- The whole event, from the courtyard's H ----

int total_of(const std::string& line, const char* pattern) {
  std::smatch found;
  return std::regex_search(line, found, std::regex(pattern)) ? std::stoi(found[1]) : -1;
}

TEST_F(HorseRaceTest, ARaceAtAGallopReachesTheTableAndTheFeeIsTaken) {
  run_event(EVENT_HORSE_RACE, gallop());
  int score = total_of(total_line, R"(Your total score is (\d+))");
  EXPECT_GE(score, 1000 - 3 * 14);
  EXPECT_EQ(table(EVENT_HORSE_RACE), (tournament_test::Entries{{score, kCaller}}));
  EXPECT_EQ(igm().player.gold, kGold - kFee);
}

TEST_F(HorseRaceTest, ACallerWithoutAHorseRentsOneForTheRace) {
  igm().player.horse = 0;
  caller.decide([this]() -> std::string {
    if (screen_shows("Want to rent one for 203")) return "y";
    return screen_shows("Do you need instructions") ? "q" : "";
  });
  PlayEvent(event_of(EVENT_HORSE_RACE));
  EXPECT_EQ(igm().player.gold, kGold - 203);  // (4 - 1) exclusive-or 200
  EXPECT_EQ(igm().player.horse, 0);
}

}  // namespace
