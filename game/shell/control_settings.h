// The settings buttons for steering: the control type (stick or tilt, preference
// "ControlType", 1 stick) and the hand the stick sits on (preference "ControlSide"),
// with the layout of the stick and booster buttons for each hand.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/shell/localization_manager.h"

namespace kv {

class ControlType final : public Component, public LanguageRefreshable {
  KV_COMPONENT(ControlType)
 public:
  UiText* controlText = nullptr;
  Button* calibrationButton = nullptr;
  GameObject* ControlBoosters = nullptr;

  void onStart() override { refreshData(); }
  void changeControlType();
  void setGyroControl();
  void setPadControl();
  void limitOrientationOnGyroscope();
  void refreshData();
  void refreshLanguage() override { refreshData(); }
};

class ControlSide final : public Component, public LanguageRefreshable {
  KV_COMPONENT(ControlSide)
 public:
  UiText* controlText = nullptr;
  GameObject* ControlPad = nullptr;
  GameObject* ControlBoosters = nullptr;

  void onStart() override { refreshData(); }
  void changeControlSide();
  void setSideControls(int state);
  void refreshData();
  void refreshLanguage() override { refreshData(); }
};

// The hand layouts of the round controls (states 0, 1 and 2; others change nothing).
// `pad` is the stick's own rectangle (null: left as it is).
void applyControlLayout(GameObject* boosters, GameObject* pad, int state);

// Screen orientation as the tilt mode needs it; a no-op on desktop, recorded for tests.
enum class OrientationPolicy { AutoLandscape, LockedLandscapeLeft, LockedLandscapeRight };
OrientationPolicy orientationPolicy();

}  // namespace kv
