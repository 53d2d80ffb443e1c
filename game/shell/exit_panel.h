// The main menu's "leave the game?" dialog, shown over its dimming veil.
#pragma once
#include "engine/core/object.h"

namespace kv {

class ExitPanel final : public Component {
  KV_COMPONENT(ExitPanel)
 public:
  GameObject* veilLayer = nullptr;
  void openQuitPanel();
  void closeQuitPanel();
  void quitGame();
};

}  // namespace kv
