// A round is never played or scored without a life to stake: a profile at 0 lives that
// reaches the round (a stale button, a command line) is sent back to the menu, where the
// advert offer waits; a round without any profile still plays (tests, tools).
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

class RoundWithoutLife : public RoundSceneTest {};

TEST_F(RoundWithoutLife, ARoundAtZeroLivesNeverStartsAndReturnsToTheMenu) {
  PlayerData p;
  p.setLivesNumber(0);
  p.setLivesRefillTime(clock_->localTicks());
  saveProfile(p);
  boot();
  ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
  frames(5);
  ASSERT_NE(ball(), nullptr);
  EXPECT_TRUE(ball()->noLifeToStake);
  ball()->setPaused(false);  // the go button
  EXPECT_TRUE(ball()->isPaused());
  for (int i = 0; i < 300 && world_->sceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(world_->sceneName(), "MainMenu");
  PlayerData after = stored();
  EXPECT_EQ(after.getLivesNumber(), 0) << "no life was staked, none owed";
  EXPECT_EQ(after.getExperience(), 0) << "nothing was scored";
  EXPECT_EQ(after.StatItems().count("lostRounds"), 0u);
}

TEST_F(RoundWithoutLife, ARoundWithoutAProfileStillPlays) {
  enterRound();
  EXPECT_FALSE(ball()->noLifeToStake);
  tap("RoundCanvas/GoButton");
  EXPECT_FALSE(ball()->isPaused());
}

}  // namespace
}  // namespace kv::testing
