// The skills the shop sells change the ball where the round sets it up: jump force,
// speed boost force and length, shield length and its recovery.
#include "tests/round_ball_support.h"

namespace kv::testing {
namespace {

class ShopSkillsInPlay : public RoundTest {};

TEST_F(ShopSkillsInPlay, EachHandlingSkillAddsItsValueTimesItsLevelToTheBall) {
  // Per-level values as the shop sells them, each at level 2.
  PlayerData p;
  for (auto [id, value] : {std::pair{2, 30.f}, {3, 0.1f}, {4, 1.f}, {5, 1.f}, {6, 1.f}}) {
    Skill s(id, 100, "", value);
    s.setLevel(2);
    p.skills.push_back(s);
  }
  saveProfile(p);
  buildBall();
  EXPECT_FLOAT_EQ(ball->jumpForce, 360);  // 300 + 2 x 30
  EXPECT_NEAR(ball->speedBoosterForce, 1.3f, 1e-5);  // 1.1 + 2 x 0.1
  EXPECT_EQ(ball->speedUpTime, 6);  // 4 s + 2
  EXPECT_EQ(ball->shieldTime, 7);  // 5 s + 2
  EXPECT_EQ(ball->shieldRecoverTime, 8);  // 10 s - 2
}

TEST_F(ShopSkillsInPlay, SkillsNotStartedLeaveTheBallAsTheSceneSetsIt) {
  PlayerData p;
  p.skills.push_back(Skill(2, 100, "", 30.f));  // seen in the shop, level 0
  saveProfile(p);
  buildBall();
  EXPECT_FLOAT_EQ(ball->jumpForce, 300);
  EXPECT_NEAR(ball->speedBoosterForce, 1.1f, 1e-5);
  EXPECT_EQ(ball->shieldRecoverTime, 10);
}

}  // namespace
}  // namespace kv::testing
