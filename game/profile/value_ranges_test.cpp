// The ranges stored values are read in, and counters that saturate.
#include "game/profile/value_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv::stored {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

TEST(StoredValues, CountersSaturateAtTheirTypesLimits) {
  EXPECT_EQ(add(kMax, 1), kMax);
  EXPECT_EQ(add(kMax - 1, 1), kMax);
  EXPECT_EQ(add(kMin, -1), kMin);
  // The second operand is itself beyond Int32, so it must stay 64 bits wide until the sum is
  // clamped.
  EXPECT_EQ(add(5, int64_t{kMax} * 100), kMax);
  EXPECT_EQ(add(5, -3), 2);
  EXPECT_EQ(add64(kMax64, 9), kMax64);
  EXPECT_EQ(add64(kMin64, -9), kMin64);
  // Operands of opposite sign cannot overflow, so even the two extremes give their exact sum.
  EXPECT_EQ(add64(kMax64, kMin64), -1);
}

TEST(StoredValues, DifficultyAndLevelAreHeldToTheirRules) {
  // Each row holds a stored number and what both helpers make of it. 5 is too high for a
  // difficulty but a valid level, and 16388 is 4 with one higher bit set.
  struct Row {
    int stored, difficulty, level;
  } rows[] = {{kMin, 1, 1}, {-5, 1, 1}, {0, 1, 1}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, {5, 4, 5}, {16388, 4, kMaxLevel},
              {kMax, 4, kMaxLevel}};
  for (const auto& r : rows) {
    EXPECT_EQ(difficulty(r.stored), r.difficulty) << r.stored;
    EXPECT_EQ(level(r.stored), r.level) << r.stored;
  }
}

// Infinity reads as the skill's top, while NaN, negative infinity and negative numbers read as 0.
TEST(StoredValues, SkillsAreFiniteBonusesWithATop) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(skill(7, 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(skill(7, 3e38f), 99);
  EXPECT_FLOAT_EQ(skill(8, inf), 60);
  EXPECT_FLOAT_EQ(skill(8, -inf), 0);
  EXPECT_FLOAT_EQ(skill(3, std::nanf("")), 0);
  EXPECT_FLOAT_EQ(skill(5, -2), 0);
  // Id 9 has no case of its own, so the loop covers the default bound too.
  for (int id = 1; id <= 9; ++id) EXPECT_TRUE(std::isfinite(skill(id, 3e38f))) << id;
}

}  // namespace
}  // namespace kv::stored
