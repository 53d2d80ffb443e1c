/*
 * Checks week generation, progress counting and star rewards against a clock set by the fixture.
 * Generated weeks are random, so those tests check ranges, or repeat the draw until each permitted
 * outcome is practically sure to appear. Progress and reward tests use a hand-built week with
 * known goals instead, which makes exact results predictable. The dates centre on one December
 * week, Monday the 21st to Sunday the 27th.
 */
#include "game/profile/challenge_object.h"

#include <gtest/gtest.h>

#include <set>

#include "game/profile/profile_test_support.h"

namespace kv {
namespace {

using Day = ChallengeObject::Day;
using testing::ProfileTest;

// Exactly three types are open at level 1, the fewest that can fill a day; higher levels unlock
// the crystal types.
const std::vector<std::string> kTypes = {"1-gem", "1-coin", "1-time", "2-crystalBlue", "3-crystalPurple",
                                         "4-crystalYellow", "2-crystalGreen"};

// The kind must be local as well, because DateTime equality compares it along with the ticks.
DateTime local(int y, int m, int d) { return {ticksOfDate({y, m, d}), DateTime::Local}; }

class ChallengeObjectTest : public ProfileTest {};

TEST_F(ChallengeObjectTest, WeekGenerationByWeekday) {
  // The week of Monday 2026-12-21 to Sunday 2026-12-27.
  for (int day = 21; day <= 27; ++day) {
    SCOPED_TRACE("generated on 2026-12-" + std::to_string(day));
    setToday(2026, 12, day, 23);
    ChallengeObject w(kTypes, 1);
    // Whichever day the week is generated on, it ends on the same Sunday.
    EXPECT_EQ(w.endDate, local(2026, 12, 27));
    EXPECT_EQ(w.stars, 0);
    int position = day - 20;  // Monday 1 ... Sunday 7
    for (int i = 0; i < 7; ++i) {
      bool gone = i + 1 < position;
      EXPECT_EQ(w.week[i].gone, gone) << i;
      EXPECT_FALSE(w.week[i].completed);
      // Generated on Thursday the 24th, indexes 0 to 2 hold the zero date and index 3 holds the
      // 24th.
      EXPECT_EQ(w.week[i].date, gone ? DateTime{} : local(2026, 12, 21 + i)) << i;
    }
  }
}

TEST_F(ChallengeObjectTest, RewardsAndGoalsScaleWithTheLevel) {
  for (int level : {1, 5}) {
    std::set<int> goals;
    // Thirty weeks give 630 goals per level, so missing one of the two possible values is
    // practically impossible.
    for (int n = 0; n < 30; ++n) {
      ChallengeObject w(kTypes, level);
      EXPECT_EQ(w.rewardExperience % level, 0);
      EXPECT_GE(w.rewardExperience, 250 * level);
      // The upper bounds are 1249 and 8 because the random ranges exclude their ends, 1250 and 9.
      EXPECT_LE(w.rewardExperience, 1249 * level);
      EXPECT_GE(w.rewardCoins, 5 * level);
      EXPECT_LE(w.rewardCoins, 8 * level);
      for (const auto& d : w.week)
        for (const auto& c : d.challenges) {
          goals.insert(c.goalValue);
          EXPECT_EQ(c.currentValue, 0);
        }
    }
    EXPECT_EQ(goals, (std::set<int>{level, 2 * level})) << "level " << level;
  }
}

TEST_F(ChallengeObjectTest, DaysDrawDistinctTypesAllowedAtTheLevel) {
  // At level 1 "9-time" is closed, leaving exactly three types. Each day must then use all of
  // them, and a repeated draw would leave the set one short.
  std::vector<std::string> three = {"1-gem", "1-coin", "9-time", "0-time"};
  for (int n = 0; n < 20; ++n) {
    Day d(three, false, local(2026, 12, 23), 1);
    std::set<std::string> types;
    for (const auto& c : d.challenges) types.insert(c.type);
    EXPECT_EQ(types, (std::set<std::string>{"1-gem", "1-coin", "0-time"}));
  }
  // At level 5 four types qualify and a day leaves one out, so a single day may lack the gated
  // type; over 40 days it is practically certain to appear.
  std::set<std::string> seenAt4, seenAt5;
  std::vector<std::string> gated = {"1-gem", "1-coin", "1-time", "5-crystalBlue"};
  for (int n = 0; n < 40; ++n) {
    for (const auto& c : Day(gated, false, {}, 4).challenges) seenAt4.insert(c.type);
    for (const auto& c : Day(gated, false, {}, 5).challenges) seenAt5.insert(c.type);
  }
  EXPECT_FALSE(seenAt4.count("5-crystalBlue"));
  EXPECT_TRUE(seenAt5.count("5-crystalBlue"));
}

TEST_F(ChallengeObjectTest, ATypeListThatCannotFillADayIsAnError) {
  EXPECT_THROW(Day({"1-gem", "1-coin", "3-time"}, false, {}, 2), std::runtime_error);
  // Too few types is reported by the exception alone; logging is reserved for malformed names.
  EXPECT_EQ(errors(), 0);
  // Three valid names remain beside "coin", yet the day is refused. The first day's exception ends
  // the week's construction, hence a single log entry.
  EXPECT_THROW(ChallengeObject({"1-gem", "coin", "1-time", "1-crystalBlue"}, 1), std::runtime_error);
  EXPECT_EQ(errors("EXCEPTION: "), 1) << "logged once, at the first day";
}

// A fixed week shaped as if generated on Wednesday the 23rd: two gone days with zero dates, then
// real ones. Each day needs two gems, one green crystal and one coin.
ChallengeObject weekOfWednesday() {
  ChallengeObject w;
  for (int i = 0; i < 7; ++i) {
    w.week[i].gone = i < 2;
    w.week[i].date = i < 2 ? DateTime{} : local(2026, 12, 21 + i);
    w.week[i].challenges = {Day::Challenge{}, Day::Challenge{}, Day::Challenge{}};
    w.week[i].challenges[0].type = "1-gem";
    w.week[i].challenges[0].goalValue = 2;
    w.week[i].challenges[1].type = "2-crystalGreen";
    w.week[i].challenges[1].goalValue = 1;
    w.week[i].challenges[2].type = "1-coin";
    w.week[i].challenges[2].goalValue = 1;
  }
  w.rewardExperience = 300;
  w.rewardCoins = 6;
  return w;
}

// Sends exactly the four events one day needs. On a day already completed they add nothing.
void complete(ChallengeObject& w) {
  for (const char* k : {"gem", "gem", "crystalGreen", "coin"}) w.increaseChallengeValue(k);
}

TEST_F(ChallengeObjectTest, ProgressCountsForTodayByKeywordUpToTheGoal) {
  ChallengeObject w = weekOfWednesday();
  setToday(2026, 12, 23);
  w.increaseChallengeValue("crystalGreen");
  w.increaseChallengeValue("crystalGreen");  // beyond the goal
  w.increaseChallengeValue("crystalBlue");   // no such challenge
  w.increaseChallengeValue("Gem");           // case matters
  EXPECT_EQ(w.week[2].challenges[1].currentValue, 1);
  EXPECT_EQ(w.week[2].challenges[0].currentValue, 0);
  w.increaseChallengeValue("gem");
  EXPECT_EQ(w.week[2].challenges[0].currentValue, 1);
  EXPECT_FALSE(w.week[2].completed);
  w.increaseChallengeValue("gem");
  w.increaseChallengeValue("coin");
  EXPECT_TRUE(w.week[2].completed);
  // Wednesday's events must leave the gem goal of the other six days untouched.
  for (int i : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(w.week[i].challenges[0].currentValue, 0) << i;

  // On a Monday the first day matches, gone or not: gone days carry a Monday date.
  setToday(2026, 12, 28);
  w.increaseChallengeValue("coin");
  EXPECT_EQ(w.week[0].challenges[2].currentValue, 1);
}

TEST_F(ChallengeObjectTest, CompletedDaysTurnIntoStarsAndRewards) {
  ChallengeObject w = weekOfWednesday();
  // Each row is the running state after that day. Completed days grow from 1 to 7, so the stars
  // change at the third, fifth and seventh: the 23rd, 25th and 27th.
  struct Row {
    int day, stars, exp, coins;
  } rows[] = {
      {21, 0, 0, 0}, {22, 0, 0, 0}, {23, 1, 300, 6}, {24, 1, 300, 6}, {25, 2, 600, 12}, {26, 2, 600, 12}, {27, 3, 1200, 24},
  };
  for (const auto& r : rows) {
    setToday(2026, 12, r.day);
    // Gone days still hold a Monday date, so their progress lands on the first day.
    complete(w);
    if (r.day == 21) {
      ASSERT_TRUE(w.week[0].completed);
    }
    // No date in this week falls on a Tuesday, so events cannot reach the second day. Its flag is
    // set by hand, and the stars must be recomputed explicitly.
    if (r.day == 22) w.week[1].completed = true, w.checkStars();
    EXPECT_EQ(w.stars, r.stars) << r.day;
    EXPECT_EQ(w.getRewardExp(), r.exp) << r.day;
    EXPECT_EQ(w.getRewardCoins(), r.coins) << r.day;
  }
  // Indexed by star count; four stars pay the same as three.
  int expected[] = {0, 300, 600, 1200, 1200};
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(w.getRewardExp(n), expected[n]);
}

TEST(ChallengeObject, GetNextWeekday) {
  DateTime wednesday = local(2026, 12, 23);
  struct Row {
    // Wednesday itself is zero days away, while Monday and Tuesday wrap into the following week.
    int weekday, day;
  } rows[] = {{3, 23}, {4, 24}, {6, 26}, {0, 27}, {1, 28}, {2, 29}};
  for (const auto& r : rows) EXPECT_EQ(ChallengeObject::GetNextWeekday(wednesday, r.weekday), local(2026, 12, r.day));
  // The start is already the wanted weekday, so neither ticks nor kind may change.
  EXPECT_EQ(ChallengeObject::GetNextWeekday(DateTime{}, 1), DateTime{}) << "0001-01-01 is a Monday";
}

}  // namespace
}  // namespace kv
