// A headless World with the real platform systems and the game's content, as the shell's
// scene tests use it: a manual clock, a fixed seed, an empty preference store, a
// temporary save file, a captured log and scripted input. The shell's class-wide state
// is cleared before and after each test.
#pragma once
#include <gtest/gtest.h>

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
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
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

class ShellTest : public HeadlessWorldTest {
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
    world_ = std::make_unique<World>();
    registry_ = std::make_unique<ComponentRegistry>();
    // The platform classes first, so classes that extend them (AeButton) see their fields
    // whichever layers the platform registers itself.
    registerUiComponents(*registry_);
    registerAnimComponents(*registry_);
    registerAudioComponents(*registry_);
    app::registerAllComponents(*registry_);
    content_ = std::make_unique<Content>(*world_, *registry_, contentDir());
    app::attachContent(*world_, *content_);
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
