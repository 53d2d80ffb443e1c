/*
 * Runs the ball through a round: a life is staked at the start, input becomes force on the ball,
 * falls lead back to a checkpoint, and the clock, the lives or the last gem end it. The fixed step
 * moves the ball and runs the booster timers; the frame step runs the clock, reads the booster
 * keys and decides falls and ends. Both obey the flags paused and loadingCheckPoint, while
 * contacts and triggers supply the ground state, the counts and the checkpoint. Profile changes
 * that get saved begin by reading the stored profile again.
 */
#include "game/ball/player_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/ball/round_platform.h"
#include "game/ball/round_platform_render.h"
#include "game/ball/control_keys.h"
#include "game/camera_controls/camera_controller.h"
#include "game/course/hazards/checkpoint.h"
#include "game/profile/analytics.h"
#include "game/profile/save_load_manager.h"
#include "game/results/scene_exit.h"
#include "game/profile/value_ranges.h"

namespace kv {
namespace {

// rfind from position 0 can match only at the start, so the rest of the string is not searched.
bool startsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool contains(const std::string& s, std::string_view p) { return s.find(p) != std::string::npos; }

// snprintf cuts a text that is too long for the buffer, so a huge value gives a shortened number
// and no overrun.
std::string fmt2(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// A profile freshly read from the save file (a neutral one when there is none).
PlayerData loadProfile() {
  if (auto p = SaveLoadManager::LoadPrefs()) return *p;
  return PlayerData{};
}

// An absent skill reads 0 (without the profile's warning: most players lack most skills);
// a stored one is held to what its rule can use.
float skillOrZero(const PlayerData& p, int id) {
  for (auto& s : p.skills)
    if (s.id == id) return stored::skill(id, p.getSkillValue(id));
  return 0.f;
}

void advanceChallenge(PlayerData& p, const std::string& type) {
  if (p.weekChallenge) p.weekChallenge->increaseChallengeValue(type);
}

}  // namespace

// With `min`, 125.7 gives "2:05"; without it, the whole seconds, "125". Fractions are cut, not
// rounded, which is why the booster countdowns add 1 before calling this.
std::string PlayerController::parseTimeText(float time, bool min) {
  int s = static_cast<int>(std::fmod(time, 60.f));
  std::string secs = (s <= 9 ? "0" : "") + std::to_string(s);
  if (min) return std::to_string(static_cast<int>(time / 60.f)) + ":" + secs;
  return std::to_string(static_cast<int>(time));
}

// ---- set-up ----

void PlayerController::onCreate() {
  // The end reason until another is set: the clock, the lives and the last gem write theirs before
  // calling GameOver, so an end from any other caller reports this one.
  wayToEnd = "Resign";
  playerData = loadProfile();
  // A limit far below the course until the real one is set, so the ball does not count as fallen
  // before that.
  lowestPoint = -1000;

  // Skills, in the order 3, 4, 2, 5, 6; an absent skill reads 0.
  auto skill = [this](int id) { return skillOrZero(playerData, id); };
  // The skills add to the current values, so this must run once per ball. The casts drop
  // fractions: a skill of 2.7 adds 2. Skill 6 is subtracted, as it shortens the wait between
  // shields.
  speedBoosterForce += skill(3);
  speedUpTime += static_cast<int>(skill(4));
  jumpForce += static_cast<int>(skill(2));
  shieldTime += static_cast<int>(skill(5));
  shieldRecoverTime -= static_cast<int>(skill(6));

  round::setBool(shieldAnim, "shield", false);
  for (GameObject* fx : {jumpFX, speedFX, deadElectricFX, deadElectricFX2}) round::stopFx(fx);
  round::setFill(shieldBar, 0);
  round::setFill(speedBar, 0);
  setCalibration();

  // A helper the fixed step places at the camera's desired position and turns toward the ball, to
  // read steering directions from.
  auxCamPosition = world().createObject("auxCamPosition", &transform());

  isDying = false;
  paused = true;
  deads = 0;
  // Reads as a used-up boost while speedUpTime is below 100; the first step without a boost sets
  // it to 0, where the next boost starts counting.
  speedUpCounter = 100;
  shieldCounter = static_cast<float>(shieldTime);
  // Recovery starts complete, so the first step without a shield takes the "recovered" branch at
  // once and hides the panel.
  shieldCounterRecovery = static_cast<float>(shieldRecoverTime);
  // Kept before recharging paints the bar red; a running shield puts this colour back.
  shieldBarColor = round::color(shieldBar);
  distToGround = round::colliderHalfHeight(gameObject());
  checkpoint = transform().position();
  gottenItems = 0;
  loadingCheckPoint = false;
  round::setText(winText, "");

  // The selected ball skin.
  for (const auto& item : playerData.shopElements)
    if (item.GroupId().rfind("marble", 0) == 0 && item.Selected()) {
      round::render::applyLook(gameObject(), materials, meshes, item.Id());
      break;
    }
}

// Chooses between three starts. Tutorial and developer rounds stake nothing, a profile without
// lives goes back to the menu, and any other round is stored as lost with its life already taken
// while it is still being played.
void PlayerController::onStart() {
  if (tutorialMode || developerMode) {
    round::setText(livesText, std::to_string(playerData.livesNumber));
    // Boosters without count. ("<>" would read as the mark of a missing text.)
    for (GameObject* t : {boosterSpeedText, boosterJumpText, boosterShieldText}) round::setText(t, kUnlimited);
    lowestPoint = -30;
  } else if (auto saved = SaveLoadManager::LoadPrefs(); saved && saved->getLivesNumber() <= 0) {
    // No life to stake: the round is not played or scored; the menu offers the advert.
    noLifeToStake = true;
    logWarn("Ball: no life to stake; back to the main menu");
    leaveSceneTo(world(), WindowsLoading::MAIN);
    return;
  } else {
    loseLive("lostRounds");
    SaveLoadManager::stakeRound(this);
    showBooster(boosterSpeedText, playerData.boosterSpeed);
    showBooster(boosterJumpText, playerData.boosterJump);
    showBooster(boosterShieldText, playerData.boosterShield);
  }
  changePlayerSfxVolume();
  round::stopComplex(&gameObject(), "complex");
  Analytics::eventLevelStart();
}

// Pairs with stakeRound in onStart, but also runs for a ball that staked nothing, such as one in a
// tutorial.
void PlayerController::onDestroy() { SaveLoadManager::endRoundStake(this); }

void PlayerController::showBooster(GameObject* text, int count) { round::setText(text, std::to_string(count)); }

// The fixed step calls this whenever it runs the shield timers; the remembered key lets only a
// change of caption through to the text and colour.
void PlayerController::showShieldLabel(const char* key) {
  // The red bar that fills after a shield is the wait for the next one; the caption says so.
  if (!shieldLabel || shieldLabelKey_ == key) return;
  // Taken at the first caption, before this method can have turned the label red.
  if (shieldLabelKey_.empty()) shieldLabelColor_ = round::color(shieldLabel);
  shieldLabelKey_ = key;
  round::setText(shieldLabel, round::localized(world(), key));
  // Red like the bar while recharging, the panel's own colour while the shield runs.
  bool recharging = std::string_view(key) == "shield_recharging";
  round::setColor(shieldLabel, recharging ? Color{1.f, 0.45f, 0.45f, 1.f} : shieldLabelColor_);
}

void PlayerController::saveProfile() {
  // A failed save is logged and the round goes on with the copy in memory.
  if (auto r = SaveLoadManager::SavePrefs(playerData); !r) logWarn("Ball: profile not saved: " + r.error);
}

// Others save the profile during the round (the course generator adapts the difficulty
// after the ball was made, pickups save their own copy): every save of the ball starts
// from what is stored, so it never writes an older copy back.
void PlayerController::reloadProfile() {
  // When nothing can be read, the copy in memory stays as it is.
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(*p);
}

void PlayerController::loseLive() { loseLive(nullptr); }

// With 3 lives stored, a round's start saves 2 and still shows 3. With 1 it saves 0 and shows 1; a
// fall then makes the count -1, which onFrame takes as the end of the round.
void PlayerController::loseLive(const char* alsoCount) {
  if (tutorialMode) return;
  reloadProfile();
  if (alsoCount) playerData.increaseStatItem(alsoCount);
  playerData.livesNumber = stored::add(playerData.livesNumber, -1);
  playerData.livesRefillTime = clock().localTicks();
  playerData.increaseStatItem("lostLives");
  saveProfile();
  // The life in play is shown as still held.
  round::setText(livesText, std::to_string(static_cast<int64_t>(playerData.livesNumber) + 1));
}

// The resting tilt that the fixed step subtracts from the accelerometer; with nothing stored it is
// 0 and the tilt counts in full.
void PlayerController::setCalibration() {
  calibration = {prefs().getFloat("CalX", 0), prefs().getFloat("CalY", 0)};
}

void PlayerController::changePlayerSfxVolume() {
  // The stored volume is linear (0..1); the mixer speaks decibels, and 0 is silence.
  float v = prefs().getFloat("SfxVol", 0.75f);
  // 1 gives 0 dB, 0.75 about -2.5 dB and 0.1 gives -20 dB. Zero is handled apart because its
  // logarithm is minus infinity, and the maximum holds tiny values at the same floor.
  float db = v > 0 ? std::max(-80.f, 20.f * std::log10(v)) : -80.f;
  round::changeExposedVolume(&gameObject(), "master", db, 0);
  // Remembered so that onFrame touches the mixer only when the stored volume differs.
  appliedSfxVol_ = v;
}

// Sets the total as well, which is the full length of the time bar; time pick-ups later raise only
// timeLeft.
void PlayerController::setTimeLeft(float t) {
  timeLeft = totalTime = t;
  round::setText(timeText, parseTimeText(timeLeft, true));
}

void PlayerController::setItemsToTake(int n) {
  // Outside the tutorial, setCountText ends the round as a success when this total is not above
  // the gems already taken, so pass the real count.
  totalItems = n;
  setCountText();
}

// The limit for the "checkpoint" message; onFrame puts the ball back one more offset down. With y
// = 0 and an offset of 5, the message comes at -5 and the respawn at -10.
void PlayerController::setLowestPoint(float y) { lowestPoint = y - lowesPointOffset; }

void PlayerController::setCheckPoint(float x, float y, float z) { checkpoint = {x, y, z}; }

// ---- pausing ----

void PlayerController::setPaused(bool p) {
  // Without a staked life the round must not start while the scene is being left, so only pausing
  // is let through.
  if (noLifeToStake && !p) return;
  paused = p;
  World& w = world();
  round::setUseGravity(gameObject(), !p);
  round::keepScreenOn(w, !p);
  w.time().timeScale = p ? 0.f : 1.f;
  // Relies on GameOver setting gameOver before it pauses: a plain pause silences the audio, while
  // the end of the round moves it to the "Result" mix.
  if (!gameOver) {
    round::audioPaused(w, w.time().timeScale == 0);
  } else {
    round::transitionTo(w.findWithTag("Audio"), "Result");
    // The fixed step no longer reaches its own code for ending the boost once the round is paused
    // for good, so the effect and its sound are ended here.
    if (round::fxPlaying(speedFX)) {
      round::stopFx(speedFX);
      round::stopComplex(&gameObject(), "complexSpeedProgress");
      round::play(&gameObject(), "complexSpeedEnd");
    }
  }
}

// ---- motion ----

bool PlayerController::groundWithin(float distance) {
  // The ray starts at the ball's centre, so callers add distToGround: distToGround + 0.1 allows a
  // gap of 0.1 under the ball.
  return round::raycast(world(), transform().position(), -kUp, distance, true, &gameObject()).hit;
}

// One physics step. A paused or counting-down ball is held still; otherwise input is read, limited
// and turned to the camera's view, then pushes the ball while the booster timers advance. The
// speed measured at the end is what the next step compares with the top speed.
void PlayerController::onFixedStep() {
  GameObject& self = gameObject();
  const float dt = world().time().fixedDeltaTime;
  bool measure = true;

  if (paused) {
    // The motion is dropped, not stored, so the ball resumes from rest.
    round::setVelocity(self, Vec3(0));
    round::setAngularVelocity(self, Vec3(0));
    measure = false;
  } else if (loadingCheckPoint) {
    if (!isDying) {
      round::setVelocity(self, Vec3(0));
      round::setAngularVelocity(self, Vec3(0));
      // Repeated in each step of the countdown, so that nothing moves the ball off the spot until
      // loadCheckPoint clears the flag.
      round::teleport(self, respawnAt_);
    }
  } else if (!isDying) {
    // Input.
    if (prefs().getInt("ControlType", 1) != 0) {
      Vec2 s = round::stick(leftPad);
      inX = s.x;
      inY = s.y;
    } else {
      Vec2 a = round::accelerometer(world());
      // The tilt is rounded to hundredths, so smaller jitter does not steer. A tilt of 0.317 with
      // a calibration of 0.02 gives (0.32 - 0.02) * 2 = 0.6.
      inX = (static_cast<float>(roundDigits(a.x, 2)) - calibration.x) * 2;
      inY = (static_cast<float>(roundDigits(a.y, 2)) - calibration.y) * 2;
    }
    // Desktop keys steer too; they take over while held.
    float kh = round::axis(world(), "Horizontal"), kv = round::axis(world(), "Vertical");
    // A key on either axis replaces both values, so a single held key is not mixed with a leaning
    // stick or tilt.
    if (kh != 0 || kv != 0) {
      inX = kh;
      inY = kv;
    }
    // Limit.
    float limit = 1;
    // Steering is weak on ice and in the air. The test for falling needs !grounding too: at a
    // deck's rim the ray from the centre can miss the ground while the ball still touches it.
    if (ice || (falling && !grounding)) {
      inX *= 0.25f;
      inY *= 0.25f;
      limit = 0.25f;
    }
    float sq = inX * inX + inY * inY;
    // Two keys held at once give (1, 1), a squared length of 2; k is then about 0.707 and the
    // length 1, so a diagonal does not push harder. The limit is above 0, so the root is not 0
    // here.
    if (sq > limit) {
      float k = limit / std::sqrt(sq);
      inX *= k;
      inY *= k;
    }
    round::setText(debugText, "X: " + std::to_string(inX) + " Y: " + std::to_string(inY));
    moveHorizontal = inX;
    moveVertical = inY;

    // A ball put back at a checkpoint stays where it landed until the player steers.
    if (restUntilSteered_) {
      if (inX != 0 || inY != 0) {
        restUntilSteered_ = false;
      } else {
        Vec3 v = round::velocity(self);
        // Only downward speed survives, so the ball can settle on the deck but neither roll nor
        // bounce: (1, 2, 0) becomes rest and (1, -3, 0) becomes (0, -3, 0).
        round::setVelocity(self, {0, std::min(v.y, 0.f), 0});
        round::setAngularVelocity(self, Vec3(0));
      }
    }

    // Direction relative to the camera.
    Vec3 ballPos = transform().position();
    if (auto* cam = theCamera ? theCamera->getComponent<CameraController>() : nullptr) {
      auxCamPosition->transform().setPosition(cam->getDesiredPosition());
      auxCamPosition->transform().lookAt(ballPos);
    }
    Vec3 D = auxCamPosition->transform().transformDirection(Vec3(moveHorizontal, 0, moveVertical));
    // Keeps the push level. The rest is not scaled back up, so a helper looking 60 degrees down
    // turns a forward input of 1 into a push of 0.5.
    D.y = 0;

    if (speedOn && speedUpCounter < speedUpTime) {
      if (firstImpulse) {
        // Not scaled by the step time: the opening push.
        round::addForce(self, D * speedForce * 0.5f * speedBoosterForce);
        round::playComplex(&self, "complexSpeedInit");
        round::playComplex(&self, "complexSpeedProgress");
        firstImpulse = false;
      }
      speedUpCounter += dt;
      // pVel is the speed from the previous step. At the top speed the push just stops, nothing
      // brakes the ball; the boost raises the cap and the force by the same factor.
      if (pVel < maxSpeed * speedBoosterForce) round::addForce(self, D * speedBoosterForce * speedForce * dt);
      if (!round::fxPlaying(speedFX)) round::playFx(speedFX);
      if (speedPanel) speedPanel->setActive(true);
      // The added 1 makes up for the cut fraction: a boost of 5 seconds starts at "5" and shows
      // "1" during its last second.
      round::setText(speedTxt, parseTimeText(speedUpTime - speedUpCounter + 1, false));
      round::setBool(speedHint, "fadeOut", false);
      round::setFill(speedBar, (speedUpTime - speedUpCounter) / speedUpTime);
    } else {
      speedOn = false;
      // Held at 0 while no boost runs, which is what gives the next one its full time.
      speedUpCounter = 0;
      if (pVel < maxSpeed) round::addForce(self, D * speedForce * dt);
      if (round::fxPlaying(speedFX)) {
        round::stopFx(speedFX);
        round::stopComplex(&self, "complexSpeedProgress");
        round::playPauseDelayed(&self, "complexSpeedEnd");
      }
      if (speedPanel) speedPanel->setActive(false);
      if (shieldHint && !shieldHint->activeSelf()) round::setBool(shieldHint, "fadeOut", true);
    }

    if (isShield()) {
      shieldCounter -= dt;
      if (shieldPanel) shieldPanel->setActive(true);
      round::setBool(shieldHint, "fadeOut", false);
      round::setColor(shieldBar, shieldBarColor);
      round::setFill(shieldBar, shieldCounter / shieldTime);
      showShieldLabel("shield_active");
      round::setText(shieldTxt, parseTimeText(shieldCounter + 1, false));
      // The counter is refilled before the switch-off because the branch below takes one that is
      // not full for a shield ended early. shield() toggles, so with the shield on this call ends
      // it.
      if (shieldCounter <= 0) {
        shieldCounterRecovery = 0;
        shieldCounter = static_cast<float>(shieldTime);
        shield();
      }
    } else {
      float r;
      // The player ended the shield early, and the unused time counts toward the recovery: with 3
      // of 5 seconds left and a recovery time of 10, about 7 remain to wait.
      if (shieldCounter < shieldTime) {
        r = shieldCounter;
        shieldCounter = static_cast<float>(shieldTime);
      } else {
        r = shieldCounterRecovery;
      }
      shieldCounterRecovery = r + dt;
      round::setColor(shieldBar, Color{1, 0, 0, 1});
      round::setFill(shieldBar, shieldCounterRecovery / shieldRecoverTime);
      showShieldLabel("shield_recharging");
      round::setText(shieldTxt, parseTimeText(shieldRecoverTime - shieldCounterRecovery + 1, false));
      if (shieldHint && !shieldHint->activeSelf()) round::setBool(shieldHint, "fadeOut", true);
      if (shieldCounterRecovery >= shieldRecoverTime) {
        // Allows the next shield. The recovery goes on counting from 0 behind the hidden panel,
        // but the wait returns only when a shield is switched off.
        shieldWaitingOn = false;
        shieldCounterRecovery = 0;
        shieldCounter = static_cast<float>(shieldTime);
        if (shieldPanel) shieldPanel->setActive(false);
      }
    }

    if (rollingDrag > 0 && grounding) {
      Vec3 v = round::velocity(self);
      // The decay is exponential, so the slowing per second does not depend on the step length: a
      // drag of 0.5 and a step of 0.02 keep 99% of the speed. The vertical speed is left alone, so
      // falls are not slowed.
      float k = std::exp(-rollingDrag * dt);
      round::setVelocity(self, {v.x * k, v.y, v.z * k});
    }
  }

  if (measure) {
    pVel = glm::length(round::velocity(self));
    round::setText(speedText, fmt2(pVel) + "X: " + fmt2(inX) + " Y: " + fmt2(inY));
    round::setX(&self, pVel / (maxSpeed * speedBoosterForce));
  }
  // Only sets the flag; a new ground contact in onContactBegin clears it.
  if (!groundWithin(distToGround + 0.5f)) falling = true;
}

// ---- boosters ----

GameObject* PlayerController::hintOf(GameObject* counter) {
  if (!counter) return nullptr;
  Transform* parent = counter->transform().parent();
  return parent && parent->childCount() > 0 ? &parent->child(0)->gameObject() : nullptr;
}

void PlayerController::jumpBooster() {
  // Read again before the count is checked, so boosters are judged and spent from the stored
  // number. The tutorial keeps its copy and spends nothing.
  if (!tutorialMode) reloadProfile();
  if (playerData.boosterJump <= 0 && !tutorialMode) {
    round::setInteractable(boosterJumpButton, false);
    return;
  }
  startRoutine(hintPanel(boosterJumpText));
  // A press in the air shows the hint but costs no booster, since the spending comes after this
  // test.
  if (!groundWithin(distToGround + 0.1f)) return;
  round::addForce(gameObject(), Vec3(0, jumpForce, 0));
  round::playFx(jumpFX);
  round::play(&gameObject(), "jump");
  if (!tutorialMode) {
    playerData.boosterJump -= 1;
    playerData.increaseStatItem("jumpUsed");
    saveProfile();
    showBooster(boosterJumpText, playerData.boosterJump);
  }
}

void PlayerController::speedBooster() {
  if (!tutorialMode) reloadProfile();
  if (playerData.boosterSpeed <= 0 && !tutorialMode) {
    round::setInteractable(boosterSpeedButton, false);
    return;
  }
  // The timer is not reset here; it already stands at 0 when no boost is running.
  speedOn = true;
  firstImpulse = true;
  startRoutine(hintPanel(boosterSpeedText));
  if (!tutorialMode) {
    playerData.boosterSpeed -= 1;
    playerData.increaseStatItem("speedUsed");
    saveProfile();
    showBooster(boosterSpeedText, playerData.boosterSpeed);
  }
}

bool PlayerController::isShield() const { return round::getBool(shieldAnim, "shield"); }

// Works as a toggle: a press while the shield runs ends it, and the time left shortens the
// recovery in the fixed step.
void PlayerController::shield() {
  if (isShield()) {
    round::setBool(shieldAnim, "shield", false);
    // Blocks a new shield until the fixed step has counted the recovery to its end.
    shieldWaitingOn = true;
    round::play(&gameObject(), "shieldOff");
    return;
  }
  if (shieldWaitingOn || isDying) return;
  if (!tutorialMode) reloadProfile();
  if (playerData.boosterShield > 0 || tutorialMode) {
    startRoutine(hintPanel(boosterShieldText));
    round::play(&gameObject(), "shieldOn");
    round::setBool(shieldAnim, "shield", true);
    if (!tutorialMode) {
      playerData.boosterShield -= 1;
      playerData.increaseStatItem("shieldUsed");
      saveProfile();
      showBooster(boosterShieldText, playerData.boosterShield);
    }
  } else {
    round::setInteractable(boosterShieldButton, false);
  }
}

void PlayerController::clearCountHint() {
  if (GameObject* hint = hintOf(countText)) {
    round::setBool(hint, "fadeOut", true);
    hint->setActive(false);
  }
}

// Shows the hint beside a counter, then fades it after about a second. If the object found is
// active but has no animator, the first child one level higher is tried instead; finding none ends
// the routine quietly.
Routine PlayerController::hintPanel(GameObject* go) {
  GameObject* hint = hintOf(go);
  if (hint && hint->activeSelf() && !round::hasAnimator(hint)) {
    logWarn("No hintObject on the parent: " + hint->name + " has no animator");
    Transform* p = go->transform().parent();
    Transform* gp = p ? p->parent() : nullptr;
    hint = gp && gp->childCount() > 0 ? &gp->child(0)->gameObject() : nullptr;
  }
  if (!hint) co_return;
  hint->setActive(true);
  round::setBool(hint, "fadeOut", false);
  for (;;) {
    co_await WaitSeconds{1};
    // A pause keeps the hint up and the check repeats. The end of the round also pauses, so
    // gameOver lets the hint fade then.
    if (!paused || gameOver) {
      round::setBool(hint, "fadeOut", true);
      co_return;
    }
  }
}

Routine PlayerController::noGravity() {
  round::setUseGravity(gameObject(), false);
  co_await WaitSeconds{0.5f};
  round::setUseGravity(gameObject(), true);
}

// ---- supervision ----

void PlayerController::onFrame() {
  // The effects slider moves while the round is paused; the ball's sounds follow it now.
  if (prefs().getFloat("SfxVol", 0.75f) != appliedSfxVol_) changePlayerSfxVolume();
  // GameOver pauses too, so nothing below runs in the frames after the round has ended.
  if (paused) return;
  World& w = world();
  const float dt = w.time().deltaTime;
  // Booster keys are ignored during the countdown, so none is spent on a ball that is held in
  // place.
  if (!gameOver && !loadingCheckPoint) boosterKeys();
  round::setFill(TimeBar, totalTime != 0 ? timeLeft / totalTime : 0.f);
  if (!developerMode) timeLeft -= dt;
  round::setText(timeText, parseTimeText(timeLeft, true));

  if (loadingCheckPoint) {
    loadCheckPoint();
  } else {
    float y = transform().position().y;
    if (y <= lowestPoint) round::setText(winText, round::localized(w, "checkpoint"));
    if (y <= lowestPoint - lowesPointOffset || deadElectric) {
      respawn();
      // Starts the countdown in the frame of the fall. The flag is already cleared when that fall
      // cost the last life, and then no countdown shows.
      if (loadingCheckPoint) loadCheckPoint();
    }
  }

  // Half-even rounding turns 0.5 into 0, so the round ends with half a second left, when the text
  // already reads "0:00".
  if (roundHalfEven(timeLeft) <= 0 && !tutorialMode) {
    if (!gameOver) wayToEnd = "time out";
    GameOver();
  }

  // A count of -1 means the fall in respawn just above took more than the last staked life.
  if (playerData.livesNumber < 0 && !tutorialMode && !developerMode) {
    if (!gameOver) {
      reloadProfile();
      if (playerData.livesNumber < 0) {
        // Gives back the life that went below zero, so the stored -1 becomes 0.
        playerData.livesNumber += 1;
        playerData.livesRefillTime = clock().localTicks();
        saveProfile();
      }
      wayToEnd = "deads";
      GameOver();
    } else {
      // The round already ended this frame (the clock ran out): that end stands, but the
      // staked life still comes back so the profile never keeps a negative count. The
      // result screen may have saved since, so change the stored profile, not our copy.
      ++endRequests_;
      PlayerData p = loadProfile();
      if (p.livesNumber < 0) {
        p.livesNumber += 1;
        p.livesRefillTime = clock().localTicks();
        if (auto r = SaveLoadManager::SavePrefs(p); !r) logWarn("Ball: profile not saved: " + r.error);
      }
      // Takes over the stored count, so the copy in memory does not stay negative.
      playerData.livesNumber = p.livesNumber;
    }
  }
}

namespace {

// A booster button the player can see and press: shown, not shrunk away with the round's
// controls, and enabled.
bool pressable(GameObject* button) {
  if (!button || !button->activeInHierarchy() || !round::interactable(button)) return false;
  for (Transform* t = &button->transform(); t; t = t->parent())
    if (t->localScale().x == 0 || t->localScale().y == 0) return false;
  return true;
}

bool anyKeyDown(World& w, RoundAction a) {
  for (const std::string& k : keysFor(a))
    if (round::keyDown(w, k)) return true;
  return false;
}

}  // namespace

// The booster keys do what the booster buttons do, while the buttons are on show. With
// the development keys on, Space is the developer's jump instead: no booster is spent.
void PlayerController::boosterKeys() {
  World& w = world();
  const bool devJump = developerKeys && round::keyDown(w, "space");
  if (devJump && groundWithin(distToGround + 0.1f)) {
    round::addForce(gameObject(), Vec3(0, jumpForce, 0));
    round::playFx(jumpFX);
  }
  if (!devJump && anyKeyDown(w, RoundAction::JumpBooster) && pressable(boosterJumpButton)) jumpBooster();
  if (anyKeyDown(w, RoundAction::SpeedBooster) && pressable(boosterSpeedButton)) speedBooster();
  if (anyKeyDown(w, RoundAction::ShieldBooster) && pressable(boosterShieldButton)) shield();
}

// The view after a fall faces the nearest gem still to take, as the round's first view
// faces the way out of the start platform.
void PlayerController::faceNearestGem() {
  auto* cam = theCamera ? theCamera->getComponent<CameraController>() : nullptr;
  if (!cam) return;
  const GameObject* best = nullptr;
  float bestD = 0;
  for (GameObject* g : world().findAllWithTag("PickUp")) {
    // Gems already taken or switched off must not draw the view; with none left, the camera keeps
    // its direction.
    if (g->destroyed() || !g->activeInHierarchy()) continue;
    float d = glm::distance(g->transform().position(), checkpoint);
    if (!best || d < bestD) best = g, bestD = d;
  }
  if (best) cam->faceToward(best->transform().position());
}

// Checkpoints float a few units over the deck. A ball held up there through the countdown
// drops after "Go!", and from the camera's low angle that drop reads as a roll of a tile or
// more back toward the edge: the ball waits on the deck instead.
Vec3 PlayerController::restingPlaceUnder(Vec3 p) {
  // With the checkpoint at height 5, a deck at 2 and a half height of 0.5, the ball waits at 2.5.
  // The minimum keeps it from being lifted above the checkpoint, and with no deck within 8 units
  // it stays at `p`.
  auto h = round::raycast(world(), p, -kUp, 8.f, false, &gameObject());
  return h.hit ? Vec3(p.x, std::min(p.y, h.point.y + distToGround), p.z) : p;
}

void PlayerController::respawn() {
  loadingCheckPoint = true;
  if (checkpointPlatform) checkpointPlatform->startCheckpoint();
  deads += 1;
  // Must be read before the flag is cleared on the next line, or an electric death would be
  // counted as a fall.
  const char* cause = deadElectric ? "electricDeath" : "voidFalls";
  deadElectric = false;
  isDying = false;
  if (!tutorialMode && !developerMode) {
    // Reloads and lowers the lives, so the check for a lost last life below sees the current
    // count.
    loseLive(cause);
    SaveLoadManager::stakeFall(this, cause);
  } else
    playerData.increaseStatItem(cause);
  // That fall cost the last life: the round ends in this frame (the lives check below), so
  // there is no respawn to show. Putting the ball back with its "3!", "Go!" would draw
  // both behind the result screen as it fades in.
  if (playerData.livesNumber < 0 && !tutorialMode && !developerMode) {
    loadingCheckPoint = false;
    round::setText(winText, "");
    return;
  }
  // Stored because the fixed step puts the ball back to this spot throughout the countdown.
  respawnAt_ = restingPlaceUnder(checkpoint);
  round::teleport(gameObject(), respawnAt_);
  // Without this the ball would keep the speed of its fall at the new place.
  round::setVelocity(gameObject(), Vec3(0));
  round::setAngularVelocity(gameObject(), Vec3(0));
  restUntilSteered_ = true;
  if (GameObject* cam = world().findWithTag("MainCamera")) cam->transform().setPosition(respawnAt_ + Vec3(0, 3, 0));
  faceNearestGem();
}

void PlayerController::loadCheckPoint() {
  checkPointTimeLeft -= world().time().deltaTime;
  // The number is cut, so 2.4 seconds left show "2!"; from 1 second down the "go" text stands
  // instead.
  if (checkPointTimeLeft > 1)
    round::setText(winText, std::to_string(static_cast<int>(checkPointTimeLeft)) + "!");
  else
    round::setText(winText, round::localized(world(), "go"));
  if (checkPointTimeLeft <= 0) {
    checkPointTimeLeft = 1;
    loadingCheckPoint = false;
    round::setText(winText, "");
  }
}

// Stops the ball and its steering for two seconds. Type 0 is the electric death, which then ends
// in a respawn; other types just release the ball.
Routine PlayerController::die(int type) {
  isDying = true;
  round::setVelocity(gameObject(), Vec3(0));
  round::setAngularVelocity(gameObject(), Vec3(0));
  if (type == 0) {
    round::playFx(deadElectricFX);
    round::playFx(deadElectricFX2);
    round::play(&gameObject(), "electric");
  }
  co_await WaitSeconds{2};
  if (type == 0) {
    // Set only after the wait, so the sparks and sound play before onFrame sees the flag and puts
    // the ball back.
    deadElectric = true;
    round::stopFx(deadElectricFX);
    round::stopFx(deadElectricFX2);
    round::stop(&gameObject(), "electric");
  }
  isDying = false;
}

void PlayerController::setCountText() {
  round::setText(countText, std::to_string(gottenItems) + "/" + std::to_string(totalItems));
  if (gottenItems >= totalItems && !tutorialMode) {
    // The reason of an earlier end is kept, for example when the last gem is touched after the
    // clock ran out.
    if (!gameOver) wayToEnd = "success";
    GameOver();
  }
}

void PlayerController::GameOver(int) {
  // Counted before the return, so requests that come after the end are included.
  ++endRequests_;
  if (gameOver) return;  // a round ends once; a later end changes nothing
  // Must come before setPaused, which uses it to choose between silence and the result mix.
  gameOver = true;
  setPaused(true);
  // A fall's message or a countdown must not stand over the result screen.
  round::setText(winText, "");
  round::stopComplex(&gameObject(), "complexBall");
  if (resultCanvas) {
    resultCanvas->setActive(true);
    // The break leaves after the first target, so one result panel is filled; it gets its values
    // before its score is set.
    for (auto* t : resultCanvas->getComponentsInChildren<RoundResultTarget>(true)) {
      t->setValues(gottenItems, gottenCoins, totalItems, timeLeft, totalTime, deads, wayToEnd);
      t->setScore();
      break;
    }
  }
  if (pauseMenu)
    if (auto* m = pauseMenu->getComponent<RoundEndAction>()) m->endAction();
}

// ---- contacts ----

void PlayerController::onContactBegin(const Collision& c) {
  if (!c.gameObject) return;
  const std::string& tag = c.gameObject->tag;
  if (startsWith(tag, "Wall"))
    round::playRandom(&gameObject(), "wall");
  else if (startsWith(tag, "Rubber"))
    round::playRandom(&gameObject(), "elastic");
  // A landing counts only after a real fall, so rolling from tile to tile does not repeat the
  // sounds.
  if (contains(tag, "Ground") && falling) {
    Transform* parent = c.gameObject->transform().parent();
    // Under a parent named "Bumpy", the landing gives half a second without gravity in place of
    // the sounds.
    if (parent && contains(parent->gameObject().name, "Bumpy")) {
      startRoutine(noGravity());
    } else {
      round::playRandom(&gameObject(), "ground");
      round::playComplex(&gameObject(), "complexBall");
    }
    falling = false;
    round::stopFx(jumpFX);
  }
}

void PlayerController::onContactStay(const Collision& c) {
  // A tile that has been destroyed or switched off must not keep the ball grounded, even if a
  // contact with it is still reported.
  if (!c.gameObject || c.gameObject->destroyed() || !c.gameObject->activeInHierarchy()) return;
  if (c.gameObject->tag != "Ground") return;
  round::changeExposedVolume(&gameObject(), "rollingBall", 0, 10);
  grounding = true;
  Transform* parent = c.gameObject->transform().parent();
  // Set again at each ground contact, so the last tile reported decides; in the air the value
  // stays.
  ice = parent && contains(parent->gameObject().name, "Slid");
}

void PlayerController::onContactEnd(const Collision& c) {
  if (!c.gameObject || c.gameObject->tag != "Ground") return;
  round::changeExposedVolume(&gameObject(), "rollingBall", -80, 1);
  // When the ball crosses a seam, the next onContactStay on the new tile sets this again.
  grounding = false;
}

// Works on a fresh read of the profile, because others save during the round, and then makes it
// the ball's copy. A reward of 0 adds no score, and the tutorial records nothing.
void PlayerController::recordPickup(const std::string& stat, int reward, const std::string& challenge) {
  if (tutorialMode) return;
  PlayerData fresh = loadProfile();
  fresh.increaseStatItem(stat);
  if (reward) fresh.addRewardScore(reward);
  advanceChallenge(fresh, challenge);
  if (auto r = SaveLoadManager::SavePrefs(fresh); !r) logWarn("Ball: profile not saved: " + r.error);
  playerData = fresh;
}

void PlayerController::onTriggerEnter(const Collision& c) {
  if (!c.gameObject) return;
  GameObject& other = *c.gameObject;
  const std::string& tag = other.tag;
  World& w = world();
  const bool vibrateOn = prefs().getInt("Vibrator", 1) == 1;
  if (tag == "PickUp") {
    gottenItems += 1;
    // The last gem ends the round inside this call. recordPickup reads the stored profile
    // afterwards, so whatever was saved by then is kept.
    setCountText();
    round::setFill(GemsBar, totalItems ? static_cast<float>(gottenItems) / totalItems : 1.f);
    round::play(&gameObject(), "gem");
    if (vibrateOn) round::vibrate(w);
    recordPickup("I_gem", 1, "gem");
    startRoutine(hintPanel(countText));
  } else if (tag == "Time") {
    // Skill 8 lengthens the bonus; without it only xtraTime is added.
    timeLeft += xtraTime + skillOrZero(playerData, 8);
    round::play(&gameObject(), "time");
    if (vibrateOn) round::vibrate(w);
    recordPickup("I_time", 0, "time");
    startRoutine(hintPanel(timeText));
  } else if (tag == "Coin") {
    gottenCoins += 1;
    round::play(&gameObject(), "coin");
    if (vibrateOn) round::vibrate(w);
    recordPickup("I_coin", 2, "coin");
  } else if (tag == "Checkpoint") {
    Checkpoint* p = other.getComponentInParent<Checkpoint>();
    // Switches off the previous checkpoint when the ball reaches an inactive one; rolling through
    // the current one again changes nothing.
    if (checkpointPlatform && p && !p->isActive()) checkpointPlatform->deactivate();
    // Three units up, within the 8 that restingPlaceUnder searches for the deck. The place moves
    // even when the trigger has no Checkpoint component.
    checkpoint = other.transform().position() + Vec3(0, 3, 0);
    if (p) {
      checkpointPlatform = p;
      p->activate();
    }
  } else if (tag == "Crystal") {
    round::play(&gameObject(), "gem");
    if (vibrateOn) round::vibrate(w);
    if (tutorialMode) return;
    PlayerData fresh = loadProfile();
    const std::string& n = other.name;
    // The first colour found in the name wins; a name with none of them counts for no statistic or
    // challenge.
    std::string key = contains(n, "Blue")     ? "crystalBlue"
                      : contains(n, "Purple") ? "crystalPurple"
                      : contains(n, "Yellow") ? "crystalYellow"
                      : contains(n, "Green")  ? "crystalGreen"
                                              : "";
    if (!key.empty()) {
      advanceChallenge(fresh, key);
      fresh.increaseStatItem(key);
    }
    if (auto r = SaveLoadManager::SavePrefs(fresh); !r) logWarn("Ball: profile not saved: " + r.error);
    playerData = fresh;
  }
}

}  // namespace kv
