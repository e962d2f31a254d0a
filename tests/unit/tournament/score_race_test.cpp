// Thirty-two nodes ending games into the score tables at the same moment, each a process of its own as
// on a BBS: no update may be lost, and every update is checked (see score_race.h).
#include <cstdio>

#include "busy_machine.h"
#include "door/kit.h"
#include "score_race.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

constexpr int kNodes = 32;
constexpr int kPairs = 100;  // each node's new bests, each followed by a score it must keep out

class ScoreRace : public TournamentFiles {
 protected:
  void SetUp() override {
    TournamentFiles::SetUp();
    board = score_race::new_board();
    ASSERT_NE(board, nullptr);
  }
  void TearDown() override {
    if (board) score_race::free_board(board);
    TournamentFiles::TearDown();
  }
  score_race::Board* board = nullptr;
};

TEST_F(ScoreRace, ThirtyTwoNodesLoseNoScore) {
  BusyMachine busy;
  score_race::Board& shared = *board;
  EXPECT_TRUE(race_nodes(kNodes, [&shared](int node) {
    // The waits for the table pass on the real clock, as a node's do.
    static door::RealClock real_clock;
    static door::VirtualClock unused_clock;
    static door::FakeLink quiet_link{unused_clock};
    door::kit_attach(&quiet_link, &real_clock);
    score_race::run_writer(shared, node, kNodes, kPairs);
    return 0;
  }));
  EXPECT_EQ(board->refused, 0) << "an update's open was refused";
  EXPECT_EQ(board->lost, 0) << "an update was lost: the next look at its table did not find it";
  EXPECT_EQ(score_race::missing_at_the_end(*board, kNodes), 0) << "the tables lack a node's last best";
  std::printf("longest single update, its wait included: %.1f ms\n", static_cast<double>(board->longest_us) / 1000);
}

}  // namespace
