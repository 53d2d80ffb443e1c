#include "engine/input/key_bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/prefs.h"
#include "engine/input/register.h"

namespace kv {
namespace {

class KeyBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs().deleteAll();
    keys::declare("jump", "z");
    keys::declare("pause", "p");
  }
  void TearDown() override { prefs().deleteAll(); }
};

// Binding swaps with the holder, is stored only when it differs from the default, and a
// stored value that is not a bindable key falls back to the default.
TEST_F(KeyBindings, BindSwapsStoresAndResets) {
  EXPECT_EQ(keys::bound("steerUp"), "w");
  EXPECT_EQ(keys::bound("jump"), "z");
  EXPECT_EQ(keys::bound("nothing"), "");

  ASSERT_TRUE(keys::bind("jump", "space"));
  EXPECT_EQ(keys::bound("jump"), "space");
  EXPECT_EQ(prefs().getString("Key.jump"), "space");
  // Taking W from steering gives steering the jump's old key.
  ASSERT_TRUE(keys::bind("jump", "w"));
  EXPECT_EQ(keys::bound("jump"), "w");
  EXPECT_EQ(keys::bound("steerUp"), "space");
  EXPECT_EQ(keys::actionOf("space"), "steerUp");
  // Back to its default: no key stored for it any more.
  ASSERT_TRUE(keys::bind("jump", "z"));
  EXPECT_FALSE(prefs().hasKey("Key.jump"));
  EXPECT_EQ(keys::bound("steerUp"), "space");

  for (const char* bad : {"escape", "f11", "gamepad a", "mouse 0", "", "f13", "ß", "left alt"})
    EXPECT_FALSE(keys::bind("pause", bad)) << bad;
  EXPECT_FALSE(keys::bind("nothing", "k"));
  EXPECT_EQ(keys::bound("pause"), "p");

  prefs().setString("Key.pause", "escape");  // a hand-edited or old file
  EXPECT_EQ(keys::bound("pause"), "p");
  // Two actions given one key by hand: the first keeps it, the other takes its default.
  prefs().setString("Key.steerDown", "k");
  prefs().setString("Key.jump", "k");
  EXPECT_EQ(keys::bound("steerDown"), "k");
  EXPECT_EQ(keys::bound("jump"), "z");
  EXPECT_EQ(keys::actionOf("k"), "steerDown");
  // A stored key that is another action's default leaves that action without a key.
  prefs().setString("Key.steerRight", "p");
  EXPECT_EQ(keys::bound("pause"), "");
  EXPECT_EQ(keys::actionOf("p"), "steerRight");
  keys::resetAll();
  EXPECT_EQ(keys::bound("steerUp"), "w");
  EXPECT_EQ(keys::bound("jump"), "z");
}

TEST_F(KeyBindings, CapLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"w", "W"}, {"7", "7"}, {"f5", "F5"}, {"f12", "F12"}, {"=", "+"}, {"-", "-"}, {"keypad +", "Num +"},
      {"space", ""}, {"left", ""}, {"escape", ""}};
  for (auto& [key, label] : cases) EXPECT_EQ(keys::capLabel(key), label) << key;
}

// The axes read the bound steering keys; an arrow steers unless an action holds it.
TEST_F(KeyBindings, AxesFollowTheSteeringKeys) {
  World world;
  installInput(world, false);
  Input& in = input(world);
  auto& s = in.scripted();
  auto hold = [&](const std::string& k) {
    s.releaseAll();
    s.setKey(k, true);
    world.frame(0.1);
    return in.getAxisRaw("Vertical");
  };
  EXPECT_EQ(hold("w"), 1);
  EXPECT_EQ(hold("up"), 1);
  ASSERT_TRUE(keys::bind("steerUp", "i"));
  EXPECT_EQ(hold("w"), 0);
  EXPECT_EQ(hold("i"), 1);
  EXPECT_EQ(hold("up"), 1);
  ASSERT_TRUE(keys::bind("jump", "up"));
  EXPECT_EQ(hold("up"), 0) << "the arrow is the jump's now";
  ASSERT_TRUE(keys::bind("steerDown", "down"));
  EXPECT_EQ(hold("down"), -1);
}

// While capturing, the first key to go down is taken from the frame: nobody sees it down
// or held until it is released; Escape in the same frame wins (a cancel).
TEST_F(KeyBindings, CaptureTakesTheNextKeyFromEveryone) {
  World world;
  installInput(world, false);
  Input& in = input(world);
  auto& s = in.scripted();
  in.setKeyCapture(true);
  world.frame(0.1);
  EXPECT_TRUE(in.keyCapture());
  s.setKey("mouse 0", true);  // a click is no key
  s.setKey("w", true);
  world.frame(0.1);
  EXPECT_FALSE(in.keyCapture());
  EXPECT_EQ(in.capturedKey(), "w");
  EXPECT_FALSE(in.getKeyDown("w"));
  EXPECT_FALSE(in.getKey("w"));
  EXPECT_TRUE(in.getKeyDown("mouse 0"));
  EXPECT_EQ(in.getAxisRaw("Vertical"), 0);
  world.frame(0.1);
  EXPECT_FALSE(in.getKey("w")) << "hidden while still held";
  s.setKey("w", false);
  world.frame(0.1);
  EXPECT_FALSE(in.getKeyUp("w"));
  s.setKey("w", true);
  world.frame(0.1);
  EXPECT_TRUE(in.getKeyDown("w")) << "seen again once released and pressed";

  s.releaseAll();
  world.frame(0.1);
  in.setKeyCapture(true);
  s.tapKey("k");
  s.tapKey("escape");
  world.frame(0.1);
  EXPECT_EQ(in.capturedKey(), "escape");
  EXPECT_FALSE(in.backPressed());
  EXPECT_FALSE(in.getKeyDown("k"));
}

// From the window's own events: a key pressed while capturing is taken, and the gamepad
// subsystem the window opens reads SDL_GAMECONTROLLERCONFIG as SDL always does.
TEST_F(KeyBindings, WindowEventsAndGamepadMappings) {
  const char* guid = "03000000aaaa0000bbbb000000000000";
  const std::string mapping = std::string(guid) + ",Kelvora Test Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,";
  ::setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    World world;
    installInput(world, true);
    Input& in = input(world);
    char* known = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    ASSERT_NE(known, nullptr);
    EXPECT_NE(std::string(known).find("Kelvora Test Pad"), std::string::npos);
    SDL_free(known);

    in.setKeyCapture(true);
    world.frame(0.016);
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = SDLK_v;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    world.frame(0.016);
    EXPECT_EQ(in.capturedKey(), "v");
    EXPECT_FALSE(in.getKeyDown("v"));
  }
  SDL_Quit();
  ::unsetenv("SDL_GAMECONTROLLERCONFIG");
}

}  // namespace
}  // namespace kv
