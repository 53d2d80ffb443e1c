// A plain panel that buttons open and close (information, the calibration panel).
#pragma once
#include "engine/core/object.h"

namespace kv {

class InfoPanel final : public Component {
  KV_COMPONENT(InfoPanel)
 public:
  void openInfoPanel() { gameObject().setActive(true); }
  void closeInfoPanel() { gameObject().setActive(false); }
};

}  // namespace kv
