// The pause key on the real MiniGame scene: it opens the pause dialog and, pressed again
// over the dialog (or the settings opened from it), resumes the round.
#include "game/shell/localization_manager.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

std::string at(const std::string& p) { return "RoundCanvas/" + p; }

class PauseKeys : public RoundSceneTest {};

TEST_F(PauseKeys, ThePauseKeyOpensAndClosesThePauseDialog) {
  for (const char* pauseKey : {"p", "gamepad start"}) {
    SCOPED_TRACE(pauseKey);
    enterRound();
    tap(at("GoButton"));
    seconds(0.5);
    ASSERT_FALSE(ball()->isPaused());
    key(pauseKey);
    frames(1);
    ASSERT_TRUE(shown(at("PausePanel")));
    EXPECT_EQ(world_->time().timeScale, 0.f);
    key(pauseKey);
    frames(1);
    EXPECT_FALSE(shown(at("PausePanel")));
    EXPECT_FALSE(ball()->isPaused());
    EXPECT_NE(world_->time().timeScale, 0.f);
    // From the settings the pause key resumes too.
    key(pauseKey);
    frames(1);
    tap(at("PausePanel/BtnSettings"));
    ASSERT_TRUE(shown(at("SettingsPanel")));
    key(pauseKey);
    frames(1);
    EXPECT_FALSE(shown(at("SettingsPanel")));
    EXPECT_FALSE(shown(at("PausePanel")));
    EXPECT_FALSE(ball()->isPaused());
    // Over the quit question the key changes nothing.
    key("escape");
    frames(1);
    ASSERT_TRUE(shown(at("QuitPanel")));
    key(pauseKey);
    frames(1);
    EXPECT_TRUE(shown(at("QuitPanel")));
    EXPECT_FALSE(shown(at("PausePanel")));
    tearDownWorld();
  }
}

// The round's settings look and read as the menu's: round knobs, "Vibration: on".
TEST_F(PauseKeys, TheRoundSettingsMatchTheMenus) {
  enterRound();
  tap(at("GoButton"));
  key("p");
  frames(1);
  tap(at("PausePanel/BtnSettings"));
  frames(2);
  for (const char* s : {"Music", "Sfx", "Sensibility"}) {
    Rect r = find(at(std::string("SettingsPanel/Sliders/") + s + "/Track/Handle"))->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.width, r.height, 1.f) << s << " knob stretched";
  }
  EXPECT_EQ(textOf(at("SettingsPanel/Vibration/Label")), localized("settings_vibration_on"));
  tap(at("SettingsPanel/Vibration"));
  EXPECT_EQ(textOf(at("SettingsPanel/Vibration/Label")), localized("settings_vibration_off"));
}

}  // namespace
}  // namespace kv::testing
