// The real MiniGame scene, headless: every system the program installs, the game's
// content, a manual clock, a fixed seed, a temporary save file and preference store, and
// scripted touches on the round screen's buttons.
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
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "engine/physics/install.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/menus/menu_platform.h"
#include "game/menus/pause_menu.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"
#include "game/results/result_panel.h"
#include "game/shell/dont_destroy.h"
#include "game/shell/localization_manager.h"
#include "game/shell/windows_loading.h"

namespace kv::testing {

class RoundSceneTest : public HeadlessWorldTest {
 protected:
  void SetUp() override {
    WindowsLoading::levelToLoad.clear();
    DontDestroy::Instance = nullptr;
    LocalizationManager::instance = nullptr;
    PlayGamesController::sentScores.clear();
    round::scripted() = {};
    setUpWorld("kv-round-ui", 1);
    // The sink holds a pointer to this fixture, which is why TearDown takes it out again before
    // the fixture is destroyed.
    setLogSink([this](LogLevel l, const std::string& t) {
      if (l >= LogLevel::Warning) log_.push_back(t);
    });
  }
  void TearDown() override {
    // The world goes first, so whatever its objects leave in the statics while being torn down is
    // cleared by the lines below.
    tearDownWorld();
    WindowsLoading::levelToLoad.clear();
    DontDestroy::Instance = nullptr;
    LocalizationManager::instance = nullptr;
    round::scripted() = {};
    setLogSink(nullptr);
    restoreEnvironment();
  }

  void saveProfile(PlayerData p) { ASSERT_TRUE(SaveLoadManager::SavePrefs(p)); }
  PlayerData stored() {
    auto p = SaveLoadManager::LoadPrefs();
    EXPECT_TRUE(p.has_value());
    // A failed load marks the test as failed yet still hands back a default profile, so the caller
    // carries on without reading an empty optional.
    return p.value_or(PlayerData{});
  }

  World& boot(app::Options opt = {}) {
    world_ = std::make_unique<World>();
    registry_ = std::make_unique<ComponentRegistry>();
    app::registerAllComponents(*registry_);
    if (!registry_->find("UiImage")) {
      registerUiComponents(*registry_);
      registerAnimComponents(*registry_);
      registerAudioComponents(*registry_);
    }
    content_ = std::make_unique<Content>(*world_, *registry_, contentDir());
    app::attachContent(*world_, *content_);
    installPhysics(*world_);
    opt.headless = true;
    bool headless = true;
    std::string err;
    EXPECT_TRUE(app::installPlatform(*world_, opt, headless, err)) << err;
    if (!uiSystem(*world_)) {
      installInput(*world_, false);
      installUi(*world_);
      installAnim(*world_);
      installAudio(*world_, false);
    }
    return *world_;
  }

  // Loads the round and runs frames until the course is grown and the ball handed its
  // values (the go button is then showing).
  void enterRound(app::Options opt = {}) {
    boot(opt);
    ASSERT_TRUE(world_->loadSceneNow("MiniGame"));
    for (int i = 0; i < 600 && !(ball() && ball()->getTotalTime() > 0); ++i) frames(1);
    ASSERT_NE(ball(), nullptr);
    ASSERT_GT(ball()->getTotalTime(), 0) << "the course never handed the ball its clock";
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    ASSERT_EQ(doorsState(), "Open");
  }

  // From the main menu as a player goes: its play button, the course grown behind the
  // doors, the doors open, the go button.
  void playFromMenu() {
    tap("Canvas/PlayButton");
    for (int i = 0; i < 600 && !(world_->sceneName() == "MiniGame" && ball() && ball()->getTotalTime() > 0); ++i)
      frames(1);
    ASSERT_EQ(world_->sceneName(), "MiniGame");
    for (int i = 0; i < 240 && doorsState() != "Open"; ++i) frames(1);
    tap("RoundCanvas/GoButton");
  }

  // A finger tap on the centre of the object's screen rectangle, as a player's.
  void tap(const std::string& path) {
    GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not showing";
    auto* rt = o->getComponent<RectTransform>();
    ASSERT_NE(rt, nullptr) << path;
    Vec2 c = rt->screenRect().center();
    // The topmost graphic at the point must lie within the target's hierarchy, such as a label
    // inside a button. A panel in the way therefore fails here, with its path, rather than later
    // as a tap without effect.
    UiGraphic* top = uiSystem(*world_)->raycast(c);
    ASSERT_TRUE(top && top->gameObject().transform().isChildOf(o->transform())) << path << " is covered by "
                                                                               << (top ? top->gameObject().transform().path() : "nothing");
    // Press and release fall in separate frames, so the game sees the finger held down for one
    // frame before it lifts.
    input(*world_).scripted().touchDown(1, c);
    frames(1);
    input(*world_).scripted().touchUp(1);
    frames(1);
  }
  void key(const std::string& name) {
    input(*world_).scripted().tapKey(name);
    frames(1);
  }

  // Looked up afresh on each call: the result is null until an object tagged Player exists, and
  // enterRound polls it for that reason.
  PlayerController* ball() const {
    GameObject* p = world_->findWithTag("Player");
    return p ? p->getComponent<PlayerController>() : nullptr;
  }
  PauseMenu* menu() const { return world_->findObjectOfType<PauseMenu>(true); }
  ResultPanel* result() const { return world_->findObjectOfType<ResultPanel>(true); }

  std::vector<std::string> log_;
};

}  // namespace kv::testing
