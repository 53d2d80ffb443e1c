/*
 * Runs the pause and quit flow of a round: what the back, pause and map keys do, which on-screen
 * controls show and when the ball waits. Its state is the two flags started_ and ended_ plus which
 * dialogs are active. onStart keeps the controls hidden until activateGameControls begins the
 * round, and endAction withdraws them when it is over. The quit question notes in quitReturn_
 * where it was asked from, so that answering no leads back to the same situation.
 */
#include "game/menus/pause_menu.h"

#include "engine/anim/animator.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/key_bindings.h"
#include "engine/input/register.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ball/round_platform.h"
#include "game/menus/menu_platform.h"
#include "game/menus/key_bindings_panel.h"
#include "game/menus/pause_panel.h"
#include "game/menus/settings_panel.h"
#include "game/results/scene_exit.h"
#include "game/tutorial/tutorial_controller.h"

namespace kv {
namespace {

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

// Looks at the object's own switch, not at its parents, and counts an unset panel as hidden.
bool shown(const GameObject* o) { return o && o->activeSelf(); }

bool ballPaused(World& w) {
  GameObject* p = w.findWithTag("Player");
  auto* pc = p ? p->getComponent<PlayerController>() : nullptr;
  return pc && pc->isPaused();
}

// Searches direct children only and returns the first match; the setters above accept the null it
// gives otherwise.
GameObject* childNamed(GameObject* parent, const char* name) {
  if (!parent) return nullptr;
  for (Transform* c : parent->transform().children())
    if (c->gameObject().name == name) return &c->gameObject();
  return nullptr;
}

// Both anchors get the same point, so the position is an offset from it: anchor {1, 0} with {-145,
// 145} lies 145 in from both edges of that corner.
void setAnchor(GameObject* o, Vec2 anchor, Vec2 position) {
  if (!o) return;
  if (auto* rt = o->getComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = anchor;
    rt->setAnchoredPosition(position);
  }
}

void setLocal(GameObject* o, Vec2 p) {
  if (o) o->transform().setLocalPosition({p.x, p.y, 0});
}

}  // namespace

// The boosters are switched on for checkControls while deactivateGameControls has them scaled to
// zero, so they are laid out without being seen. The pad is hidden again afterwards because
// checkControls shows it for control type 1.
void PauseMenu::onStart() {
  deactivateGameControls();
  show(ControlBoosters, true);
  checkControls();
  show(ControlBoosters, false);
  show(ControlPad, false);
  show(veil, true);
  show(doorsAnimation, true);
  // As long as this panel is active, backAction and openQuitPanelAction do nothing.
  show(resultPanel, true);
  show(goButton, world().sceneName() != WindowsLoading::TUTORIAL);
  SettingsPanel::audioInit(world());
  menus::audioTransitionTo(world(), "InitPaused", 3);
}

void PauseMenu::onFrame() {
  // An open map closes on the back key itself (after every component's frame).
  const bool mapOpen = mapView && mapView->activeInHierarchy();
  if (!mapOpen && input(world()).backPressed()) {
    backAction();
    return;
  }
  Input& in = input(world());
  // Over the keys panel keys are being chosen, not played.
  if (KeyBindingsPanel::anyOpen(world())) return;
  // Before the round starts, after it ends or over the quit question this falls through to
  // pauseAction, which ignores the press because playing() is false. An open map blocks the map
  // key but not the pause key.
  if (in.getKeyDown(keys::bound("pause")) || in.getKeyDown("gamepad start")) {
    // The pause key toggles: pressed again over the pause dialog (or the settings opened
    // from it) it resumes, as the dialog's resume button does.
    if (started_ && !ended_ && !shown(quitPanel) && (shown(pausePanel) || shown(settingsPanel))) resumeAction();
    else pauseAction();
  } else if (!mapOpen && (in.getKeyDown(keys::bound("map")) || in.getKeyDown("gamepad y"))) mapAction();
}

// Presses the on-screen button instead of opening the map itself, so key and button share one
// action, and the key is dead while the button is hidden.
void PauseMenu::mapAction() {
  if (!playing() || !shown(mapButton)) return;
  if (auto* b = mapButton->getComponent<Button>()) b->press();
}

// The keyboard setting belongs to the world's UI system, not to this menu, so it must be given
// back when the menu goes away.
void PauseMenu::onDisable() { setSteeringOnly(false); }

// The ball's own pause is not considered: a tutorial dialog that holds the ball still counts as
// playing.
bool PauseMenu::playing() const {
  return started_ && !ended_ && !shown(quitPanel) && !shown(pausePanel) && !shown(settingsPanel);
}

void PauseMenu::setPaused(bool paused) {
  if (GameObject* p = world().findWithTag("Player"))
    if (auto* pc = p->getComponent<PlayerController>()) pc->setPaused(paused);
}

// The arrows and WASD steer the ball; they must not also walk a focus ring over the HUD.
void PauseMenu::setSteeringOnly(bool on) {
  if (UiSystem* ui = uiSystem(world())) ui->setKeyboardNavigation(!on);
}

// Hides the controls and hands the keyboard back to the dialogs, but neither pauses the ball nor
// touches started_; callers do that. The boosters are scaled to zero here, which
// activateGameControls has to undo.
void PauseMenu::deactivateGameControls() {
  show(goButton, false);
  show(pauseButton, false);
  show(mapButton, false);
  if (ControlBoosters) ControlBoosters->transform().setLocalScale({0, 0, 0});
  show(veil, true);
  show(ControlPad, false);
  setSteeringOnly(false);
}

// Used both for the first start and for each return to play. The first call sets started_, after
// which a declined quit no longer leads back to the go button. If the round has ended, the
// keyboard stays with the UI.
void PauseMenu::activateGameControls() {
  started_ = true;
  show(goButton, false);
  show(pauseButton, true);
  show(mapButton, true);
  if (ControlBoosters) {
    ControlBoosters->setActive(true);
    ControlBoosters->transform().setLocalScale({1, 1, 1});
  }
  show(veil, false);
  checkControls();
  setSteeringOnly(!ended_);
}

void PauseMenu::openQuitPanelAction() {
  if (resultPanel && resultPanel->activeSelf()) return;
  if (shown(quitPanel)) return;  // asked already: a second press changes nothing
  // The origin has to be worked out before the dialogs are hidden and the ball is paused below;
  // afterwards each case would look like a paused round. With the settings open, for example,
  // dialogs is true and the answer no reopens the pause dialog.
  const bool dialogs = shown(pausePanel) || shown(settingsPanel);
  const bool fromPause = dialogs || (started_ && !ended_ && ballPaused(world()));
  // In the tutorial the ball also waits while a step's dialog shows; "no" goes back to it.
  const bool fromTutorialDialog = !dialogs && world().sceneName() == WindowsLoading::TUTORIAL && ballPaused(world());
  quitReturn_ = !started_            ? ReturnTo::Go
                : fromTutorialDialog ? ReturnTo::Dialog
                : fromPause          ? ReturnTo::Pause
                                     : ReturnTo::Round;
  // One dialog at a time: the question replaces the pause dialog until it is answered.
  show(pausePanel, false);
  show(settingsPanel, false);
  show(quitPanel, true);
  deactivateGameControls();
  show(veilMiniPanels, true);
  GameObject* audio = world().findWithTag("Audio");
  round::play(audio, "btn");
  menus::audioPause(world());
  setPaused(true);
}

// Peels off one layer per press, top-most first: keys panel, quit question, settings, pause
// dialog. With none of them open it asks whether to quit.
void PauseMenu::backAction() {
  if (resultPanel && resultPanel->activeSelf()) return;
  GameObject* audio = world().findWithTag("Audio");
  // The condition does the work too: closeOpen closes the keys panel and reports whether there was
  // one.
  if (KeyBindingsPanel::closeOpen(world())) {
    round::play(audio, "btn");
  } else if (shown(quitPanel)) {
    closeQuitPanelAction();
    round::play(audio, "btn");
  } else if (shown(settingsPanel)) {
    // Settings lead back to the pause dialog, not into the round, so the ball stays paused.
    show(settingsPanel, false);
    if (auto* pp = pausePanel ? pausePanel->getComponent<PausePanel>() : nullptr) pp->openPausePanel();
    else show(pausePanel, true);
    round::play(audio, "btn");
  } else if (shown(pausePanel)) {
    resumeAction();
  } else {
    openQuitPanelAction();
  }
}

void PauseMenu::pauseAction() {
  if (!playing() || !pauseButton) return;
  if (auto* b = pauseButton->getComponent<Button>()) b->press();
}

// Order matters: activateGameControls shows the full set, then the tutorial reduces it to what its
// current step allows, and only then is the ball released.
void PauseMenu::resumeAction() {
  if (ended_) return;
  show(pausePanel, false);
  show(settingsPanel, false);
  activateGameControls();
  if (auto* t = world().findObjectOfType<TutorialController>(true)) t->showStepControls();
  setPaused(false);
  round::play(world().findWithTag("Audio"), "btn");
}

// ended_ makes later pause and resume requests do nothing, and closing the quit question then only
// hides it. The booster buttons stay visible but can no longer be pressed.
void PauseMenu::endAction() {
  ended_ = true;
  setSteeringOnly(false);
  show(pauseButton, false);
  show(mapButton, false);
  show(ControlPad, false);
  for (const char* n : {"ButtonSpeed", "ButtonJump", "ButtonShield"})
    round::setInteractable(childNamed(ControlBoosters, n), false);
}

void PauseMenu::closeQuitPanelAction() {
  show(quitPanel, false);
  show(veilMiniPanels, false);
  if (ended_) return;
  // Only the Round case releases the ball. Go leaves it waiting for the start, and Pause leaves it
  // to the reopened dialog.
  switch (started_ ? quitReturn_ : ReturnTo::Go) {
    case ReturnTo::Go:
      // The scene runs on behind the go button (doors, hints); only the ball waits.
      show(goButton, world().sceneName() != WindowsLoading::TUTORIAL);
      world().time().timeScale = 1;
      break;
    case ReturnTo::Pause:
      if (auto* pp = pausePanel ? pausePanel->getComponent<PausePanel>() : nullptr) pp->openPausePanel();
      else show(pausePanel, true);
      break;
    case ReturnTo::Round:
      activateGameControls();
      // A tutorial exercise shows only some of the controls.
      if (auto* t = world().findObjectOfType<TutorialController>(true)) t->showStepControls();
      setPaused(false);
      break;
    // The tutorial's dialog is still waiting underneath, so the ball stays paused and the controls
    // stay hidden.
    case ReturnTo::Dialog:
      break;
  }
}

// Can only switch the pad on; hiding it for other control types relies on deactivateGameControls
// having run before. A stored side other than 0 or 1 leaves the layout as it is.
void PauseMenu::checkControls() {
  if (prefs().getInt("ControlType", 1) == 1) show(ControlPad, true);
  int side = prefs().getInt("ControlSide", 1);
  if (side != 0 && side != 1) return;
  if (ControlBoosters)
    if (auto* a = ControlBoosters->getComponent<Animator>()) a->setInteger("zone", side);
  setSideControls(side);
}

// State 0 puts the boosters in the left corner and the pad's frame in the right, 1 mirrors that,
// and 2 centres the boosters without moving the frame. Shield is the origin of the group; in state
// 1 speed sits 300 to its left, towards the middle, and jump 300 above. Missing parts are skipped.
void PauseMenu::setSideControls(int state) {
  GameObject* frame = nullptr;
  if (ControlPad && ControlPad->transform().childCount() > 0) frame = &ControlPad->transform().child(0)->gameObject();
  GameObject* speed = childNamed(ControlBoosters, "ButtonSpeed");
  GameObject* jump = childNamed(ControlBoosters, "ButtonJump");
  GameObject* shield = childNamed(ControlBoosters, "ButtonShield");
  switch (state) {
    case 0:
      setAnchor(ControlBoosters, {0, 0}, {145, 145});
      setLocal(speed, {300, 0});
      setLocal(jump, {0, 300});
      setLocal(shield, {0, 0});
      setAnchor(frame, {1, 0}, {-500, 50});
      break;
    case 1:
      setAnchor(ControlBoosters, {1, 0}, {-145, 145});
      setLocal(speed, {-300, 0});
      setLocal(jump, {0, 300});
      setLocal(shield, {0, 0});
      setAnchor(frame, {0, 0}, {50, 50});
      break;
    case 2:
      setAnchor(ControlBoosters, {0.5f, 0}, {0, 145});
      setLocal(speed, {-350, 0});
      setLocal(jump, {350, 0});
      setLocal(shield, {0, 0});
      break;
    default:
      break;
  }
  menus::refreshControlSideOnTheLeft(world());
}

void PauseMenu::changeControlSide() {
  // With either part missing nothing is moved, since the two must change corners together or they
  // would overlap.
  if (!ControlPad || !ControlBoosters) return;
  setSideControls(prefs().getInt("ControlSide", 0) == 0 ? 1 : 0);
}

}  // namespace kv
