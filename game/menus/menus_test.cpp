/*
 * Runs the settings widgets in a bare world and compares what they show with what they store. The
 * two widget tests seed a preference, build the object with a label under it, run one frame so the
 * widget reads the value, then click through its methods. The volume test needs no objects and
 * checks only the decibel conversion.
 */
#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/menus/render_scale_btn.h"
#include "game/menus/settings_panel.h"
#include "game/menus/toggle_btn.h"

namespace kv {
namespace {

class MenusTest : public ::testing::Test {
 protected:
  // Preferences outlive a single test, so they are cleared on both sides; a value left by one test
  // would change what the next widget reads at its start.
  void SetUp() override { prefs().deleteAll(); }
  void TearDown() override { prefs().deleteAll(); }
  World world;
};

TEST_F(MenusTest, ToggleShowsOffForAnythingButOneAndTheFirstClickTurnsItOn) {
  prefs().setInt("Vibrator", 5);
  GameObject* b = world.createObject("Vibration", nullptr, true);
  auto* img = b->addComponent<UiImage>();
  auto* t = b->addComponent<ToggleBtn>();
  t->settingName = "Vibrator";
  t->toggleReleasedSkin = "on_skin";
  t->togglePressedSkin = "off_skin";
  GameObject* label = world.createObject("Label", &b->transform(), true);
  auto* text = label->addComponent<UiText>();
  world.finishBuilding(*b);
  world.frame(1.0 / 60);
  // The test never sets this field, so the widget must have found the label among its children by
  // itself.
  EXPECT_EQ(t->text, text);
  EXPECT_FALSE(t->state);
  EXPECT_EQ(img->sprite, "off_skin");
  t->toggleAction();
  EXPECT_TRUE(t->state);
  EXPECT_EQ(prefs().getInt("Vibrator", -1), 1);
  EXPECT_EQ(img->sprite, "on_skin");
  t->toggleAction();
  EXPECT_EQ(prefs().getInt("Vibrator", -1), 0);
}

TEST_F(MenusTest, RenderScaleButtonCyclesAutomaticThenFullDownToHalf) {
  prefs().setInt("RenderScale", 75);  // between the steps, as a hand-edited file may hold
  GameObject* b = world.createObject("RenderScale", nullptr, true);
  auto* btn = b->addComponent<RenderScaleBtn>();
  GameObject* label = world.createObject("Label", &b->transform(), true);
  auto* text = label->addComponent<UiText>();
  world.finishBuilding(*b);
  world.frame(1.0 / 60);
  EXPECT_EQ(btn->valueText, text);
  EXPECT_EQ(text->text, "75%");
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    btn->nextRenderScale();
    seen.push_back(prefs().getInt("RenderScale", -1));
  }
  // From 75 the first click drops to the next lower step, 70, not to 65. After 50 comes 0
  // (automatic), then 100 and down again.
  EXPECT_EQ(seen, (std::vector<int>{70, 60, 50, 0, 100, 90, 80, 70}));
  EXPECT_EQ(text->text, "70%");
  // A stored value out of range reads as automatic and steps on to full scale.
  prefs().setInt("RenderScale", 400);
  EXPECT_EQ(RenderScaleBtn::nextValue(400), 100);
}

// The gain is 20 * log10(volume): 0.75 gives about -2.5 dB and 1 gives 0. Zero and below have no
// finite logarithm, so they must give the -80 floor.
TEST_F(MenusTest, VolumesMapToDecibelsAndZeroIsSilence) {
  EXPECT_NEAR(SettingsPanel::toDecibels(0.75f), -2.4988f, 1e-3);
  EXPECT_FLOAT_EQ(SettingsPanel::toDecibels(1.f), 0.f);
  EXPECT_FLOAT_EQ(SettingsPanel::toDecibels(0.f), -80.f);
  EXPECT_FLOAT_EQ(SettingsPanel::toDecibels(-1.f), -80.f);
}

}  // namespace
}  // namespace kv
