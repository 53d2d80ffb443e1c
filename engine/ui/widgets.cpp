/*
 * Turns pointer, keyboard and gamepad events into state changes and callbacks for selectables,
 * buttons, toggles and sliders. Handlers only set flags or values; the late-frame step reads them
 * and updates tint, fill and handle. Overriding handlers call the Selectable version first,
 * because the shared pressed flag lives there.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace kv {

namespace {
// Alpha scales with the colour, so a multiplier of 0.5 also halves the opacity.
Color mul(Color a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
}  // namespace

// ---- Selectable

bool Selectable::isInteractable() const { return interactable && groupStateOf(gameObject()).interactable; }

bool Selectable::isFocused() const {
  auto* ui = world().service<UiSystem>();
  return ui && ui->focused() == this;
}

void Selectable::select() {
  if (auto* ui = world().service<UiSystem>()) ui->setFocus(this);
}

void Selectable::onStart() {
  if (!targetGraphic) targetGraphic = getComponent<UiGraphic>();
}

// Clears the flags so a control enabled again doesn't still look pressed. Focus is dropped only if
// this control holds it.
void Selectable::onDisable() {
  pressed_ = hovered_ = false;
  if (auto* ui = world().service<UiSystem>())
    if (ui->focused() == this) ui->setFocus(nullptr);
}

void Selectable::onPointerDown(PointerEventData& e) {
  if (!isInteractable() || e.button != 0) return;
  pressed_ = true;
}
void Selectable::onPointerUp(PointerEventData& e) { pressed_ = false; }
void Selectable::onPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::onPointerExit(PointerEventData&) { hovered_ = false; }

void Selectable::onLateFrame() {
  if (!targetGraphic) return;
  // The order is the priority: a pressed control under the pointer shows pressedColor, and
  // disabled beats everything.
  Color c = !isInteractable() ? disabledColor
            : pressed_        ? pressedColor
            : hovered_        ? highlightedColor
            : isFocused()     ? selectedColor
                              : normalColor;
  targetGraphic->tint = mul(c, colorMultiplier);
}

// ---- Button

void Button::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  if (isInteractable() && e.button == 0) onDown.invoke();
}

void Button::onPointerUp(PointerEventData& e) {
  // Read before the base class clears it, so onUp fires only after a press that was accepted.
  bool was = pressed_;
  Selectable::onPointerUp(e);
  if (was) onUp.invoke();
}

void Button::onPointerClick(PointerEventData& e) {
  if (e.button != 0) return;
  press();
}

void Button::press() {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  onClick.invoke();
}

// A submit has no release of its own, so down and up fire together before the click. press()
// checks again, as a listener may have disabled the button.
void Button::onSubmit() {
  if (!isInteractable()) return;
  onDown.invoke();
  onUp.invoke();
  press();
}

// ---- Toggle

void Toggle::setIsOn(bool on, bool notify) {
  if (isOn == on) return;
  isOn = on;
  if (graphic) graphic->gameObject().setActive(on);
  if (notify) onValueChanged.invoke(on);
}

void Toggle::onPointerClick(PointerEventData& e) {
  if (e.button != 0 || !isInteractable()) return;
  setIsOn(!isOn);
}

void Toggle::onSubmit() {
  if (isInteractable()) setIsOn(!isOn);
}

void Toggle::onStart() {
  Selectable::onStart();
  if (graphic) graphic->gameObject().setActive(isOn);
}

void Toggle::onLateFrame() {
  Selectable::onLateFrame();
  // isOn is public and can be written without setIsOn; this brings the graphic back in line.
  if (graphic && graphic->gameObject().activeSelf() != isOn) graphic->gameObject().setActive(isOn);
}

// ---- Slider

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero. Reversed bounds work: from 10 to 0, a value of 7.5 gives
  // 0.25.
  return maxValue == minValue ? 0.f : std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::setValue(float v, bool notify) {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::nearbyint(v);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.invoke(v);
}

void Slider::onCreate() {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // Written directly rather than through setValue, so no listener hears of the starting value.
  value_ = std::clamp(initialValue, lo, hi);
  if (wholeNumbers) value_ = std::nearbyint(value_);
}

void Slider::setFromPointer(const PointerEventData& e) {
  auto* rt = getComponent<RectTransform>();
  if (!rt) return;
  // The track is the fill's parent when there is one, else the slider itself.
  RectTransform* track = rt;
  if (fillRect && fillRect->parentRect()) track = fillRect->parentRect();
  Vec2 local;
  if (!track->screenToLocal(e.position, local)) return;
  Rect r = track->rect();
  if (r.width <= 0) return;
  // On a track starting at x -100 and 200 wide, a local x of 50 gives 0.75, or 7.5 in a range of 0
  // to 10.
  float t = std::clamp((local.x - r.x) / r.width, 0.f, 1.f);
  setValue(minValue + (maxValue - minValue) * t);
}

void Slider::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  if (isInteractable() && e.button == 0) setFromPointer(e);
}

void Slider::onDrag(PointerEventData& e) {
  if (isInteractable() && e.button == 0) setFromPointer(e);
}

bool Slider::onMoveHorizontal(int dir) {
  if (!isInteractable()) return false;
  float step = wholeNumbers ? 1.f : (maxValue - minValue) / 10.f;
  setValue(value_ + dir * step);
  // True even at the end of the range, so the move still counts as used.
  return true;
}

void Slider::onLateFrame() {
  Selectable::onLateFrame();
  float t = normalizedValue();
  if (fillRect) {
    fillRect->anchorMin = {0, 0};
    fillRect->anchorMax = {t, 1};
  }
  if (handleRect) {
    handleRect->anchorMin = {t, 0};
    handleRect->anchorMax = {t, 1};
  }
}

}  // namespace kv
