// The caller's own places, from the score boards' menu.
#include "tournament/score_menu.h"
#include "tournament/your_places.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

class YourPlaces : public TournamentFiles {
 protected:
  // The order matters: the base SetUp prepares the directories, add_knights writes accounts 0 to
  // 3, and only then can caller_is load account 2 from the player file.
  void SetUp() override {
    TournamentFiles::SetUp();
    add_knights(4);
    caller_is(2);
  }
};

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased.
std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

TEST_F(YourPlaces, EveryTableWithThePlaceOrNoneAndTheRankingPoints) {
  // Knight 2: first in the joust (11), third in the horse race (9), tenth in the long bow (2).
  Entries long_bow;
  // Scores 200 down to 192 go to accounts 100 to 108, which are not among the four knights; the
  // caller's 50 then fills the tenth and last entry.
  for (int k = 0; k < 9; ++k) long_bow.push_back({200 - k, 100 + k});
  long_bow.push_back({50, 2});
  write_scores({{EVENT_JOUST, {{1450, 2}, {900, 1}}},
                {EVENT_HORSE_RACE, {{900, 0}, {800, 1}, {700, 2}}},
                {EVENT_LONG_BOW, long_bow},
                {EVENT_SHORT_BOW, {{300, 1}}}});
  // Typed ahead of the call, since the screen ends by waiting for a key.
  type_keys(" ");
  ShowYourPlaces();
  EXPECT_TRUE(screen_shows("Your places in the tournament, Knight 2"));
  int first = row_of("Horse Riding");
  // row_of gives 0 for a text not found, and the row comparisons below would then start from a
  // wrong row.
  ASSERT_GT(first, 0);
  const char* expected[] = {
      "   Horse Riding             - 3rd   - 700",
      "   Axe Throwing (25 feet)   - none",
      "   Axe Throwing (50 feet)   - none",
      "   Axe Throwing (75 feet)   - none",
      "   Crossbow Novice          - none",
      "   Crossbow Expert          - none",
      "   Long Bow                 - 10th  - 50",
      "   Short Bow                - none",
      "   Wall Scaling             - none",
      "   River Rapids             - none",
      "   Joust                    - 1st   - 1450",
  };
  for (int i = 0; i < 11; ++i) EXPECT_EQ(trimmed(row_text(first + i)), expected[i]);
  // Knight 1 has 10 + 10 + 11 = 31, Knight 2 11 + 9 + 2 = 22, Knight 0 11: the caller is second.
  EXPECT_TRUE(screen_shows("Tournament ranking: 22 points, 2nd of the ten leaders"));
  EXPECT_TRUE(screen_shows("Press any key to continue"));
}

TEST_F(YourPlaces, ACallerWithoutAPlaceStandsOnNoPoints) {
  // The only score belongs to Knight 0, so all eleven tables must show none for the caller.
  write_scores({{EVENT_JOUST, {{1450, 0}}}});
  type_keys(" ");
  ShowYourPlaces();
  EXPECT_EQ(times_sent("- none"), 11u);
  EXPECT_TRUE(screen_shows("Tournament ranking: 0 points, not among the ten leaders"));
}

TEST_F(YourPlaces, TheScoreBoardsMenuOffersThemOnY) {
  write_scores({{EVENT_JOUST, {{1450, 2}}}});
  // The y opens the places, the space answers their closing prompt and the q leaves the menu drawn
  // again.
  type_keys("y q");
  QarnAirScores();
  // times_sent searches everything sent, so text since replaced on the screen still counts.
  EXPECT_EQ(times_sent("Y)our places"), 2u) << "the menu drawn before and after";
  EXPECT_EQ(times_sent("Your places in the tournament, Knight 2"), 1u);
  EXPECT_EQ(times_sent("Joust                    - 1st   - 1450"), 1u);
}

}  // namespace
