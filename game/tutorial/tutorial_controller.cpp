#include "game/tutorial/tutorial_controller.h"

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "game/ball/control_keys.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/camera_controls/camera_controller.h"
#include "game/menus/pause_menu.h"
#include "game/profile/analytics.h"
#include "game/shell/localization_manager.h"
#include "game/shell/windows_loading.h"
#include "game/tutorial/tutorial_panel.h"

namespace kv {
namespace {

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since that would match forever.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

void TutorialController::onCreate() {
  lastStepRepeated = false;
  // The value is static and outlives the scene; starting at -1 makes the first nextStep land on 0.
  currentStep = -1;
  if (player) player->setTutorialMode(true);
}

void TutorialController::onStart() {
  Analytics::triggerEvent("Tutorial_started");
  setDoorsBool(world(), "idle", false);
  WindowsLoading::levelToLoad = WindowsLoading::MAIN;
  nextStep();
}

void TutorialController::activateGameControls(bool value) {
  for (GameObject* o : {btnPause, btnMap, ControlBoosters, panelGems, panelLives, panelTime}) show(o, value);
}

// The flag is never cleared after a failure, so the step is tested too: step 8 still shows text 8.
int TutorialController::textIndex() const { return currentStep == 7 && lastStepRepeated ? 9 : currentStep; }

void TutorialController::nextStep() {
  activateGameControls(false);
  // The round's controls go with them (the stick too), and the keys move the dialog's
  // focus again instead of steering: Enter answers it.
  if (pauseMenu) pauseMenu->deactivateGameControls();
  ++currentStep;
  if (player) player->clearCountHint();
  const int k = textIndex();
  logInfo("CURRENT STEP: " + std::to_string(currentStep) + (lastStepRepeated ? "True" : "False"));
  const std::string text = stepText(k);
  show(btnTiltSettings, currentStep == 0 && prefs().getInt("ControlType", 1) == 0);
  if (!tutorialPanel) return;
  tutorialPanel->fillData(text, k >= 0 && k < int(images.size()) ? images[size_t(k)] : std::string());
  tutorialPanel->gameObject().setActive(true);
  shownFor_ = static_cast<int>(input(world()).lastControl());
}

// A text speaks of the controls the player last used: a variant for keys ("_keys") or
// the gamepad ("_pad", else the keys' one, its placeholders naming the gamepad's
// buttons) where one exists, the touch screen's text otherwise.
std::string TutorialController::stepText(int k) {
  const auto kind = input(world()).lastControl();
  const bool keys = kind == Input::ControlKind::Keyboard, pad = kind == Input::ControlKind::Gamepad;
  auto has = [](const std::string& key) {
    return LocalizationManager::instance && LocalizationManager::instance->GetLocalizedValue(key).has_value();
  };
  const std::string base = "tutorial" + std::to_string(k);  // tutorial0 to tutorial9
  std::string key = base;
  if (pad && has(base + "_pad")) key = base + "_pad";
  else if ((keys || pad) && has(base + "_keys")) key = base + "_keys";
  std::string text = round::localized(world(), key);
  if (currentStep == 0) {
    // Tilt players learn the tilt whatever else they pressed.
    const char* hint = prefs().getInt("ControlType", 1) == 0 ? "tutorial01"
                       : keys                                ? "tutorial03"
                       : pad                                 ? "tutorial04"
                                                             : "tutorial02";
    replaceAll(text, "-CONTROL-", round::localized(world(), hint));
  }
  auto name = [&](RoundAction a) { return pad ? padLabel(a) : keyLabel(a); };
  replaceAll(text, "-STEER-", name(RoundAction::Steer));
  replaceAll(text, "-TURN-", name(RoundAction::TurnCamera));
  replaceAll(text, "-JUMP-", name(RoundAction::JumpBooster));
  replaceAll(text, "-SPEED-", name(RoundAction::SpeedBooster));
  replaceAll(text, "-SHIELD-", name(RoundAction::ShieldBooster));
  return text;
}

// A player who picks up another control while a text shows reads it for that control.
void TutorialController::onFrame() {
  if (!tutorialPanel || !tutorialPanel->gameObject().activeSelf() || currentStep < 0) return;
  const int now = static_cast<int>(input(world()).lastControl());
  if (now == shownFor_) return;
  shownFor_ = now;
  const int k = textIndex();
  tutorialPanel->fillData(stepText(k), k >= 0 && k < int(images.size()) ? images[size_t(k)] : std::string());
}

void TutorialController::closeTutorialPanel() {
  World& w = world();
  if (tutorialPanel) tutorialPanel->gameObject().setActive(false);
  if (pauseMenu) pauseMenu->activateGameControls();
  GameObject* rig = w.findWithTag("MainCamera");
  auto* cam = rig ? rig->getComponent<CameraController>() : nullptr;
  auto exercise = [&](int items) {
    if (!player) return;
    // From rest: the world stood still over the dialog, so a ball rolling when the last
    // exercise ended would roll on into this one.
    round::setVelocity(player->gameObject(), Vec3(0));
    round::setAngularVelocity(player->gameObject(), Vec3(0));
    player->setTimeLeft(kExerciseTime);
    player->clearCountHint();  // no "+1" of the last exercise beside its fresh count
    player->setItemsToTake(items);
    round::setFill(player->GemsBar, 0);  // the last exercise left it full
  };
  switch (currentStep) {
    case 0:
    case 1:
      showStepControls();
      exercise(2);
      show(pickUpGroupStep1, currentStep == 0);
      if (currentStep == 1) show(pickUpGroupStep2, true);
      if (cam) cam->setCamRotAct(currentStep == 1);
      if (player) player->setPaused(false);
      break;
    case 2:
    case 3:
    case 5:
    case 6:
      nextStep();
      break;
    case 4:
      showStepControls();
      exercise(3);
      show(pickUpGroupStep2, false);
      show(pickUpGroupStep5, true);
      if (player) player->setPaused(false);
      break;
    case 7: {
      showStepControls();
      exercise(5);
      show(pickUpGroupStep5, false);
      if (auxPickUpGroupStep7) w.destroy(auxPickUpGroupStep7);
      auxPickUpGroupStep7 = pickUpGroupStep7 ? instantiate(w, pickUpGroupStep7) : nullptr;
      show(auxPickUpGroupStep7, true);
      if (player) {
        Vec3 spot = player->getCheckpoint();
        round::teleport(player->gameObject(), spot);
        if (rig) rig->transform().setPosition(spot + Vec3(0, 3, 0));
        player->faceNearestGem();
        player->setPaused(false);
      }
      break;
    }
    case 8:
      Analytics::triggerEvent("Tutorial_completed");
      w.time().timeScale = 1;
      WindowsLoading::levelToLoad = WindowsLoading::GAME;
      round::transitionTo(w.findWithTag("Audio"), "TotalPaused");
      setDoorsBool(w, "closingDoor", true);
      break;
    default:
      break;
  }
}

void TutorialController::showStepControls() {
  switch (currentStep) {
    case 0:
    case 1:
      for (GameObject* o : {btnPause, btnMap, ControlBoosters}) show(o, false);
      show(panelGems, true);
      break;
    case 4:
      show(btnPause, false);
      show(btnMap, false);
      show(panelGems, true);
      break;
    case 7:
      activateGameControls(true);
      // No life is at stake in the tutorial; the count shown would be the stored one,
      // before the menu's refill, so it could only mislead.
      show(panelLives, false);
      break;
    default:
      break;
  }
}

void TutorialController::repeatLastStep() {
  // Stepping back cancels the increment in nextStep: 7 becomes 6, then 7 again. The flag must be
  // set before that call, which then picks text 9.
  --currentStep;
  lastStepRepeated = true;
  nextStep();
}

}  // namespace kv
