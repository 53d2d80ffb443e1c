// The privacy notice that must be accepted once: agreeing needs the box ticked
// (preference "privacy" = 1 then); otherwise the toggle's background lights up as a
// warning and the "error" sound plays.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace kv {

class Privacy final : public Component {
  KV_COMPONENT(Privacy)
 public:
  Toggle* check = nullptr;
  std::string privacyUrl;  // deployment value, set in the scene
  void readPrivacy();
  void agreePrivacy();
  void deactivateCheckBG();

 private:
  void setHighlight(bool on);
};

}  // namespace kv
