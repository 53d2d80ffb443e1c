// The settings button for the steering type: stick (preference "ControlType" 1, the
// default) or tilt (0). Only tilt enables the calibration button and locks the screen to
// its landscape side.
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

}  // namespace kv
