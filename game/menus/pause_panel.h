// The pause dialog: resume, settings and exit buttons, bound in the scene.
#pragma once
#include "engine/core/object.h"

namespace kv {

class PausePanel : public Component {
  KV_COMPONENT(PausePanel)
 public:
  GameObject* btnResume = nullptr;
  GameObject* btnSettings = nullptr;
  GameObject* btnExit = nullptr;

  void openPausePanel();
  void closePausePanel();
  void activatePausePanelButtons();
  void deactivatePausePanelButtons();
};

}  // namespace kv
