// Hostile stored profiles played through the real round: values a flipped bit or another
// program can leave in the save file must never break the round set-up, the clock, the
// scoring or the counters saved afterwards.
#include <cmath>
#include <functional>
#include <limits>

#include "game/profile/value_ranges.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct Hostile {
  const char* name;
  std::function<void(PlayerData&)> apply;
};

PlayerData hostile(const Hostile& h) {
  PlayerData p;
  p.livesNumber = 3;
  h.apply(p);
  return p;
}

Skill skillAt(int id, float value, int level = 1) {
  Skill s(id, 100, "skill", value);
  s.level = level;
  return s;
}

const Hostile kCases[] = {
    {"difficulty 16388", [](PlayerData& p) { p.difficulty = 16388; }},
    {"difficulty 0", [](PlayerData& p) { p.difficulty = 0; }},
    {"difficulty below zero, rounds lost at the limit",
     [](PlayerData& p) {
       p.difficulty = kMin;
       p.roundsLosing = kMax;
     }},
    {"level -5", [](PlayerData& p) { p.level = -5; }},
    {"level 0 with experience", [](PlayerData& p) {
       p.level = 0;
       p.experience = 5;
     }},
    {"level at the limit", [](PlayerData& p) { p.level = kMax; }},
    {"every skill at 3e38",
     [](PlayerData& p) {
       for (int id = 1; id <= 8; ++id) p.skills.push_back(skillAt(id, 3e38f));
     }},
    {"skills infinite, NaN and negative",
     [](PlayerData& p) {
       p.skills.push_back(skillAt(8, std::numeric_limits<float>::infinity()));
       p.skills.push_back(skillAt(7, std::numeric_limits<float>::quiet_NaN()));
       p.skills.push_back(skillAt(5, -3e38f));
       p.skills.push_back(skillAt(4, 2.0f, kMax));
     }},
    {"counters at the limit",
     [](PlayerData& p) {
       p.coins = p.stars = p.roundsWining = p.roundsWithoutGift = kMax;
       p.livesNumber = p.boosterJump = p.boosterSpeed = p.boosterShield = kMax;
       p.experience = std::numeric_limits<int64_t>::max();
       p.skills.push_back(skillAt(7, 99));
     }},
    {"counters at the bottom",
     [](PlayerData& p) {
       p.coins = p.stars = p.roundsWining = p.roundsLosing = p.roundsWithoutGift = kMin;
       p.experience = std::numeric_limits<int64_t>::min();
     }},
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class RoundStoredValues : public RoundSceneTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(RoundStoredValues, RoundSetsUpPlaysAndSavesSaneCounters) {
  PlayerData before = hostile(GetParam());
  saveProfile(before);
  enterRound();  // the course is grown once and the ball handed a clock

  PlayerController* b = ball();
  float budget = b->getTotalTime();
  EXPECT_TRUE(std::isfinite(budget) && budget > 0 && budget < 3600) << budget;
  // What the ball built from its skills stays playable.
  EXPECT_LE(b->jumpForce, 300 + 1000);
  EXPECT_LE(b->speedBoosterForce, 1.1f + 10);
  EXPECT_LE(b->speedUpTime, 4 + 60);
  EXPECT_LE(b->shieldTime, 5 + 60);

  tap("RoundCanvas/GoButton");
  seconds(1);
  ASSERT_FALSE(b->isGameOver()) << "the round ended by itself: " << b->getWayToEnd();
  EXPECT_LT(b->getTimeLeft(), budget) << "the clock runs";
  // A time pickup adds a bounded number of seconds, so the clock still runs out.
  GameObject* time = world_->createObject("TimePickup");
  time->tag = "Time";
  float left = b->getTimeLeft();
  Collision c;
  c.gameObject = time;
  b->onTriggerEnter(c);
  EXPECT_LE(b->getTimeLeft(), left + b->xtraTime + 60);
  EXPECT_GT(b->getTimeLeft(), left);

  b->setGottenItems(b->getItemsToTake());
  b->setCountText();
  // The count-up's pace is not under test (at the top level it takes minutes).
  result()->expSpeed = 5000;
  for (int i = 0; i < 60 * 60 && !result()->buttonsEnabled(); ++i) frames(1);
  ASSERT_TRUE(result()->buttonsEnabled()) << "the result screen never finished counting";
  EXPECT_EQ(result()->round().wayToEnd, "success");

  PlayerData after = stored();
  EXPECT_GE(after.difficulty, 1);
  EXPECT_LE(after.difficulty, 4);
  EXPECT_GE(after.level, 1);
  EXPECT_LE(after.level, stored::kMaxLevel);
  // Counters move by a round's worth, never round the integer range.
  auto near = [](int64_t a, int64_t b, int64_t by) { return std::llabs(a - b) <= by; };
  EXPECT_TRUE(near(after.coins, before.coins, 100000)) << after.coins;
  EXPECT_TRUE(near(after.stars, before.stars, 3)) << after.stars;
  EXPECT_TRUE(near(after.livesNumber, before.livesNumber, 1)) << after.livesNumber;
  // (both may also start again from 0 on the way)
  EXPECT_TRUE(near(after.roundsWithoutGift, before.roundsWithoutGift, 1) || after.roundsWithoutGift <= 1);
  EXPECT_TRUE(near(after.roundsWining, before.roundsWining, 1) || after.roundsWining <= 1) << after.roundsWining;
  EXPECT_GE(after.boosterJump, 0);
  if (before.experience > 0) EXPECT_GT(after.experience, 0) << "experience wrapped";
  if (before.coins == kMax) EXPECT_EQ(after.coins, kMax);
  if (before.stars == kMax) EXPECT_EQ(after.stars, kMax);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RoundStoredValues, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Hostile>& i) {
                           std::string n;
                           for (const char* c = i.param.name; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                           return n;
                         });

}  // namespace
}  // namespace kv::testing
