/*
 * Works the screens by looking at live UI state afresh on each call and answering with at most one
 * finger touch. A button's centre is computed, a raycast there tells whether the button is what a
 * finger would hit, and the touch goes into the scripted input. The caller runs endTap, a screen
 * step and a world frame over and over; without endTap the finger stays down and later taps are
 * dropped. The steps keep no script of their place, so a press that had no effect is simply tried
 * again.
 */
#include "app/autoplay/screen_navigator.h"

#include "engine/input/register.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/services/ads_service.h"
#include "game/menus/main_panel.h"
#include "game/results/result_panel.h"
#include "game/shell/modal_panel.h"

namespace kv::app::autoplay {

namespace {
constexpr int kTapFinger = 1;
constexpr int kReadFrames = 60;  // a second to look at a prize
}

// Gives nothing for null, hidden, non-UI or zero-sized objects, which is why tap and pressable
// accept an unchecked childNamed result.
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
  // Only a Button can refuse here; an object without one, such as the privacy toggle, is judged by
  // the raycast alone.
  if (auto* b = o->getComponent<Button>(); b && !b->isInteractable()) return false;
  UiSystem* ui = uiSystem(w);
  UiGraphic* top = ui ? ui->raycast(*c) : nullptr;
  // The topmost graphic may be a label or icon nested inside the button, so ancestry is tested
  // instead of identity.
  return top && top->gameObject().transform().isChildOf(o->transform());
}

std::string topAt(World& w, GameObject* o) {
  auto c = screenCentre(o);
  if (!c) return "nothing (not shown)";
  UiSystem* ui = uiSystem(w);
  UiGraphic* top = ui ? ui->raycast(*c) : nullptr;
  return top ? top->gameObject().transform().path() : "nothing";
}

GameObject* childNamed(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  if (Transform* t = parent->transform().find(name)) return &t->gameObject();
  return nullptr;
}

ScriptedInput& ScreenNavigator::in() { return input(w_).scripted(); }

void ScreenNavigator::tap(GameObject* button) {
  // A tap asked for while the finger is down is dropped, not queued.
  if (tapHeld_) return;
  if (auto c = screenCentre(button)) {
    in().touchDown(kTapFinger, *c);
    tapHeld_ = true;
    downSeen_ = false;
  }
}

// The finger lifts only after a frame has seen it down, so every press and release fall
// in different frames as a real finger's do (a toggle otherwise sees a blur of both).
void ScreenNavigator::endTap() {
  if (!tapHeld_) return;
  // If a tap follows frame 10, the next call only marks it, frame 11 sees the finger down, and the
  // call after that lifts it before frame 12.
  if (!downSeen_) {
    downSeen_ = true;
    return;
  }
  in().touchUp(kTapFinger);
  tapHeld_ = false;
}

bool ScreenNavigator::advertShowing() const {
  AdsService* ads = adsService(w_);
  return ads && ads->isShowing();
}

// A gift offer is watched when the advert is ready (the prize panel is then closed with
// its button), and declined otherwise.
bool ScreenNavigator::resultReady(ResultPanel& result) {
  if (advertShowing()) return false;
  bool offer = result.adsPanel && result.adsPanel->activeSelf();
  bool gift = result.giftPanel && result.giftPanel->activeSelf();
  if (result.buttonsEnabled() && !offer && !gift) return true;
  if (gift) {
    // A player takes a moment to see the prize before closing it.
    if (++giftFrames_ >= kReadFrames) press(childNamed(result.giftPanel, "ButtonClose"));
  } else if (offer) {
    // An offer restarts the count, so a prize won from it gets its full 60 frames on screen.
    giftFrames_ = 0;
    AdsService* ads = adsService(w_);
    GameObject* watch = childNamed(result.adsPanel, "ButtonWatch");
    // With the advert ready but its button covered, neither branch taps: the offer waits for a
    // later frame and is not declined.
    if (ads && ads->isReady(kRewardedVideoPlacement) && pressable(watch))
      tap(watch);
    else if (!ads || !ads->isReady(kRewardedVideoPlacement))
      tap(childNamed(result.adsPanel, "ButtonClose"));
  } else if (result.nextLevelPanel && result.nextLevelPanel->activeSelf()) {
    // Reached only while the result buttons are disabled; otherwise the function has already
    // returned true.
    tap(childNamed(result.nextLevelPanel, "ButtonClose"));
  }
  return false;
}

bool ScreenNavigator::menuStep() {
  if (advertShowing()) return false;
  auto shownPanel = [](GameObject* o) { return o && o->activeInHierarchy(); };
  auto* menu = MainPanel::find(w_);
  if (!menu || !menu->started) return false;
  // Questions first: they sit on top of everything.
  ModalPanel* m = menu->modalPanel ? menu->modalPanel : ModalPanel::instance;
  // The fallback is a static pointer, so destroyed() is asked before its object is touched.
  if (m && !m->destroyed() && m->gameObject().activeInHierarchy()) {
    if (m->noButton) press(&m->noButton->gameObject());
    return false;
  }
  if (shownPanel(menu->languagePanel)) {
    press(childNamed(menu->languagePanel, "Box/Next"));
    return false;
  }
  if (shownPanel(menu->calibrationPanel)) {
    // Closed by a direct call, so no finger goes down here.
    menu->closeCalibrationPanel();
    return false;
  }
  if (shownPanel(menu->controlTypeFirstTime)) {
    press(childNamed(menu->controlTypeFirstTime, "Box/Next"));
    return false;
  }
  if (shownPanel(menu->privacyPanel)) {
    auto* check = childNamed(menu->privacyPanel, "Box/Check");
    auto* toggle = check ? check->getComponent<Toggle>() : nullptr;
    // Takes two rounds: the box is ticked first, and Agree is pressed once a later call finds it
    // on.
    if (toggle && !toggle->isOn)
      press(check);
    else
      press(childNamed(menu->privacyPanel, "Box/Agree"));
    return false;
  }
  if (shownPanel(menu->challengeRewardPanel)) {
    press(childNamed(menu->challengeRewardPanel, "Box/Take"));
    return false;
  }
  if (shownPanel(menu->levelUpPanel)) {
    press(childNamed(menu->levelUpPanel, "Box/Ok"));
    return false;
  }
  if (shownPanel(menu->adsPanel)) {
    AdsService* ads = adsService(w_);
    // Until an advert is ready this keeps waiting, and the runner's frame cap ends the wait.
    if (ads && ads->isReady(kRewardedVideoPlacement)) press(childNamed(menu->adsPanel, "Box/Watch"));
    return false;
  }
  if (!menu->playBtn || !pressable(&menu->playBtn->gameObject())) return false;
  // Lives affect only the return value; Play is tapped either way.
  bool hasLife = menu->playerData && menu->playerData->getLivesNumber() > 0;
  tap(&menu->playBtn->gameObject());
  return hasLife;
}

bool ScreenNavigator::closeResultNotice(ResultPanel& result) {
  // Returning true keeps the runner from pressing the exit button meanwhile.
  if (advertShowing()) return true;  // the video answers by itself
  if (result.giftPanel && result.giftPanel->activeInHierarchy()) {
    if (++giftFrames_ >= kReadFrames) press(childNamed(result.giftPanel, "ButtonClose"));
    return true;
  }
  if (result.nextLevelPanel && result.nextLevelPanel->activeInHierarchy()) {
    tap(childNamed(result.nextLevelPanel, "ButtonClose"));
    return true;
  }
  if (result.adsPanel && result.adsPanel->activeInHierarchy()) {
    // Unlike resultReady, an offer met while leaving is declined even if an advert is ready.
    tap(childNamed(result.adsPanel, "ButtonClose"));
    return true;
  }
  return false;
}

}  // namespace kv::app::autoplay
