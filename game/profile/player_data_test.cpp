/*
 * Exercises PlayerData through its public fields and methods: each test builds a profile, drives
 * it through calls and compares fields, whole objects or counts of log lines. The ProfileTest
 * fixture supplies the clock and the captured log. warnings() and errors() count over all lines
 * logged since the test began, so an expected count depends on the calls made before it.
 */
#include "game/profile/player_data.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/profile/profile_test_support.h"

namespace kv {
namespace {

using testing::ProfileTest;

// Enough types to fill a week; the two-entry list in the last test is refused.
const std::vector<std::string> kTypes = {"1-gem", "1-coin", "1-time", "2-crystalBlue"};

class PlayerDataTest : public ProfileTest {};

TEST_F(PlayerDataTest, NewProfiles) {
  PlayerData d;
  EXPECT_EQ(d, PlayerData(0, 1, 2, PlayerData::kRefillReferenceTicks, 1, 10, 10, 10));
  EXPECT_EQ(PlayerData::kRefillReferenceTicks, ticksFrom({2017, 3, 12, 21, 0, 0}));
  PlayerData p(500, 3, 5, 0, 2, 1, 2, 3);
  EXPECT_EQ(p.getExperience(), 500);
  EXPECT_EQ(p.getLevel(), 3);
  EXPECT_EQ(p.getLivesNumber(), 5);
  EXPECT_EQ(p.getLivesRefillTime(), 0);
  EXPECT_EQ(p.getDifficulty(), 2);
  // Packs the boosters into one number, 1 * 100 + 2 * 10 + 3 = 123, so two swapped constructor
  // arguments show up as another value.
  EXPECT_EQ(p.getBoosterJump() * 100 + p.getBoosterSpeed() * 10 + p.getBoosterShield(), 123);
  for (const PlayerData* x : {&d, &p}) {
    ASSERT_EQ(x->shopElements.size(), 1u);
    EXPECT_EQ(x->shopElements[0], ShopElementData("1", "marble", true));
    EXPECT_TRUE(x->skills.empty() && x->rewards.empty() && x->statItems.empty() && x->social.empty());
    EXPECT_FALSE(x->weekChallenge);
    EXPECT_EQ(x->cloudLastSavedDate, 0);
    EXPECT_EQ(x->stars + x->coins + x->roundsWithoutGift + x->roundsWining + x->roundsLosing, 0);
    EXPECT_EQ(x->playerName + x->lastMail + x->mail + x->password, "");
  }
}

TEST_F(PlayerDataTest, SkillValuesAndUpgrades) {
  PlayerData p;
  EXPECT_EQ(p.getSkillValue(7), 0.f);
  EXPECT_EQ(warnings("skill 7"), 1);
  EXPECT_FALSE(p.upSkill(7));
  EXPECT_EQ(p, PlayerData{}) << "a failed upgrade changes nothing";
  // The step is 0.5 per level: a new skill at level 0 is worth 0, and two upgrades bring it to
  // 1.0.
  p.skills.emplace_back(7, 200, "coins", 0.5f);
  EXPECT_EQ(p.getSkillValue(7), 0.f);
  EXPECT_TRUE(p.upSkill(7));
  EXPECT_TRUE(p.upSkill(7));
  EXPECT_FLOAT_EQ(p.getSkillValue(7), 1.f);
  ASSERT_NE(p.getSkill(7), nullptr);
  EXPECT_EQ(p.getSkill(7)->Level(), 2);
  EXPECT_EQ(p.getSkill(8), nullptr);
}

TEST_F(PlayerDataTest, RewardCountersAreCreatedOnceAndWarnWhenMissing) {
  PlayerData p;
  p.addRewardScore(3);
  EXPECT_EQ(warnings("reward counter 3"), 1);
  ASSERT_EQ(p.rewards.size(), 1u);
  EXPECT_EQ(p.rewards[0].id, 3);
  EXPECT_EQ(p.rewards[0].score, 1);
  p.addRewardScore(3);
  p.resetRewardScore(3);
  EXPECT_EQ(p.rewards.size(), 1u);
  EXPECT_EQ(p.rewards[0].score, 0);
  // The shorter text matches the warning of any counter, so 1 means that neither the second add
  // nor the reset warned again.
  EXPECT_EQ(warnings("reward counter"), 1);
  // Resetting an absent counter creates it too, with score 0 and a warning of its own.
  p.resetRewardScore(100);
  ASSERT_EQ(p.rewards.size(), 2u);
  EXPECT_EQ(p.rewards[1].id, 100);
  EXPECT_EQ(p.rewards[1].score, 0);
  EXPECT_EQ(warnings("reward counter 100"), 1);
}

TEST_F(PlayerDataTest, StatisticsCountBothWaysFromAbsent) {
  PlayerData p;
  // An absent statistic counts from 0, so the first decrease stores -1.
  p.decreaseStatItem("lostRounds");
  EXPECT_EQ(p.statItems.at("lostRounds"), -1);
  p.increaseStatItem("lostRounds");
  EXPECT_EQ(p.statItems.at("lostRounds"), 0);
  p.increaseStatItem("I_gem");
  p.increaseStatItem("I_gem");
  EXPECT_EQ(p.statItems.at("I_gem"), 2);
}

TEST_F(PlayerDataTest, CountersStopAtTheEndsOfTheirRange) {
  const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
  PlayerData p;
  p.statItems["I_coin"] = top;
  p.statItems["lostRounds"] = bottom;
  p.rewards.emplace_back(2).score = top;
  p.skills.push_back(Skill(7, 100, "coins", 1.0f));
  p.skills.back().level = top;
  p.increaseStatItem("I_coin");
  p.decreaseStatItem("lostRounds");
  p.addRewardScore(2);
  // At the top level the upgrade still reports success, though the level stays where it is.
  EXPECT_TRUE(p.upSkill(7));
  EXPECT_EQ(p.statItems.at("I_coin"), top);
  EXPECT_EQ(p.statItems.at("lostRounds"), bottom);
  EXPECT_EQ(p.rewards[0].score, top);
  EXPECT_EQ(p.skills[0].level, top);
}

TEST_F(PlayerDataTest, ShopElementsAreUniqueByIdAndGroup) {
  PlayerData p;
  // The default profile already holds this pair, so the size stays 1.
  p.addShopElement("1", "marble");
  EXPECT_EQ(p.shopElements.size(), 1u);
  p.addShopElement("1", "marbleGlow");
  // Group ids differ by case, so this is a third element.
  p.addShopElement("1", "Marble");
  ASSERT_EQ(p.shopElements.size(), 3u);
  EXPECT_EQ(p.shopElements[1], ShopElementData("1", "marbleGlow", false));
}

TEST_F(PlayerDataTest, TheWeekIsReplacedOnlyAfterItsEndDate) {
  PlayerData p;
  setToday(2026, 12, 23);
  ASSERT_TRUE(p.resetChallengeWeek(kTypes));
  ASSERT_TRUE(p.weekChallenge);
  // A copy, since the calls below may replace the week in place.
  ChallengeObject first = *p.weekChallenge;
  setToday(2026, 12, 27, 23);  // the last day: same week
  p.resetChallengeWeek(kTypes);
  EXPECT_EQ(*p.weekChallenge, first);
  setToday(2026, 12, 28, 0);
  p.resetChallengeWeek(kTypes);
  // Monday 28 December opens a week that ends on Sunday 3 January, across the year's end.
  EXPECT_EQ(p.weekChallenge->endDate, (DateTime{ticksOfDate({2027, 1, 3}), DateTime::Local}));

  // A list that cannot fill a week leaves the old one in place.
  ChallengeObject kept = *p.weekChallenge;
  // One day past the end date, so a new week is due and only the short list prevents it.
  setToday(2027, 1, 4);
  EXPECT_FALSE(p.resetChallengeWeek({"1-gem", "1-coin"}));
  EXPECT_EQ(*p.weekChallenge, kept);
  EXPECT_EQ(errors("resetChallengeWeek"), 1);
}

}  // namespace
}  // namespace kv
