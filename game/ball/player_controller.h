// The ball of a round. It holds the round's state: the clock, the gems, coins and lives,
// the three boosters with their timers and panels, the respawn point and how the round
// ended. Every physics step it pushes itself along the player's input taken relative to
// the follow camera; every frame it watches the clock and the fall height; contacts and
// trigger volumes count pickups, move the checkpoint and detect landings.
//
// Scene references (UI texts, bars, panels, buttons, effects, the shield animator, the
// stick) are the objects that carry those engine parts; see round_platform.h.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/mesh.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"
#include "game/profile/player_data.h"

namespace kv {

class Checkpoint;

// The result screen implements this; the ball hands it the round's counts when it ends.
class RoundResultTarget {
 public:
  virtual ~RoundResultTarget() = default;
  virtual void setValues(int gottenItems, int gottenCoins, int totalItems, float timeLeft, float totalTime,
                         int falls, const std::string& wayToEnd) = 0;
  virtual void setScore() = 0;
};

// The pause menu implements this; it hides the round controls when the round ends.
class RoundEndAction {
 public:
  virtual ~RoundEndAction() = default;
  virtual void endAction() = 0;
};

class PlayerController : public Component {
  KV_COMPONENT(PlayerController)
 public:
  // The development keys (Space jumps without spending a booster): on only when the
  // program runs with its developer tools (--dev-tools). Class-wide; tests reset it.
  static inline bool developerKeys = false;

  // ---- tuning, set in the scene ----
  bool developerMode = false;
  // Set when the round found no life to stake: it leaves for the menu and never starts.
  bool noLifeToStake = false;
  // Candidate looks; the selected ball skin's id picks one by name (see applyLook).
  // meshes[0] goes with names ending in "_ICO", [1] with "_UV".
  std::vector<Material> materials;
  std::vector<std::shared_ptr<const Mesh>> meshes;
  GameObject* theCamera = nullptr;
  float speedForce = 5;
  float jumpForce = 100;
  float speedBoosterForce = 1.1f;
  int speedUpTime = 5;
  int shieldTime = 5;
  int shieldRecoverTime = 10;
  float lowesPointOffset = 20;
  float checkPointTimeLeft = 3;
  float maxSpeed = 8;
  // Horizontal speed shed per second while the ball touches the ground (0: none), so it
  // settles soon after the keys are let go; falls and jumps keep their pace.
  float rollingDrag = 0;
  int xtraTime = 15;
  GameObject *timeText = nullptr, *countText = nullptr, *livesText = nullptr, *winText = nullptr,
             *debugText = nullptr, *speedText = nullptr;
  GameObject *boosterSpeedText = nullptr, *boosterJumpText = nullptr, *boosterShieldText = nullptr;
  GameObject *GemsBar = nullptr, *TimeBar = nullptr;
  GameObject *resultCanvas = nullptr, *pauseMenu = nullptr;
  GameObject *shieldPanel = nullptr, *shieldHint = nullptr, *shieldBar = nullptr, *shieldTxt = nullptr;
  GameObject *speedPanel = nullptr, *speedHint = nullptr, *speedBar = nullptr, *speedTxt = nullptr;
  GameObject *boosterJumpButton = nullptr, *boosterSpeedButton = nullptr, *boosterShieldButton = nullptr;
  GameObject *jumpFX = nullptr, *speedFX = nullptr, *deadElectricFX = nullptr, *deadElectricFX2 = nullptr;
  GameObject* leftPad = nullptr;
  GameObject* shieldAnim = nullptr;
  // The shield panel's caption: what the bar shows (the shield running, or the wait for
  // the next one). Optional.
  GameObject* shieldLabel = nullptr;

  // ---- set-up of a round (course generator, tutorial) ----
  void setTimeLeft(float t);
  void setItemsToTake(int n);
  void setLowestPoint(float y);
  void setCheckPoint(float x, float y, float z);
  Vec3 getCheckpoint() const { return checkpoint; }
  float getTimeLeft() const { return timeLeft; }
  int getItemsToTake() const { return totalItems; }
  int getGottenItems() const { return gottenItems; }
  void setGottenItems(int n) { gottenItems = n; }

  // ---- round flow ----
  void setPaused(bool p);
  bool isPaused() const { return paused; }
  void jumpBooster();
  void speedBooster();
  void shield();
  bool isShield() const;
  void setCountText();
  // Ends the round (the argument is ignored). A round already over ignores it.
  void GameOver(int = 0);
  Routine die(int type);
  void loadCheckPoint();
  void loseLive();
  Routine hintPanel(GameObject* go);
  Routine noGravity();
  void setCalibration();
  void changePlayerSfxVolume();
  static std::string parseTimeText(float time, bool min);

  bool IsDying() const { return isDying; }
  void IsDying(bool v) { isDying = v; }
  bool DeadElectric() const { return deadElectric; }
  void DeadElectric(bool v) { deadElectric = v; }
  bool getTutorialMode() const { return tutorialMode; }
  void setTutorialMode(bool v) { tutorialMode = v; }
  bool getDeveloperMode() const { return developerMode; }

  // Read-outs for the round screen, the autopilot and tests.
  int getGottenCoins() const { return gottenCoins; }
  int getDeads() const { return deads; }
  float getTotalTime() const { return totalTime; }
  float getLowestPoint() const { return lowestPoint; }
  bool isGameOver() const { return gameOver; }
  bool isLoadingCheckPoint() const { return loadingCheckPoint; }
  bool isFalling() const { return falling; }
  bool isGrounding() const { return grounding; }
  bool isSpeedOn() const { return speedOn && speedUpCounter < speedUpTime; }
  float getShieldCounter() const { return shieldCounter; }
  float getShieldCounterRecovery() const { return shieldCounterRecovery; }
  bool isShieldWaiting() const { return shieldWaitingOn; }
  float getSpeedUpCounter() const { return speedUpCounter; }
  const std::string& getWayToEnd() const { return wayToEnd; }
  Vec2 getInput() const { return {inX, inY}; }
  // Turns the follow camera to face the nearest gem still on show (after a fall, at a
  // tutorial retry).
  void faceNearestGem();
  Vec3 restingPlaceUnder(Vec3 p);
  // Takes away the gem counter's "+1" (the tutorial resets the count between exercises).
  void clearCountHint();
  // What a booster counter shows when boosters are not counted (tutorial, developer round).
  static constexpr const char* kUnlimited = "\u221e";
  // How many times the round was ended (a second end is ignored but counted).
  int endRequests() const { return endRequests_; }

  // The tutorial writes these directly.
  int totalItems = 0;
  int gottenItems = 0;
  float timeLeft = 0;
  bool paused = true;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;
  void onFixedStep() override;
  void onFrame() override;
  void onContactBegin(const Collision& c) override;
  void onContactStay(const Collision& c) override;
  void onContactEnd(const Collision& c) override;
  void onTriggerEnter(const Collision& c) override;

 private:
  bool groundWithin(float distance);
  void respawn();
  void boosterKeys();
  void showBooster(GameObject* text, int count);
  void showShieldLabel(const char* key);
  void saveProfile();
  void reloadProfile();
  void loseLive(const char* alsoCount);
  void recordPickup(const std::string& stat, int reward, const std::string& challenge);
  static GameObject* hintOf(GameObject* counter);

  float pVel = 0;
  int gottenCoins = 0, deads = 0;
  float distToGround = 0.5f;
  bool falling = false, grounding = false, ice = false;
  float speedUpCounter = 100, shieldCounter = 0, shieldCounterRecovery = 0;
  bool speedOn = false, firstImpulse = false, shieldWaitingOn = false;
  Vec3 checkpoint{0, 0, 0};
  bool loadingCheckPoint = false, deadElectric = false, isDying = false, gameOver = false;
  float totalTime = 0, lowestPoint = -1000;
  float inX = 0, inY = 0, moveHorizontal = 0, moveVertical = 0;
  GameObject* auxCamPosition = nullptr;
  Vec2 calibration{0, 0};
  PlayerData playerData;
  bool tutorialMode = false;
  Color shieldBarColor{1, 1, 1, 1};
  Checkpoint* checkpointPlatform = nullptr;
  std::string wayToEnd = "Resign";
  int endRequests_ = 0;
  // Put back at a checkpoint: held at rest, whatever it lands on, until steered again.
  bool restUntilSteered_ = false;
  // Where the respawned ball is held through the countdown: on the deck under the checkpoint.
  Vec3 respawnAt_{0, 0, 0};
  float appliedSfxVol_ = -1;
  std::string shieldLabelKey_;
  Color shieldLabelColor_{1, 1, 1, 1};
};

}  // namespace kv
