// The round screen's control layer: it shows and hides the in-round controls (go, pause
// and map buttons, booster buttons, the stick), lays them out for the chosen hand, opens
// the quit dialog on the back key, sets the audio when the scene starts and switches the
// controls off for good when the ball ends the round.
#pragma once
#include "engine/core/object.h"
#include "game/ball/player_controller.h"

namespace kv {

class PauseMenu : public Component, public RoundEndAction {
  KV_COMPONENT(PauseMenu)
 public:
  GameObject* veil = nullptr;
  GameObject* veilMiniPanels = nullptr;
  GameObject* pauseButton = nullptr;
  GameObject* mapButton = nullptr;
  GameObject* goButton = nullptr;
  GameObject* quitPanel = nullptr;
  GameObject* ControlPad = nullptr;       // first child: the stick's movable frame
  GameObject* ControlBoosters = nullptr;  // "ButtonSpeed", "ButtonJump", "ButtonShield"
  GameObject* doorsAnimation = nullptr;
  GameObject* resultPanel = nullptr;

  void activateGameControls();
  void deactivateGameControls();
  void openQuitPanelAction();
  void endAction() override;
  void checkControls();
  void setSideControls(int state);
  void changeControlSide();
  // The quit dialog's "no": back to where the player was, the running round or the go
  // button (bound in the scene; the dialog itself only hides).
  void closeQuitPanelAction();
  bool roundStarted() const { return started_; }

  void onStart() override;
  void onFrame() override;

 private:
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace kv
