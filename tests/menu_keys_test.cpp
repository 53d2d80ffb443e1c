// The keyboard keys panel of the main menu's settings, played as a player would: a row
// waits for a key, takes it (swapping with the action that held it), Escape cancels the
// wait and then closes the panel, Reset brings the defaults back, and what was chosen is
// stored and drives the game. With KV_KEYS_SHOTS naming a folder, the drawn panel is
// also written there in each language for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/input/key_bindings.h"
#include "engine/render/renderer.h"
#include "game/ball/control_keys.h"
#include "game/shell/key_names.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

const std::string kPanel = "Canvas/KeyBindingsPanel";
const std::string kRows = kPanel + "/Box/Rows/";

class MenuKeys : public ShellTest {
 protected:
  void enter(const std::string& lang = "en") {
    prefs().setInt("privacy", 1);
    prefs().setString("Language", "localizedText_" + lang + ".json");
    PlayerData p;
    ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
    if (!world_) boot();
    ASSERT_TRUE(load("MainMenu"));
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    seconds(1.5);
    tap("Canvas/SettingsButton");
    tap("Canvas/SettingsPanel/Box/Keys");
    ASSERT_TRUE(shown(kPanel));
  }
  std::string keyText(const std::string& action) { return textOf(kRows + action + "/Key"); }
};

TEST_F(MenuKeys, RebindSwapCancelResetAndBack) {
  enter();
  EXPECT_EQ(textOf(kPanel + "/Box/Title"), "Keyboard keys");
  EXPECT_EQ(textOf(kRows + "jump/Label"), "Jump booster");
  EXPECT_EQ(keyText("jump"), "Space");
  EXPECT_EQ(keyText("steerLeft"), "A");

  // Return for the jump: the row waits, the key is taken (it presses no button) and
  // shown by its name.
  tap(kRows + "jump/Key");
  EXPECT_EQ(keyText("jump"), "Press a key");
  key("return");
  EXPECT_EQ(keys::bound("jump"), "return");
  EXPECT_EQ(prefs().getString("Key.jump"), "return");
  EXPECT_EQ(keyText("jump"), "Enter");
  EXPECT_TRUE(shown(kPanel)) << "the key pressed no button";

  // A key another action holds goes to the row asking; that action takes the old one.
  tap(kRows + "jump/Key");
  key("a");
  EXPECT_EQ(keyText("jump"), "A");
  EXPECT_EQ(keyText("steerLeft"), "Enter");

  // Escape cancels the wait and nothing changes; the next Escape closes the panel only.
  tap(kRows + "pause/Key");
  key("escape");
  EXPECT_EQ(keys::bound("pause"), "p");
  EXPECT_EQ(keyText("pause"), "P");
  EXPECT_TRUE(shown(kPanel));
  key("escape");
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown("Canvas/SettingsPanel"));

  // Opened again it shows what is stored; Reset puts every default back.
  tap("Canvas/SettingsPanel/Box/Keys");
  EXPECT_EQ(keyText("jump"), "A");
  tap(kPanel + "/Box/Reset");
  EXPECT_EQ(keyText("jump"), "Space");
  EXPECT_EQ(keyText("steerLeft"), "A");
  EXPECT_FALSE(prefs().hasKey("Key.jump"));
  tap(kPanel + "/Box/Back");
  EXPECT_FALSE(shown(kPanel));
}

// Every declared action has its row, each row a known action; key names in the other
// languages come from their files, letters and F keys are the caps' own.
TEST_F(MenuKeys, RowsMatchTheActionsAndNamesSpeakTheLanguage) {
  enter("es");
  std::set<std::string> rows, actions;
  for (Transform* t : find(kPanel + "/Box/Rows")->transform().children()) rows.insert(t->gameObject().name);
  for (auto& a : keys::declared()) actions.insert(a.id);
  EXPECT_EQ(rows, actions);
  EXPECT_EQ(textOf(kRows + "map/Label"), "Mapa");
  ASSERT_TRUE(keys::bind("map", "left"));
  EXPECT_EQ(boundKeyName("map"), "Flecha izquierda");
  ASSERT_TRUE(keys::bind("map", "f5"));
  EXPECT_EQ(boundKeyName("map"), "F5");
  EXPECT_EQ(boundKeyName("nothing"), "");
  // What the round's texts (the tutorial's) call the keys follows the bindings.
  EXPECT_EQ(keyLabel(RoundAction::Steer), "WASD");
  EXPECT_EQ(keyLabel(RoundAction::JumpBooster), "Espacio");
  ASSERT_TRUE(keys::bind("steerUp", "up"));
  ASSERT_TRUE(keys::bind("cameraRight", "r"));
  EXPECT_EQ(keyLabel(RoundAction::Steer), "Flecha arriba / A / S / D");
  EXPECT_EQ(keyLabel(RoundAction::TurnCamera), "Q / R");
  EXPECT_EQ(keysFor(RoundAction::TurnCamera), (std::vector<std::string>{"q", "r"}));
  tap(kRows + "map/Key");
  EXPECT_EQ(keyText("map"), "Pulsa una tecla");
}

class KeysShots : public MenuKeys {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    picturesTo("KV_KEYS_SHOTS");
  }
  void shot(const std::string& name) { capture(out_ + "/" + name + ".png"); }
};

TEST_F(KeysShots, ThePanelInEachLanguage) {
  for (const std::string lang : {"es", "en", "lt"}) {
    SCOPED_TRACE(lang);
    tearDownWorld();
    prefs().deleteAll();
    bootDrawn(pictureWindow());
    enter(lang);
    key("escape");
    shot("settings_" + lang);
    tap("Canvas/SettingsPanel/Box/Keys");
    ASSERT_TRUE(keys::bind("jump", "return"));
    ASSERT_TRUE(keys::bind("map", "left ctrl"));
    tap(kRows + "pause/Key");  // one row waiting for its key
    shot("keys_" + lang);
  }
}

// The round's settings with their keyboard button, and the keys panel over them.
TEST_F(KeysShots, TheRoundsSettings) {
  prefs().setInt("privacy", 1);
  prefs().setString("Language", "localizedText_en.json");
  PlayerData p;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(p));
  bootDrawn(pictureWindow());
  ASSERT_TRUE(load("MiniGame"));
  seconds(3);
  tap("RoundCanvas/GoButton");
  tap("RoundCanvas/PauseButton");
  tap("RoundCanvas/PausePanel/BtnSettings");
  shot("round_settings_en");
  tap("RoundCanvas/SettingsPanel/BtnKeys");
  ASSERT_TRUE(shown("RoundCanvas/KeyBindingsPanel"));
  shot("round_keys_en");
}

}  // namespace
}  // namespace kv::testing
