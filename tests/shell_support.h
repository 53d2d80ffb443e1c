// A headless World with the real platform systems and the game's content, as the shell's
// scene tests use it: a manual clock, a fixed seed, an empty preference store, a
// temporary save file, a captured log and scripted input. The shell's class-wide state
// is cleared before and after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/platform.h"
#include "tests/support/headless_world.h"
#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/audio/register.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "engine/physics/install.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/dont_destroy.h"
#include "game/shell/localization_manager.h"
#include "game/shell/modal_panel.h"
#include "game/shell/windows_loading.h"

namespace kv::testing {

inline void resetShellStatics() {
  WindowsLoading::levelToLoad.clear();
  DontDestroy::Instance = nullptr;
  LocalizationManager::instance = nullptr;
  ModalPanel::instance = nullptr;
  PlayGamesController::authenticationAttempts = 0;
  PlayGamesController::unlockedAchievements.clear();
  PlayGamesController::askOnConflict = false;
}

// What booting the whole game shares, on top of a scene fixture (`Base`): a World with
// every class of the game and its content, and the same in a window (offscreen under
// SDL_VIDEODRIVER=offscreen) drawn by the real renderer, whose frames can be written out.
template <class Base>
class GameWorldTest : public Base {
 protected:
  // A new World (the old one gone first) with the game's classes and content; nothing is
  // installed yet and scenes build from the content folder. The platform classes come
  // first, so classes that extend them (AeButton) see their fields whichever layers the
  // platform registers itself.
  void makeGameWorld() {
    this->tearDownWorld();
    this->world_ = std::make_unique<World>();
    this->registry_ = std::make_unique<ComponentRegistry>();
    registerUiComponents(*this->registry_);
    registerAnimComponents(*this->registry_);
    registerAudioComponents(*this->registry_);
    app::registerAllComponents(*this->registry_);
    this->content_ = std::make_unique<Content>(*this->world_, *this->registry_, this->contentDir());
    app::attachContent(*this->world_, *this->content_);
  }
  // A window's World: the platform as a window installs it, with physics when asked.
  void bootWindow(app::Options opt = {}, bool physics = false) {
    makeGameWorld();
    if (physics) installPhysics(*this->world_);
    bool headless = false;
    std::string err;
    ASSERT_TRUE(app::installPlatform(*this->world_, opt, headless, err)) << err;
  }
  // The same, and its frames drawn.
  void bootDrawn(app::Options opt = {}, bool physics = false) {
    bootWindow(opt, physics);
    World& w = *this->world_;
    ASSERT_NE(w.service<Renderer>(), nullptr) << "no renderer: run with SDL_VIDEODRIVER=offscreen";
  }
  // The screenshot mode's window at `w` x `h`, for a test that takes its pictures itself.
  app::Options pictureWindow(int w = 1280, int h = 720) const {
    app::Options opt;
    opt.screenshot = this->dir_ + "/unused.png";
    opt.frames = 1L << 40;
    opt.width = w;
    opt.height = h;
    return opt;
  }
  // The folder named by the variable `env`, made, for the pictures (`out_`); without the
  // variable the test is skipped.
  void picturesTo(const char* env) {
    const char* d = std::getenv(env);
    if (!d || !*d) GTEST_SKIP() << "set " << env << " to a folder to take the pictures";
    out_ = d;
    std::filesystem::create_directories(out_);
  }
  // The next drawn frame written to `path` as PNG.
  void capture(const std::string& path) {
    bool done = false;
    World& w = *this->world_;
    w.service<Renderer>()->requestCapture([&](Image& img) {
      EXPECT_TRUE(writePng(path, img));
      done = true;
    });
    this->frames(2);
    EXPECT_TRUE(done) << path;
  }
  std::string out_;
};

class ShellTest : public GameWorldTest<HeadlessWorldTest> {
 protected:
  void SetUp() override {
    resetShellStatics();
    setUpWorld("kv-shell", 7);
    setLogSink([this](LogLevel l, const std::string& t) { log_.push_back({l, t}); });
  }
  void TearDown() override {
    tearDownWorld();
    resetShellStatics();
    setLogSink(nullptr);
    restoreEnvironment();
  }

  // The World with every system; scenes come from the real content folder. A scene
  // without a file (a round another part of the game builds) loads as an empty scene.
  World& boot(app::Options opt = {}) {
    makeGameWorld();
    world_->setSceneBuilder([this](World& w, const std::string& name) {
      loads_.push_back(name);
      if (!files::exists(contentDir() + "/scenes/" + name + ".json")) return true;
      return content_->buildScene(w, name);
    });
    opt.headless = true;
    bool headless = true;
    std::string err;
    EXPECT_TRUE(app::installPlatform(*world_, opt, headless, err)) << err;
    // Each install is skipped when the platform already made that system.
    installInput(*world_, false);
    installUi(*world_);
    installAnim(*world_);
    installAudio(*world_, false);
    return *world_;
  }
  World& world() { return *world_; }
  void save(PlayerData p) { ASSERT_TRUE(SaveLoadManager::SavePrefs(p)); }
  PlayerData stored() { return SaveLoadManager::LoadPrefs().value(); }
  // Whether the keyboard or a gamepad can reach the Selectable at `path`.
  bool reachable(const std::string& path) {
    auto reach = uiSystem(*world_)->reachableSelectables();
    return std::find(reach.begin(), reach.end(), find(path)->getComponent<Selectable>()) != reach.end();
  }
  // A panel opened from the keyboard: `button` focused and Return. The keyboard reaches
  // `inside` and not `under` (a button of the menu behind it); `back` closes the panel,
  // asks nothing more, and `under` is usable again.
  void opensByKeyboardAndCloses(const std::string& button, const std::string& panel, const std::string& inside,
                                const std::string& back, const std::string& under) {
    ASSERT_TRUE(reachable(button));
    uiSystem(*world_)->setFocus(find(button)->getComponent<Selectable>());
    key("return");
    ASSERT_TRUE(shown(panel));
    EXPECT_TRUE(reachable(inside));
    EXPECT_FALSE(reachable(under)) << "the menu under the panel is out of reach";
    key(back);
    EXPECT_FALSE(shown(panel));
    EXPECT_FALSE(shown("Canvas/ExitPanel"));
    EXPECT_TRUE(find(under)->getComponent<Button>()->interactable);
  }
  // The main menu on a booted World, its content without errors, its opening played.
  void enterMenu() {
    boot();
    ASSERT_TRUE(load("MainMenu")) << logText();
    ASSERT_TRUE(content_->errors().empty()) << content_->errors().front();
    seconds(1.5);
  }

  bool load(const std::string& scene) { return world_->loadSceneNow(scene); }
  // A finger tap on the centre of the object's screen rectangle.
  void tap(const std::string& path) {
    GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    auto* rt = o->getComponent<RectTransform>();
    ASSERT_NE(rt, nullptr) << path;
    Vec2 c = rt->screenRect().center();
    input(*world_).scripted().touchDown(0, c);
    frames(1);
    input(*world_).scripted().touchUp(0);
    frames(1);
  }
  // A key press and release (two frames, so taps in a row are seen apart).
  void key(const std::string& name) {
    input(*world_).scripted().tapKey(name);
    frames(2);
  }
  bool logged(const std::string& part, LogLevel atLeast = LogLevel::Debug) const {
    for (auto& l : log_)
      if (l.level >= atLeast && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  std::string logText() const {
    std::string s;
    for (auto& l : log_) s += l.text + "\n";
    return s;
  }

  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> log_;
  std::vector<std::string> loads_;
};

}  // namespace kv::testing
