/*
 * Checks the round arithmetic without a scene, feeding hand-computed counts through scoreRound and
 * comparing penalty, bonus, score and stars. The remaining tests pin rounding, star limits and the
 * text helpers at their edge values.
 */
#include "game/results/round_score.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Level 1: full score 1100, time value 165, fall value 110.
constexpr int kMax = 1100, kFall = 110, kTime = 165;

struct Case {
  const char* what;
  // Filled by position: items got, coins got, items in total, time left, total time, falls, way to
  // end.
  RoundCounts round;
  int penalty, bonus, score, stars;
};

TEST(RoundScore, ScoresAndStarsFollowTheRules) {
  const Case cases[] = {
      {"all gems, 30 s of 120 left", {10, 0, 10, 30, 120, 0, "success"}, 0, 41, 1141, 3},
      {"half the gems and two falls", {5, 0, 10, 30, 120, 2, "time out"}, 220, 41, 371, 0},
      {"seven falls cost as four", {10, 0, 10, 30, 120, 7, "success"}, 440, 41, 701, 1},
      {"negative clamps to zero", {1, 0, 10, 0, 120, 5, "deads"}, 440, 0, 0, 0},
      {"no gems in the course (82.5 rounds to 82)", {0, 0, 0, 60, 120, 0, "success"}, 0, 82, 0, 0},
      {"under a second left counts as none", {10, 0, 10, 0.9f, 120, 0, "success"}, 0, 0, 1100, 3},
  };
  // Second row traced: gems 1100 * 5 / 10 = 550, bonus 30 * 165 / 120 = 41.25, rounded to 41,
  // penalty 2 * 110 = 220, so 371, which is under 550 and earns no star.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoundScore s = scoreRound(c.round, kMax, kFall, kTime);
    EXPECT_EQ(s.fallsPenalty, c.penalty);
    EXPECT_EQ(s.timeBonus, c.bonus);
    EXPECT_EQ(s.score, c.score);
    EXPECT_EQ(s.stars, c.stars);
  }
  EXPECT_EQ(scoreRound({10, 0, 10, 0.9f, 120, 0, ""}, kMax, kFall, kTime).timeLeft, 0.f);
}

TEST(RoundScore, TimeBonusRoundsHalvesToEven) {
  // timeLeft * 100 / 100 gives the bonus exactly.
  EXPECT_EQ(scoreRound({0, 0, 1, 2.5f, 100, 0, ""}, kMax, kFall, 100).timeBonus, 2);
  // Both halves are needed: rounding halves up would give 3 for 2.5, and rounding them down would
  // give 3 for 3.5.
  EXPECT_EQ(scoreRound({0, 0, 1, 3.5f, 100, 0, ""}, kMax, kFall, 100).timeBonus, 4);
}

TEST(RoundScore, StarThresholdsAreInclusive) {
  EXPECT_EQ(starsFor(549, 1100), 0);
  EXPECT_EQ(starsFor(550, 1100), 1);
  EXPECT_EQ(starsFor(824, 1100), 1);
  EXPECT_EQ(starsFor(825, 1100), 2);
  EXPECT_EQ(starsFor(1099, 1100), 2);
  EXPECT_EQ(starsFor(1100, 1100), 3);
}

TEST(RoundScore, TheSumsTermsCarryTheirSigns) {
  RoundScore s = scoreRound({5, 0, 10, 30, 120, 2, "time out"}, kMax, kFall, kTime);
  EXPECT_EQ(s.gemsScore, 550);
  // Holds because 550 + 41 - 220 = 371 is positive; a negative sum would be clamped to 0 and no
  // longer match its terms.
  EXPECT_EQ(s.gemsScore + s.timeBonus - s.fallsPenalty, s.score);
  EXPECT_EQ(signedTerm(41), "+41");
  EXPECT_EQ(signedTerm(-220), "\u2212" "220");
  EXPECT_EQ(signedTerm(0), "0");
  // The magnitude of INT32_MIN does not fit in an int, so this passes only while signedTerm widens
  // before negating.
  EXPECT_EQ(signedTerm(INT32_MIN), "\u2212" "2147483648");
}

TEST(RoundScore, CoinTextShowsTheMultiplierFromTwo) {
  EXPECT_EQ(coinsText(12, 1), "12");
  EXPECT_EQ(coinsText(12, 2), "12(x2)");
  EXPECT_EQ(coinsText(0, 3), "0(x3)");
}

}  // namespace
}  // namespace kv
