// The human model's hands: a stick direction becomes one of eight arrow-key chords, with a
// margin so a key that is down does not chatter at the edge of pressing.
#include "app/autoplay/driver.h"

#include <gtest/gtest.h>

namespace kv::app::autoplay {
namespace {

TEST(HumanHands, StickDirectionsBecomeTheNearestOfEightKeyChords) {
  struct Case {
    Vec2 stick;
    int direction;
    std::vector<std::string> keys;
  } cases[] = {
      {{0, 1}, 0, {"up"}},
      {{0.7f, 0.7f}, 1, {"up", "right"}},
      {{1, 0.2f}, 2, {"right"}},
      {{0.6f, -0.6f}, 3, {"down", "right"}},
      {{0.1f, -1}, 4, {"down"}},
      {{-0.6f, -0.6f}, 5, {"down", "left"}},
      {{-1, 0}, 6, {"left"}},
      {{-0.5f, 0.6f}, 7, {"up", "left"}},
  };
  for (const Case& c : cases) {
    int d = digitalDirection(c.stick, -1);
    EXPECT_EQ(d, c.direction) << c.stick.x << "," << c.stick.y;
    EXPECT_EQ(arrowKeys(d), c.keys) << c.direction;
  }
  EXPECT_TRUE(arrowKeys(-1).empty());
}

TEST(HumanHands, SmallAsksPressNothingAndAHeldKeyStaysDownAboveTheHoldMargin) {
  EXPECT_EQ(digitalDirection({0, 0.3f}, -1), -1) << "below the press threshold";
  EXPECT_EQ(digitalDirection({0, 0.3f}, 0), 0) << "held: kept down above the hold margin";
  EXPECT_EQ(digitalDirection({0, 0.1f}, 0), -1) << "let go below it";
  EXPECT_EQ(digitalDirection({0, 0}, 3), -1);
}

}  // namespace
}  // namespace kv::app::autoplay
