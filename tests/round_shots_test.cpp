// Pictures of the round for a person to look at, drawn by the real renderer offscreen:
// the HUD over the way ahead at 16:9, 21:9 and 4:3, and both settings panels. Runs only
// when KV_ROUND_SHOTS names a folder to write them to; otherwise it is skipped.
#include <cstdlib>

#include "engine/render/renderer.h"
#include "game/menus/menu_panel.h"
#include "tests/round_ui_support.h"

namespace kv::testing {
namespace {

class RoundShots : public RoundSceneTest {
 protected:
  void SetUp() override {
    RoundSceneTest::SetUp();
    const char* out = std::getenv("KV_ROUND_SHOTS");
    if (!out || !*out) GTEST_SKIP() << "set KV_ROUND_SHOTS to a folder to draw the pictures";
    out_ = out;
  }
  void bootDrawn(int w, int h) {
    world_ = std::make_unique<World>();
    registry_ = std::make_unique<ComponentRegistry>();
    registerUiComponents(*registry_);
    registerAnimComponents(*registry_);
    registerAudioComponents(*registry_);
    app::registerAllComponents(*registry_);
    content_ = std::make_unique<Content>(*world_, *registry_, contentDir());
    app::attachContent(*world_, *content_);
    installPhysics(*world_);
    app::Options opt;
    opt.screenshot = dir_ + "/unused.png";
    opt.frames = 1L << 40;
    opt.width = w;
    opt.height = h;
    bool headless = false;
    std::string err;
    ASSERT_TRUE(app::installPlatform(*world_, opt, headless, err)) << err;
    ASSERT_NE(world_->service<Renderer>(), nullptr) << "no renderer: run with SDL_VIDEODRIVER=offscreen";
  }
  void shot(const std::string& name) {
    bool done = false;
    std::string path = out_ + "/" + name + ".png";
    world_->service<Renderer>()->requestCapture([&](Image& img) {
      EXPECT_TRUE(writePng(path, img));
      done = true;
    });
    frames(2);
    EXPECT_TRUE(done) << path;
  }
  std::string out_;
};

TEST_F(RoundShots, TheHudAtThreeShapesAndTheSettings) {
  struct Shape {
    const char* name;
    int w, h;
  };
  for (Shape s : {Shape{"16x9", 1280, 720}, Shape{"21x9", 1680, 720}, Shape{"4x3", 960, 720}}) {
    SCOPED_TRACE(s.name);
    tearDownWorld();
    prefs().setString("Language", "en");
    PlayerData p;
    p.setLivesNumber(5);
    saveProfile(p);
    random().seed(3);
    bootDrawn(s.w, s.h);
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
  bootDrawn(1280, 720);
  ASSERT_TRUE(world_->loadSceneNow("MainMenu"));
  seconds(1);
  if (find("Canvas/SettingsPanel"))
    find("Canvas/SettingsPanel")->getComponent<MenuPanel>()->openPanel();
  seconds(1);
  shot("menu_settings");
}

}  // namespace
}  // namespace kv::testing
