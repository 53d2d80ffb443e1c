// The entry controller of the shell's own scenes (the main menu until its menu lands, the
// tutorial until its steps land): opens the doors once the scene is ready, sets the
// music state, shows the privacy notice until it is accepted, leaves for `playScene` on
// play and answers the back key: it closes the top-most dialog (a yes/no question as its
// No would, the exit or quit panel), or else opens the exit panel (leave the game) or the
// quit panel (back to the menu) the scene has; with neither it leaves for `backScene`.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace kv {

class ExitPanel;
class QuitPanel;

class ShellScene final : public Component {
  KV_COMPONENT(ShellScene)
 public:
  std::string playScene = "MiniGame";
  std::string backScene;
  ExitPanel* exitPanel = nullptr;
  QuitPanel* quitPanel = nullptr;
  GameObject* privacyPanel = nullptr;  // shown at entry until the notice is accepted
  std::vector<Button*> buttons;  // switched off while leaving or while a dialog is open
  std::string enterSnapshot = "Paused";
  float enterSnapshotTime = 7;

  void onStart() override;
  void onFrame() override;
  void playAction();
  void backAction();
  // Leaves for `backScene` without asking (a scene's own back button).
  void leaveAction();
  void closeExitPanel();
  void setButtons(bool on);
  bool leaving() const { return leaving_; }

 private:
  bool leaving_ = false;
};

}  // namespace kv
