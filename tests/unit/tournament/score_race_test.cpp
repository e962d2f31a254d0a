// Thirty-two nodes ending games into one table at the same moment: the table must be the one the same
// scores give one after another. Each node is a process of its own, as on a BBS.
#include "door/kit.h"
#include "tournament/scores.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

constexpr int kNodes = 32;
constexpr int kScoresEach = 100;
constexpr int kEvent = EVENT_HORSE_RACE;

// Node n plays as account n and scores 1 + n + 32k for each k, in an order of its own: every score
// of the race is different, and node n's best is 3169 + n.
int16_t score_of(int node, int game) {
  int k = (game * 37 + node * 13) % kScoresEach;  // 37 is prime to 100: each k once
  return static_cast<int16_t>(1 + node + kNodes * k);
}

// One node's games; 0 when every score reached the table.
int play_node(int node) {
  // The open's retries pause on the real clock, as a node's do.
  static door::RealClock real_clock;
  static door::VirtualClock unused_clock;
  static door::FakeLink quiet_link{unused_clock};
  door::kit_attach(&quiet_link, &real_clock);
  int failed = 0;
  for (int game = 0; game < kScoresEach; ++game) {
    if (!EnterScore(kEvent, static_cast<int16_t>(node), score_of(node, game)).read) ++failed;
  }
  return failed == 0 ? 0 : 1;
}

class ScoreRace : public TournamentFiles {};

TEST_F(ScoreRace, ThirtyTwoNodesLoseNoScore) {
  EXPECT_TRUE(race_nodes(kNodes, play_node)) << "a node could not open the table";

  EventTable one_after_another;
  for (int node = 0; node < kNodes; ++node) {
    for (int game = 0; game < kScoresEach; ++game) {
      EventTable next;
      PlaceScore(one_after_another, static_cast<int16_t>(node), score_of(node, game), next);
      one_after_another = next;
    }
  }
  EventTable raced;
  ASSERT_TRUE(GetEventInfo(raced, kEvent));
  for (int i = 0; i < kTableEntries; ++i) {
    // The ten best nodes, each with its best score.
    EXPECT_EQ(raced.entry[i].account, kNodes - 1 - i);
    EXPECT_EQ(raced.entry[i].score, 1 + (kNodes - 1 - i) + kNodes * (kScoresEach - 1));
    EXPECT_EQ(raced.entry[i].account, one_after_another.entry[i].account);
    EXPECT_EQ(raced.entry[i].score, one_after_another.entry[i].score);
  }
}

}  // namespace
