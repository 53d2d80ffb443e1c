/*
 * Tells the content loader which classes of the round screen it can build, which of their members
 * a scene may set and which methods a scene event may call. Each field and method is paired with a
 * text name that scene data refers to, so after renaming a member in C++ the text has to stay as
 * it was. Fields go into the registry passed in; methods are recorded by registerMethod, which is
 * not given that registry.
 */
#include "game/menus/register.h"

#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/camera_controls/camera_controller.h"
#include "game/menus/image_kind.h"
#include "game/menus/key_bindings_panel.h"
#include "game/menus/pause_menu.h"
#include "game/menus/pause_panel.h"
#include "game/menus/render_scale_btn.h"
#include "game/menus/settings_panel.h"
#include "game/menus/toggle_btn.h"
#include "game/shell/key_names.h"

namespace kv {

// Besides filling reg, a call declares the game's keys, so the two cannot be had separately.
void registerMenusComponents(ComponentRegistry& reg) {
  // ---- keyboard keys
  declareGameKeys();
  reg.add<KeyBindingsPanel>().field("rows", &KeyBindingsPanel::rows);
  registerMethod<KeyBindingsPanel>("openKeysPanel", &KeyBindingsPanel::openKeysPanel);
  registerMethod<KeyBindingsPanel>("closeKeysPanel", &KeyBindingsPanel::closeKeysPanel);
  registerMethod<KeyBindingsPanel>("rebind", &KeyBindingsPanel::rebind);
  registerMethod<KeyBindingsPanel>("resetKeys", &KeyBindingsPanel::resetKeys);

  // pausePanel, settingsPanel and mapView may stay unset in a scene and are then null. The round's
  // progress (started_, ended_, quitReturn_) is not registered, so a scene cannot preset it and it
  // starts from the values in the class.
  reg.add<PauseMenu>()
      .field("veil", &PauseMenu::veil)
      .field("veilMiniPanels", &PauseMenu::veilMiniPanels)
      .field("pauseButton", &PauseMenu::pauseButton)
      .field("mapButton", &PauseMenu::mapButton)
      .field("goButton", &PauseMenu::goButton)
      .field("quitPanel", &PauseMenu::quitPanel)
      .field("ControlPad", &PauseMenu::ControlPad)
      .field("ControlBoosters", &PauseMenu::ControlBoosters)
      .field("doorsAnimation", &PauseMenu::doorsAnimation)
      .field("resultPanel", &PauseMenu::resultPanel)
      .field("pausePanel", &PauseMenu::pausePanel)
      .field("settingsPanel", &PauseMenu::settingsPanel)
      .field("mapView", &PauseMenu::mapView);
  registerMethod<PauseMenu>("activateGameControls", &PauseMenu::activateGameControls);
  registerMethod<PauseMenu>("deactivateGameControls", &PauseMenu::deactivateGameControls);
  registerMethod<PauseMenu>("openQuitPanelAction", &PauseMenu::openQuitPanelAction);
  registerMethod<PauseMenu>("endAction", &PauseMenu::endAction);
  registerMethod<PauseMenu>("checkControls", &PauseMenu::checkControls);
  // Takes an int, where its neighbours here take nothing, so the binding has to supply a value.
  registerMethod<PauseMenu>("setSideControls", &PauseMenu::setSideControls);
  registerMethod<PauseMenu>("changeControlSide", &PauseMenu::changeControlSide);
  // The quit dialog only hides itself, so its "No" button needs this binding as well to bring the
  // player back.
  registerMethod<PauseMenu>("closeQuitPanelAction", &PauseMenu::closeQuitPanelAction);
  registerMethod<PauseMenu>("backAction", &PauseMenu::backAction);
  registerMethod<PauseMenu>("pauseAction", &PauseMenu::pauseAction);
  registerMethod<PauseMenu>("resumeAction", &PauseMenu::resumeAction);

  reg.add<ImageKind>()
      .field("kind", &ImageKind::kind)
      .field("fillMethod", &ImageKind::fillMethod)
      .field("fillOrigin", &ImageKind::fillOrigin);

  reg.add<PausePanel>()
      .field("btnResume", &PausePanel::btnResume)
      .field("btnSettings", &PausePanel::btnSettings)
      .field("btnExit", &PausePanel::btnExit);
  registerMethod<PausePanel>("openPausePanel", &PausePanel::openPausePanel);
  registerMethod<PausePanel>("closePausePanel", &PausePanel::closePausePanel);
  registerMethod<PausePanel>("activatePausePanelButtons", &PausePanel::activatePausePanelButtons);
  registerMethod<PausePanel>("deactivatePausePanelButtons", &PausePanel::deactivatePausePanelButtons);

  reg.add<SettingsPanel>()
      .field("musicSlider", &SettingsPanel::musicSlider)
      .field("sfxSlider", &SettingsPanel::sfxSlider)
      .field("sensiSlider", &SettingsPanel::sensiSlider)
      .field("mixer", &SettingsPanel::mixer);
  // The three change methods take the new value as a float; the open and close pair below takes
  // nothing and only switches the panel's own object on or off.
  registerMethod<SettingsPanel>("changeMusicVolume", &SettingsPanel::changeMusicVolume);
  registerMethod<SettingsPanel>("changeSfxVolume", &SettingsPanel::changeSfxVolume);
  registerMethod<SettingsPanel>("changeSensibility", &SettingsPanel::changeSensibility);
  registerMethod<SettingsPanel>("openSettingsPanel", &SettingsPanel::openSettingsPanel);
  registerMethod<SettingsPanel>("closeSettingsPanel", &SettingsPanel::closeSettingsPanel);

  // The round screen binds its buttons to the ball and the follow camera.
  registerMethod<PlayerController>("setPaused", &PlayerController::setPaused);
  // Methods alone are bound for PlayerController and CameraController; this function adds neither
  // class, nor any of its fields, to reg.
  registerMethod<PlayerController>("jumpBooster", &PlayerController::jumpBooster);
  registerMethod<PlayerController>("speedBooster", &PlayerController::speedBooster);
  registerMethod<PlayerController>("shield", &PlayerController::shield);
  registerMethod<PlayerController>("GameOver", &PlayerController::GameOver);
  // Press and release are separate names, so a button that steers while held needs a binding for
  // both.
  registerMethod<CameraController>("setLeftPressed", &CameraController::setLeftPressed);
  registerMethod<CameraController>("setLeftReleased", &CameraController::setLeftReleased);
  registerMethod<CameraController>("setRightPressed", &CameraController::setRightPressed);
  registerMethod<CameraController>("setRightReleased", &CameraController::setRightReleased);

  reg.add<ToggleBtn>()
      .field("settingName", &ToggleBtn::settingName)
      .field("toggleReleasedSkin", &ToggleBtn::toggleReleasedSkin)
      .field("togglePressedSkin", &ToggleBtn::togglePressedSkin)
      .field("releasedName", &ToggleBtn::releasedName)
      .field("pressedName", &ToggleBtn::pressedName);
  registerMethod<ToggleBtn>("toggleAction", &ToggleBtn::toggleAction);
  registerMethod<ToggleBtn>("checkBtnState", &ToggleBtn::checkBtnState);

  // Both fields may be left out: onStart then looks for a text in a child object, and an empty
  // captionKey makes the label the bare choice, such as 70%.
  reg.add<RenderScaleBtn>()
      .field("valueText", &RenderScaleBtn::valueText)
      .field("captionKey", &RenderScaleBtn::captionKey);
  registerMethod<RenderScaleBtn>("nextRenderScale", &RenderScaleBtn::nextRenderScale);
}

}  // namespace kv
