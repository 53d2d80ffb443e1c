// The round screen's control layer: it shows and hides the in-round controls (go, pause
// and map buttons, booster buttons, the stick), lays them out for the chosen hand, answers
// the back key, sets the audio when the scene starts and switches the controls off for
// good when the ball ends the round.
//
// At most one of its dialogs (pause, settings, quit question) shows at a time, and the
// round is stopped (time scale 0) exactly while one shows or the go button waits. The back
// key closes the top-most dialog: the quit question as its "No" would, the settings back
// to the pause dialog, the pause dialog by resuming; with none open it asks to quit. The
// quit question's "No" returns to where it was asked from (the running round, the pause
// dialog or the go button). While the round runs, the keyboard steers only: the UI's
// focus navigation is off until a dialog opens.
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
  GameObject* pausePanel = nullptr;     // optional: the pause dialog (PausePanel)
  GameObject* settingsPanel = nullptr;  // optional: the settings opened from it
  GameObject* mapView = nullptr;        // optional: the overview map, which takes the back key while open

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
  // The back key (also Escape on desktop): closes the top-most dialog or asks to quit.
  void backAction();
  // The pause key (P, gamepad start) while the round runs: as the pause button.
  void pauseAction();
  // M or gamepad Y: the map button, while the round is being played.
  void mapAction();
  // The pause dialog's resume: back to the running round.
  void resumeAction();
  bool roundStarted() const { return started_; }
  // The round is being played: started, not over, no dialog open.
  bool playing() const;

  void onStart() override;
  void onFrame() override;
  void onDisable() override;

 private:
  // Dialog: the tutorial's own dialog is still open under the question (only it hides).
  enum class ReturnTo { Go, Round, Pause, Dialog };
  void setPaused(bool paused);
  void setSteeringOnly(bool on);
  bool started_ = false;
  bool ended_ = false;
  ReturnTo quitReturn_ = ReturnTo::Round;
};

}  // namespace kv
