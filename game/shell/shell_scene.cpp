/*
 * Runs a shell scene from entry to exit around one latch, leaving_. Entry clears it; playAction
 * and leaveAction set it before they call leaveScene, and from then on back presses and further
 * leave requests are ignored while the doors close. Dialogs and buttons are kept opposed: opening
 * a leave dialog switches the buttons off, closing it switches them on again.
 */
#include "game/shell/shell_scene.h"

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "game/shell/audio_controller.h"
#include "game/shell/exit_panel.h"
#include "game/shell/modal_panel.h"
#include "game/shell/quit_panel.h"
#include "game/shell/windows_loading.h"

namespace kv {

void ShellScene::onStart() {
  leaving_ = false;
  setButtons(true);
  setDoorsBool(world(), "idle", false);
  // A missing preference reads as 0, so a first start shows the notice; Privacy::agreePrivacy
  // stores the 1 that hides it.
  if (privacyPanel) privacyPanel->setActive(prefs().getInt("privacy", 0) == 0);
  if (auto* audio = sceneAudio(world())) {
    // The jump with time 0 comes first so that the timed transition starts from "TotalPaused";
    // with an empty enterSnapshot the mix stays there.
    audio->TransitionTo("TotalPaused", 0);
    if (!enterSnapshot.empty()) audio->TransitionTo(enterSnapshot, enterSnapshotTime);
  }
}

void ShellScene::onFrame() {
  if (leaving_ || !input(world()).backPressed()) return;
  backAction();
}

void ShellScene::setButtons(bool on) {
  for (Button* b : buttons)
    if (b) b->interactable = on;
}

void ShellScene::closeExitPanel() {
  if (exitPanel) exitPanel->closeQuitPanel();
  if (quitPanel) quitPanel->closeQuitPanel();
  // A dialog closed after leaving has begun must not bring the buttons back.
  if (!leaving_) setButtons(true);
}

void ShellScene::playAction() {
  if (leaving_) return;
  leaving_ = true;
  setButtons(false);
  leaveScene(world(), playScene);
}

void ShellScene::backAction() {
  if (leaving_) return;
  // The top-most dialog goes first: a question is answered "No", the leave question closes.
  if (auto* m = world().findObjectOfType<ModalPanel>()) {
    if (m->noButton && m->noButton->gameObject().activeInHierarchy()) m->noButton->press();
    else m->ClosePanel();
    return;
  }
  const bool asking = (exitPanel && exitPanel->gameObject().activeSelf()) || (quitPanel && quitPanel->gameObject().activeSelf());
  if (asking) {
    closeExitPanel();
    return;
  }
  if (exitPanel || quitPanel) {
    if (exitPanel) exitPanel->openQuitPanel();
    if (quitPanel) quitPanel->openQuitPanel();
    setButtons(false);
    return;
  }
  leaveAction();
}

void ShellScene::leaveAction() {
  if (leaving_ || backScene.empty()) return;
  leaving_ = true;
  setButtons(false);
  leaveScene(world(), backScene);
}

}  // namespace kv
