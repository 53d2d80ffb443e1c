// The keyboard keys in a round: the keys panel opens over the round's settings (Escape
// closes it back to them), and the keys chosen there pause the round and fire the
// boosters as the booster buttons do, while the keys they replaced do nothing.
#include <gtest/gtest.h>

#include "engine/input/key_bindings.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/" + p; }

TEST_F(RoundSceneTest, KeysChosenInTheRoundPauseAndFireBoosters) {
  PlayerData p;
  p.boosterSpeed = 3;
  saveProfile(p);
  enterRound();
  tap(at("GoButton"));
  tap(at("PauseButton"));
  tap(at("PausePanel/BtnSettings"));
  tap(at("SettingsPanel/BtnKeys"));
  ASSERT_TRUE(shown(at("KeyBindingsPanel")));
  tap(at("KeyBindingsPanel/Box/Rows/pause/Key"));
  key("o");
  tap(at("KeyBindingsPanel/Box/Rows/speed/Key"));
  key("v");
  EXPECT_EQ(keys::bound("pause"), "o");
  EXPECT_EQ(keys::bound("speed"), "v");
  key("escape");
  EXPECT_FALSE(shown(at("KeyBindingsPanel")));
  EXPECT_TRUE(shown(at("SettingsPanel"))) << "Escape closes the keys panel only";
  frames(1);
  key("escape");
  frames(1);
  ASSERT_TRUE(shown(at("PausePanel")));
  tap(at("PausePanel/BtnResume"));
  ASSERT_FALSE(ball()->isPaused());

  key("p");
  frames(2);
  EXPECT_FALSE(shown(at("PausePanel"))) << "P was given up";
  key("left shift");
  frames(2);
  EXPECT_EQ(stored().boosterSpeed, 3) << "Left Shift was given up";
  key("v");
  frames(2);
  EXPECT_EQ(stored().boosterSpeed, 2) << "the speed key spends a booster as its button does";
  key("o");
  EXPECT_TRUE(shown(at("PausePanel")));
  EXPECT_TRUE(ball()->isPaused());
  // Paused, the booster key does nothing.
  key("v");
  frames(2);
  EXPECT_EQ(stored().boosterSpeed, 2);
}

}  // namespace
}  // namespace kv::testing
