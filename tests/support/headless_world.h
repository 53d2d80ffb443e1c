// What the scene-test fixtures share: a manual clock set to a known day, a temporary
// data folder holding the save file, an empty preference store, a fixed seed, and the
// World, registry and content that a fixture's boot() fills. Frames advance the clock
// and the World together at 60 per second.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "game/profile/save_load_manager.h"

namespace kv::testing {

class HeadlessWorldTest : public ::testing::Test {
 protected:
  // `prefix` names the temporary folder; `seed` seeds the one random generator.
  void setUpWorld(const std::string& prefix, uint64_t seed) {
    clock_ = std::make_shared<ManualClock>(ticksFrom({2026, 12, 23, 12, 0, 0}));
    setClock(clock_);
    dir_ = (std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    savedSave_ = SaveLoadManager::PLAYERFILEPATH;
    SaveLoadManager::PLAYERFILEPATH = dir_ + "/player.sav";
    SaveLoadManager::resetRunStateForTesting();
    prefs().deleteAll();
    random().seed(seed);
  }
  // The World goes first: its components' onDestroy may still read the rest.
  void tearDownWorld() {
    world_.reset();
    content_.reset();
    registry_.reset();
  }
  void restoreEnvironment() {
    prefs().deleteAll();
    SaveLoadManager::resetRunStateForTesting();
    SaveLoadManager::PLAYERFILEPATH = savedSave_;
    setClock(nullptr);
    std::filesystem::remove_all(dir_);
  }

  static std::string contentDir() { return std::string(KV_SOURCE_DIR) + "/content"; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock_->advanceSeconds(1.0 / 60);
      world_->frame(1.0 / 60);
    }
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

  GameObject* find(const std::string& path) const { return world_->find(path, true); }
  bool shown(const std::string& path) const {
    GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  std::string textOf(const std::string& path) const {
    GameObject* o = find(path);
    UiText* t = o ? o->getComponentInChildren<UiText>(true) : nullptr;
    return t ? t->text : "<no text at " + path + ">";
  }
  std::string doorsState() const {
    GameObject* d = world_->findWithTag("Doors");
    Animator* a = d ? d->getComponent<Animator>() : nullptr;
    return a ? a->currentState() : "<no doors>";
  }

  std::shared_ptr<ManualClock> clock_;
  std::string dir_, savedSave_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Content> content_;

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
};

}  // namespace kv::testing
