#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/register.h"

namespace kv {
namespace {

TEST(Input, TouchPhasesDeltasAxesBackKeyAndTilt) {
  World world;
  installInput(world, false);
  Input& in = input(world);
  auto& s = in.scripted();
  auto frame = [&] { world.frame(0.1); };
  s.touchDown(0, {100, 50});
  frame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
  frame();
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
  s.touchMove(0, {130, 40});
  frame();
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(30, -10));
  s.touchUp(0);
  frame();
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
  frame();
  EXPECT_EQ(in.touchCount(), 0);

  s.setKey("d", true);
  frame();
  EXPECT_EQ(in.getAxisRaw("Horizontal"), 1);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.3f, 1e-4) << "smoothed at 3 per second";
  EXPECT_TRUE(in.getKeyDown("d"));
  frame();
  EXPECT_FALSE(in.getKeyDown("d"));
  EXPECT_TRUE(in.getKey("d"));
  s.setKey("d", false);
  s.tapKey("escape");
  frame();
  EXPECT_TRUE(in.getKeyUp("d"));
  EXPECT_TRUE(in.backPressed());
  frame();
  EXPECT_FALSE(in.backPressed());
  s.tapKey("gamepad b");
  frame();
  EXPECT_TRUE(in.backPressed());
  EXPECT_EQ(in.getAxis("Nope"), 0);

  // Tilt from the stick, and a scripted accelerometer overriding it.
  s.setStick({1, 0});
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_NEAR(in.acceleration().x, 0.7f, 0.01f);
  EXPECT_NEAR(glm::length(in.acceleration()), 1, 1e-3);
  s.setAcceleration({0.1f, -0.2f, -0.97f});
  frame();
  EXPECT_EQ(in.acceleration(), Vec3(0.1f, -0.2f, -0.97f));
}

// A key pressed and released between two frames (a quick tap on a loaded machine, or a
// script's key press) still reports its key-down once, then its release.
TEST(Input, KeyDownAndUpInOnePollIsStillATap) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    World world;
    installInput(world, true);
    Input& in = input(world);
    world.frame(0.016);
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = SDLK_RETURN;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    world.frame(0.016);
    EXPECT_TRUE(in.getKeyDown("return"));
    EXPECT_TRUE(in.getKey("return"));
    world.frame(0.016);
    EXPECT_FALSE(in.getKey("return"));
    EXPECT_TRUE(in.getKeyUp("return"));
    world.frame(0.016);
    EXPECT_FALSE(in.getKeyDown("return"));
    EXPECT_FALSE(in.getKeyUp("return"));
  }
  SDL_Quit();
}

}  // namespace
}  // namespace kv
