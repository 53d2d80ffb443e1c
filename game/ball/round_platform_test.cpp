// What the round's platform calls remember for objects without a widget or animator of
// their own: per world, only while the object lives.
#include "game/ball/round_platform.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace kv::round {
namespace {

TEST(RoundPlatformMirrors, StayTheSizeOfTheSceneOverManyShortLivedObjects) {
  World w;
  GameObject* keeper = w.createObject("Keeper");
  setText(keeper, "kept");
  setInteractable(keeper, false);
  for (int i = 0; i < 20000; ++i) {
    GameObject* o = w.createObject("Gem" + std::to_string(i));
    setText(o, "gem");
    setBool(o, "fadeOut", true);
    w.destroy(o);
    if (i % 50 == 0) w.frame(1.0 / 60);
  }
  w.frame(1.0 / 60);
  EXPECT_LT(mirroredObjects(w), 1000u);
  EXPECT_EQ(text(keeper), "kept") << "a live object keeps what was set on it";
  EXPECT_FALSE(interactable(keeper));
}

TEST(RoundPlatformMirrors, ANewWorldStartsFromNothing) {
  // Object ids start again in every world: nothing set in one may show in the next.
  uint64_t id = 0;
  {
    World first;
    GameObject* o = first.createObject("Button");
    id = o->id();
    setInteractable(o, false);
    setText(o, "old");
    setBool(o, "shield", true);
  }
  World second;
  GameObject* o = second.createObject("Button");
  ASSERT_EQ(o->id(), id);
  EXPECT_TRUE(interactable(o));
  EXPECT_EQ(text(o), "");
  EXPECT_FALSE(getBool(o, "shield"));
}

TEST(RoundPlatformAnimator, OnlyAnObjectWithItsOwnAnimatorHasOne) {
  World w;
  EXPECT_FALSE(hasAnimator(nullptr));
  EXPECT_FALSE(hasAnimator(w.createObject("Plain")));
}

}  // namespace
}  // namespace kv::round
