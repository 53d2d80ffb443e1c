/*
 * Checks the level curve, the adding of experience and the per-level round values through a real
 * save file. A typical test stores a profile, calls the manager, then loads the profile again, so
 * it sees what was persisted and not just the working values. Recorded analytics events show how
 * many level-ups were reported.
 */
#include "game/profile/experience_manager.h"

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "game/profile/profile_test_support.h"
#include "game/profile/value_ranges.h"

namespace kv {
namespace {

using testing::ProfileTest;

class ExperienceManagerTest : public ProfileTest {
 protected:
  // Returns void because a fatal gtest assertion needs that. It replaces the whole saved profile,
  // so each call starts a new case.
  void saved(int level, int64_t experience) {
    PlayerData p;
    p.level = level;
    p.experience = experience;
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  }
  // Throws when no profile can be loaded, which fails the test.
  PlayerData load() { return SaveLoadManager::LoadPrefs().value(); }
  int levelUps() const {
    int n = 0;
    for (const auto& e : analytics_->events) n += e.name == analytics_names::kLevelUp;
    return n;
  }
};

TEST_F(ExperienceManagerTest, LevelCurve) {
  // Level 0 is read as level 1, so both share the span of 10000.
  struct Row {
    int level;
    int64_t span;
  } rows[] = {{1, 10000},  {2, 16800},   {3, 24350},   {4, 32537},   {5, 41294},
              {10, 92415}, {20, 225655}, {30, 395585}, {40, 599946}, {0, 10000}};
  for (const auto& r : rows) {
    saved(r.level, 0);
    EXPECT_EQ(ExperienceManager::getCurrentMaxExp(), r.span) << "level " << r.level;
    EXPECT_EQ(ExperienceManager::currentMaxExp, r.span);
  }
  EXPECT_EQ(ExperienceManager::maxExpForLevel(2147483647), INT64_MAX) << "saturates instead of overflowing";
}

TEST_F(ExperienceManagerTest, AddingExperienceLevelsUpPastTheSpanOnly) {
  saved(1, 9000);
  // 9000 + 1000 just fills the span, which is not yet a level-up; one point more is.
  EXPECT_TRUE(ExperienceManager::addExperience(1000));
  EXPECT_EQ(load().level, 1);
  EXPECT_EQ(load().experience, 10000);
  EXPECT_EQ(levelUps(), 0);

  saved(1, 9000);
  EXPECT_FALSE(ExperienceManager::addExperience(1001));
  EXPECT_EQ(load().level, 2);
  EXPECT_EQ(load().experience, 1);
  ASSERT_EQ(analytics_->events.size(), 1u);
  EXPECT_EQ(analytics_->events[0],
            (AnalyticsEvent{analytics_names::kLevelUp, {AnalyticsParam::ofInt32(analytics_names::kParamLevel, 2)}}));
}

TEST_F(ExperienceManagerTest, AtMostOneLevelPerCall) {
  saved(1, 0);
  // 30000 less the first span of 10000 leaves 20000 at level 2, although that already exceeds the
  // next span of 16800.
  EXPECT_FALSE(ExperienceManager::addExperience(30000));
  EXPECT_EQ(load().level, 2);
  EXPECT_EQ(load().experience, 20000);
  // Adding nothing still settles the surplus: 20000 - 16800 = 3200 at level 3.
  EXPECT_FALSE(ExperienceManager::addExperience(0));
  EXPECT_EQ(load().level, 3);
  EXPECT_EQ(load().experience, 3200);
  EXPECT_EQ(levelUps(), 2);
}

TEST_F(ExperienceManagerTest, OtherChangesToTheSavedProfileSurvive) {
  PlayerData p;
  p.coins = 77;
  p.statItems["I_gem"] = 4;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  // The manager rewrites the full profile, so coins and statistics must come through its load and
  // save unchanged.
  ExperienceManager::addExperience(5);
  PlayerData after = load();
  EXPECT_EQ(after.coins, 77);
  EXPECT_EQ(after.statItems, p.statItems);
  EXPECT_EQ(after.experience, 5);
}

TEST_F(ExperienceManagerTest, RoundValuesScaleWithTheSavedLevel) {
  struct Row {
    int level, gem, fall, time;
  } rows[] = {{1, 1100, 110, 165}, {10, 2000, 200, 300}};
  for (const auto& r : rows) {
    saved(r.level, 0);
    EXPECT_EQ(ExperienceManager::getMaxGemXP(), r.gem);
    EXPECT_EQ(ExperienceManager::getFallXP(), r.fall);
    EXPECT_EQ(ExperienceManager::getTimeXP(), r.time);
  }
}

TEST_F(ExperienceManagerTest, StoredLevelsOutOfRangeAreReadAsTheNearestOneAndSavedSo) {
  struct Row {
    int stored, used;
  } rows[] = {{-5, 1}, {0, 1}, {stored::kMaxLevel + 1, stored::kMaxLevel}, {2147483647, stored::kMaxLevel}};
  for (const auto& r : rows) {
    saved(r.stored, 0);
    // Restates the formula with the clamped level: a stored -5 counts as 1 and yields 1100.
    EXPECT_EQ(ExperienceManager::getMaxGemXP(), 1000 + 100 * r.used) << r.stored;
    EXPECT_EQ(ExperienceManager::getCurrentMaxExp(), ExperienceManager::maxExpForLevel(r.used)) << r.stored;
    // Ten points stay below the span, so no level is gained and the save writes back the corrected
    // level.
    EXPECT_TRUE(ExperienceManager::addExperience(10)) << r.stored;
    EXPECT_EQ(load().level, r.used) << r.stored;
  }
}

TEST_F(ExperienceManagerTest, TheTopLevelFillsUpAndStays) {
  saved(stored::kMaxLevel, 0);
  int64_t span = ExperienceManager::getCurrentMaxExp();
  // The five points over the span are dropped, not carried, and the result is true because no
  // level was gained.
  EXPECT_TRUE(ExperienceManager::addExperience(span + 5));
  EXPECT_EQ(load().level, stored::kMaxLevel);
  EXPECT_EQ(load().experience, span);
  // With the span already stored this sum overflows 64 bits; it must saturate and then be cut to
  // the span.
  EXPECT_TRUE(ExperienceManager::addExperience(INT64_MAX));
  EXPECT_EQ(load().experience, span);
  EXPECT_EQ(levelUps(), 0);
}

TEST_F(ExperienceManagerTest, WithoutASavedProfileNothingIsCreated) {
  // The fallback of level 1 with no experience takes 50 points without levelling up, so the result
  // is true though nothing is stored.
  EXPECT_TRUE(ExperienceManager::addExperience(50));
  EXPECT_EQ(ExperienceManager::getMaxGemXP(), 1100);
  EXPECT_FALSE(files::exists(savePath()));
  EXPECT_GE(warnings("no saved profile"), 1);
}

}  // namespace
}  // namespace kv
