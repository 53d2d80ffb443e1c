// Pictures of the round for a person to look at, drawn by the real renderer offscreen:
// the HUD over the way ahead at 16:9, 21:9, 4:3 and a phone's shape, and both settings
// panels. Runs only when KV_ROUND_SHOTS names a folder to write them to; otherwise it is
// skipped.
#include <cstdlib>

#include "engine/render/renderer.h"
#include "game/menus/menu_panel.h"
#include "tests/round_ui_support.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

class RoundShots : public GameWorldTest<RoundSceneTest> {
 protected:
  void SetUp() override {
    RoundSceneTest::SetUp();
    picturesTo("KV_ROUND_SHOTS");
  }
  void shot(const std::string& name) { capture(out_ + "/" + name + ".png"); }
};

TEST_F(RoundShots, TheHudAtFourShapesAndTheSettings) {
  struct Shape {
    const char* name;
    int w, h;
  };
  for (Shape s : {Shape{"16x9", 1280, 720}, Shape{"21x9", 1680, 720}, Shape{"4x3", 1024, 768},
                  Shape{"phone", 844, 390}}) {
    SCOPED_TRACE(s.name);
    tearDownWorld();
    prefs().setString("Language", "en");
    PlayerData p;
    p.setLivesNumber(5);
    saveProfile(p);
    random().seed(3);
    bootDrawn(pictureWindow(s.w, s.h), true);
    ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
    for (int i = 0; i < 600 && !(ball() && ball()->getTotalTime() > 0); ++i) frames(1);
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    tap(menu()->goButton->transform().path());
    seconds(2.5);
    shot(std::string("round_hud_") + s.name);
    if (std::string(s.name) == "16x9") {
      key("p");
      frames(10);
      tap("RoundCanvas/PausePanel/BtnSettings");
      frames(20);
      shot("round_settings");
    }
  }
  // The main menu's settings, opened as its button does.
  tearDownWorld();
  prefs().setInt("privacy", 1);
  bootDrawn(pictureWindow(), true);
  ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
  seconds(1);
  if (find("Canvas/SettingsPanel"))
    find("Canvas/SettingsPanel")->getComponent<MenuPanel>()->openPanel();
  seconds(1);
  shot("menu_settings");
}

}  // namespace
}  // namespace kv::testing
