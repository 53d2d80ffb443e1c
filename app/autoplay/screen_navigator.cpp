#include "app/autoplay/screen_navigator.h"

#include "engine/input/register.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/results/result_panel.h"

namespace kv::app::autoplay {

namespace {
constexpr int kTapFinger = 1;
}

std::optional<Vec2> screenCentre(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return std::nullopt;
  auto* rt = o->getComponent<RectTransform>();
  if (!rt) return std::nullopt;
  Rect r = rt->screenRect();
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return r.center();
}

bool pressable(World& w, GameObject* o) {
  auto c = screenCentre(o);
  if (!c) return false;
  if (auto* b = o->getComponent<Button>(); b && !b->isInteractable()) return false;
  UiSystem* ui = uiSystem(w);
  UiGraphic* top = ui ? ui->raycast(*c) : nullptr;
  return top && top->gameObject().transform().isChildOf(o->transform());
}

GameObject* childNamed(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  if (Transform* t = parent->transform().find(name)) return &t->gameObject();
  return nullptr;
}

ScriptedInput& ScreenNavigator::in() { return input(w_).scripted(); }

void ScreenNavigator::tap(GameObject* button) {
  if (tapHeld_) return;
  if (auto c = screenCentre(button)) {
    in().touchDown(kTapFinger, *c);
    tapHeld_ = true;
  }
}

void ScreenNavigator::endTap() {
  if (tapHeld_) {
    in().touchUp(kTapFinger);
    tapHeld_ = false;
  }
}

bool ScreenNavigator::resultReady(ResultPanel& result) {
  if (result.buttonsEnabled() && !(result.adsPanel && result.adsPanel->activeSelf())) return true;
  if (result.adsPanel && result.adsPanel->activeSelf())
    tap(childNamed(result.adsPanel, "ButtonClose"));
  else if (result.nextLevelPanel && result.nextLevelPanel->activeSelf())
    tap(childNamed(result.nextLevelPanel, "ButtonClose"));
  return false;
}

bool ScreenNavigator::closeResultNotice(ResultPanel& result) {
  if (result.nextLevelPanel && result.nextLevelPanel->activeInHierarchy()) {
    tap(childNamed(result.nextLevelPanel, "ButtonClose"));
    return true;
  }
  if (result.adsPanel && result.adsPanel->activeInHierarchy()) {
    tap(childNamed(result.adsPanel, "ButtonClose"));
    return true;
  }
  return false;
}

}  // namespace kv::app::autoplay
