// The tilt calibration panel: a marker shows the current tilt against the stored rest
// position ("CalX", "CalY"); calibrating stores the current tilt as the rest position and
// shows a confirmation notice.
#pragma once
#include "engine/content/registry.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace kv {

class Calibration final : public Component {
  KV_COMPONENT(Calibration)
 public:
  GameObject* calibrationImg = nullptr;
  UiText* debugText = nullptr;
  TemplateRef notif;
  Vec2 calibration{0, 0};
  float inX = 0, inY = 0;
  RectTransform* calibPanel = nullptr;
  float SCREENX = 0, SCREENY = 0;

  void onStart() override;
  void onFrame() override;
  void calibrateAction();
};

}  // namespace kv
