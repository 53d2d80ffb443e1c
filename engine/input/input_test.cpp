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

// Events from the system: typed text arrives for one frame, with a quick key tap in the
// same poll, and a held key is down once.
TEST(Input, TypedTextAndHeldKeysFromTheSystem) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  World world;
  installInput(world, true);
  Input& in = input(world);
  auto push = [](Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  };
  push(SDL_KEYDOWN, SDLK_BACKSPACE);
  push(SDL_KEYUP, SDLK_BACKSPACE);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "\xc5\xbe");  // ž
  SDL_PushEvent(&t);
  world.frame(1.0 / 60);
  EXPECT_TRUE(in.getKeyDown("backspace"));
  EXPECT_EQ(in.textInput(), "\xc5\xbe");
  world.frame(1.0 / 60);
  EXPECT_FALSE(in.getKeyDown("backspace"));
  EXPECT_FALSE(in.getKey("backspace"));
  EXPECT_EQ(in.textInput(), "");
  // A held key is down once, however long it is held.
  push(SDL_KEYDOWN, SDLK_RETURN);
  world.frame(1.0 / 60);
  EXPECT_TRUE(in.getKeyDown("return"));
  world.frame(1.0 / 60);
  EXPECT_FALSE(in.getKeyDown("return"));
  EXPECT_TRUE(in.getKey("return"));
  push(SDL_KEYUP, SDLK_RETURN);
  world.frame(1.0 / 60);
  EXPECT_FALSE(in.getKey("return"));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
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
