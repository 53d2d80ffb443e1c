// Interactive controls. A Selectable reacts to the pointer (when it and the canvas groups
// above it are interactable), tints its targetGraphic by state, and can hold the
// keyboard/gamepad focus (UiSystem moves the focus between selectables).
#pragma once
#include <string>

#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace kv {

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
 public:
  bool interactable = true;
  // Where keyboard focus starts among the controls reachable with it (a dialog's main or
  // safe answer); the first submit without a focus presses it.
  bool defaultFocus = false;
  // Tab walks the groups in turn (a screen's left column, its centre, its bottom row),
  // each in reading order; 0, the default, comes before the others.
  int tabGroup = 0;
  UiGraphic* targetGraphic = nullptr;  // defaults to the graphic on the same object
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;

  // Interactable here and in every canvas group above.
  bool isInteractable() const;
  bool isPressed() const { return pressed_; }
  bool isHighlighted() const { return hovered_; }
  bool isFocused() const;
  // Gives this selectable the keyboard/gamepad focus.
  void select();

  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onPointerEnter(PointerEventData& e) override;
  void onPointerExit(PointerEventData& e) override;
  // Keyboard/gamepad: the submit key (Enter, Space, gamepad A) on the focused control.
  virtual void onSubmit() {}
  // Left/right on a focused control; true when it used the move (sliders do).
  virtual bool onMoveHorizontal(int dir) { return false; }

  void onStart() override;
  void onDisable() override;
  void onLateFrame() override;  // applies the state tint

 protected:
  bool pressed_ = false;
  bool hovered_ = false;
};

// A click fires onClick. onDown/onUp fire at pointer down and up (hold buttons).
class Button : public Selectable, public PointerClickHandler {
  KV_COMPONENT(Button)
 public:
  UiEvent<> onClick;
  UiEvent<> onDown;
  UiEvent<> onUp;

  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onPointerClick(PointerEventData& e) override;
  void onSubmit() override;
  // Runs the click as a press would.
  void press();
};

// A switch: a click flips isOn; `graphic` (the check mark) shows while on.
class Toggle : public Selectable, public PointerClickHandler {
  KV_COMPONENT(Toggle)
 public:
  bool isOn = true;
  UiGraphic* graphic = nullptr;
  UiEvent<bool> onValueChanged;

  // Sets the value; onValueChanged fires when it changed and `notify` is set.
  void setIsOn(bool on, bool notify = true);
  void onPointerClick(PointerEventData& e) override;
  void onSubmit() override;
  void onStart() override;
  void onLateFrame() override;
};

// A value between minValue and maxValue set by dragging along the slider, or with
// left/right while focused (a tenth of the range per press, or 1 for whole numbers).
// fillRect stretches from the left to the value; handleRect sits at the value.
class Slider : public Selectable, public DragHandler, public BeginDragHandler {
  KV_COMPONENT(Slider)
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  float normalizedValue() const;
  void setValue(float v, bool notify = true);
  // Content "value": set before start without notifying.
  float initialValue = 0;

  void onPointerDown(PointerEventData& e) override;
  void onBeginDrag(PointerEventData& e) override {}
  void onDrag(PointerEventData& e) override;
  bool onMoveHorizontal(int dir) override;
  void onCreate() override;
  void onLateFrame() override;

 private:
  void setFromPointer(const PointerEventData& e);
  float value_ = 0;
};

}  // namespace kv
