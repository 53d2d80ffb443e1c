/*
 * Checks the arithmetic of skill prices and values, and that freshly built records hold empty or
 * zero fields. The tests share no state, and the prices run through one table of rows.
 */
#include <gtest/gtest.h>

#include "game/profile/reward_object.h"
#include "game/profile/shop_element_data.h"
#include "game/profile/skill.h"

namespace kv {
namespace {

TEST(Skill, PriceOfTheNextLevelFollowsTheBasePrice) {
  // Levels 1 and 2 add price / 2 each; from level 3 the larger step counts for all levels: 100 + 3
  // * 66 = 298, not 200 + 66.
  struct Row {
    int price, level, expected;
  } rows[] = {
      {100, 0, 100}, {100, 1, 150}, {100, 2, 200}, {100, 3, 298}, {100, 4, 364}, {100, 5, 430},
      {101, 0, 101}, {101, 1, 151}, {101, 2, 201}, {101, 3, 302},  // 101 / 2 = 50; trunc(101 / 1.5) = 67
      {100, -1, 100},
  };
  for (const auto& r : rows) {
    Skill s(7, r.price, "coins", 1.f);
    s.setLevel(r.level);
    EXPECT_EQ(s.calculatePrice(), r.expected) << "price " << r.price << " level " << r.level;
  }
}

TEST(Skill, ValueIsThePerLevelValueTimesTheLevel) {
  Skill s(2, 100, "jump", 0.5f);
  EXPECT_EQ(s.Value(), 0.f);
  s.setLevel(3);
  EXPECT_FLOAT_EQ(s.Value(), 1.5f);
  s.setValue(2.f);
  EXPECT_FLOAT_EQ(s.Value(), 6.f);
  EXPECT_EQ(Skill(), Skill(0, 0, "", 0.f));
}

TEST(Records, NewRecordsStartEmpty) {
  RewardObject r(100);
  EXPECT_EQ(r.Id(), 100);
  EXPECT_EQ(r.Score(), 0);
  EXPECT_EQ(r.Active(), 0);
  ShopElementData e;
  EXPECT_EQ(e.Id(), "");
  EXPECT_EQ(e.GroupId(), "");
  EXPECT_FALSE(e.Selected());
}

}  // namespace
}  // namespace kv
