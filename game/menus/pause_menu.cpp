#include "game/menus/pause_menu.h"

#include "engine/anim/animator.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "engine/ui/rect_transform.h"
#include "game/ball/round_platform.h"
#include "game/menus/menu_platform.h"
#include "game/menus/settings_panel.h"
#include "game/results/scene_exit.h"

namespace kv {
namespace {

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

GameObject* childNamed(GameObject* parent, const char* name) {
  if (!parent) return nullptr;
  for (Transform* c : parent->transform().children())
    if (c->gameObject().name == name) return &c->gameObject();
  return nullptr;
}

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

void PauseMenu::onStart() {
  deactivateGameControls();
  show(ControlBoosters, true);
  checkControls();
  show(ControlBoosters, false);
  show(ControlPad, false);
  show(veil, true);
  show(doorsAnimation, true);
  show(resultPanel, true);
  show(goButton, world().sceneName() != WindowsLoading::TUTORIAL);
  SettingsPanel::audioInit(world());
  menus::audioTransitionTo(world(), "InitPaused", 3);
}

void PauseMenu::onFrame() {
  if (input(world()).backPressed()) openQuitPanelAction();
}

void PauseMenu::deactivateGameControls() {
  show(goButton, false);
  show(pauseButton, false);
  show(mapButton, false);
  if (ControlBoosters) ControlBoosters->transform().setLocalScale({0, 0, 0});
  show(veil, true);
  show(ControlPad, false);
}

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
}

void PauseMenu::openQuitPanelAction() {
  if (resultPanel && resultPanel->activeSelf()) return;
  show(quitPanel, true);
  deactivateGameControls();
  show(veilMiniPanels, true);
  GameObject* audio = world().findWithTag("Audio");
  round::play(audio, "btn");
  menus::audioPause(world());
  if (GameObject* p = world().findWithTag("Player"))
    if (auto* pc = p->getComponent<PlayerController>()) pc->setPaused(true);
}

void PauseMenu::endAction() {
  ended_ = true;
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
  if (!started_) {
    show(goButton, world().sceneName() != WindowsLoading::TUTORIAL);
    return;
  }
  activateGameControls();
  if (GameObject* p = world().findWithTag("Player"))
    if (auto* pc = p->getComponent<PlayerController>()) pc->setPaused(false);
}

void PauseMenu::checkControls() {
  if (prefs().getInt("ControlType", 1) == 1) show(ControlPad, true);
  int side = prefs().getInt("ControlSide", 1);
  if (side != 0 && side != 1) return;
  if (ControlBoosters)
    if (auto* a = ControlBoosters->getComponent<Animator>()) a->setInteger("zone", side);
  setSideControls(side);
}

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
  if (!ControlPad || !ControlBoosters) return;
  setSideControls(prefs().getInt("ControlSide", 0) == 0 ? 1 : 0);
}

}  // namespace kv
