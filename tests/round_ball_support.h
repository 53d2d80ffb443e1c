// A small round for the ball's scene tests: a world with the ball (its counters, bars,
// panels and effects as plain objects), a follow camera, the profile in a temporary save
// file and scripted input.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/ball/player_collision_detection.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/camera_controls/camera_controller.h"
#include "game/profile/profile_test_support.h"
#include "game/profile/save_load_manager.h"

namespace kv::testing {

class RoundTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    prefs().deleteAll();
    round::scripted() = {};
  }
  void TearDown() override {
    // Objects go through the frame's own destruction, as in a scene change, before the
    // world itself is torn down.
    for (GameObject* r : world.roots()) world.destroy(r);
    world.frame(0);
    prefs().deleteAll();
    round::scripted() = {};
    ProfileTest::TearDown();
  }

  void saveProfile(const PlayerData& p) {
    PlayerData copy = p;
    ASSERT_TRUE(SaveLoadManager::SavePrefs(copy));
  }
  PlayerData stored() {
    auto p = SaveLoadManager::LoadPrefs();
    EXPECT_TRUE(p.has_value());
    return p.value_or(PlayerData{});
  }
  int stat(const std::string& key) {
    auto p = stored();
    auto it = p.statItems.find(key);
    return it == p.statItems.end() ? 0 : it->second;
  }

  GameObject* make(const std::string& name, Transform* parent = nullptr) {
    return world.createObject(name, parent);
  }
  // A counter text under a parent whose first child is its hint.
  GameObject* counter(const std::string& name) {
    GameObject* holder = make(name + "Holder", &canvas->transform());
    GameObject* hint = make(name + "Hint", &holder->transform());
    hint->setActive(false);
    return make(name, &holder->transform());
  }

  // Builds the ball (and, unless asked not to, the camera rig) and runs the start frame.
  PlayerController* buildBall(Vec3 at = {0, 1, 0}, bool withCamera = true) {
    canvas = make("Canvas");
    GameObject* b = world.createObject("Player", nullptr, true);
    b->tag = "Player";
    b->transform().setPosition(at);
    ball = b->addComponent<PlayerController>();
    addBody(*b);
    ball->timeText = counter("Time");
    ball->countText = counter("Count");
    ball->livesText = make("Lives", &canvas->transform());
    ball->winText = make("WinText", &canvas->transform());
    ball->boosterJumpText = counter("JumpCount");
    ball->boosterSpeedText = counter("SpeedCount");
    ball->boosterShieldText = counter("ShieldCount");
    ball->GemsBar = make("GemsBar", &canvas->transform());
    ball->TimeBar = make("TimeBar", &canvas->transform());
    ball->shieldPanel = make("ShieldPanel", &canvas->transform());
    ball->shieldBar = make("ShieldBar", &ball->shieldPanel->transform());
    ball->shieldTxt = make("ShieldTxt", &ball->shieldPanel->transform());
    ball->speedPanel = make("SpeedPanel", &canvas->transform());
    ball->speedBar = make("SpeedBar", &ball->speedPanel->transform());
    ball->speedTxt = make("SpeedTxt", &ball->speedPanel->transform());
    ball->boosterJumpButton = make("ButtonJump", &canvas->transform());
    ball->boosterSpeedButton = make("ButtonSpeed", &canvas->transform());
    ball->boosterShieldButton = make("ButtonShield", &canvas->transform());
    ball->shieldAnim = make("Shield", &b->transform());
    ball->jumpFX = make("JumpFX", &b->transform());
    ball->speedFX = make("SpeedFX", &b->transform());
    ball->deadElectricFX = make("ElectricFX", &b->transform());
    ball->deadElectricFX2 = make("ElectricFX2", &b->transform());
    ball->shieldTime = 5;
    ball->shieldRecoverTime = 10;
    ball->speedUpTime = 4;
    ball->checkPointTimeLeft = 3;
    ball->maxSpeed = 8;
    ball->speedForce = 600;
    ball->jumpForce = 300;
    if (withCamera) {
      GameObject* rig = world.createObject("Main Camera", nullptr, true);
      rig->tag = "MainCamera";
      rig->transform().setPosition(at + Vec3(0, 3, -7));
      camera = rig->addComponent<CameraController>();
      ball->theCamera = rig;
      world.finishBuilding(*rig);
    }
    world.finishBuilding(*b);
    step();
    return ball;
  }
  virtual void addBody(GameObject&) {}
  // The real ball and camera rig templates, made by `place` from a fixture's content, with
  // the screen references a round scene would give them: a long clock, three gems to take,
  // a fall below `lowest`, the checkpoint where the ball starts.
  PlayerController* realBall(const std::function<GameObject*(const std::string&, Vec3)>& place, Vec3 at,
                             float lowest) {
    canvas = make("Canvas");
    GameObject* b = place("round/Ball", at);
    b->name = "Player";
    ball = b->getComponent<PlayerController>();
    ball->winText = make("WinText", &canvas->transform());
    ball->countText = counter("Count");
    GameObject* rig = place("round/CameraRig", at + Vec3(0, 3, -7));
    camera = rig->getComponent<CameraController>();
    ball->theCamera = rig;
    step();
    ball->setTimeLeft(300);
    ball->setItemsToTake(3);
    ball->setLowestPoint(lowest);
    ball->setCheckPoint(at.x, at.y, at.z);
    return ball;
  }

  void step(int frames = 1, double dt = 1.0 / 50) {
    for (int i = 0; i < frames; ++i) world.frame(dt);
  }
  void seconds(double s, double dt = 1.0 / 50) { step(static_cast<int>(s / dt + 0.5), dt); }
  // Starts the clock (the go button); a round not yet handed its values gets a long
  // clock and gems to take, so it does not end by itself.
  void start() {
    if (ball->getTotalTime() == 0) ball->setTimeLeft(300);
    if (ball->getItemsToTake() == 0) ball->setItemsToTake(5);
    ball->setPaused(false);
  }
  Collision with(GameObject* o) {
    Collision c;
    c.gameObject = o;
    return c;
  }
  std::string text(GameObject* o) { return round::text(o); }
  int soundCount(const std::string& what) {
    int n = 0;
    for (auto& s : round::scripted().sounds) n += s == what;
    return n;
  }

  World world;
  GameObject* canvas = nullptr;
  PlayerController* ball = nullptr;
  CameraController* camera = nullptr;
};

}  // namespace kv::testing
