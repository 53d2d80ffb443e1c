/*
 * Tells the content system which shell classes exist, which of their fields a content file can set
 * and which methods it can bind. registerShellComponents describes the value structs first, then
 * the components, and ends with registerMethods. The quoted names are the link to the content
 * files: the compiler checks the member pointers but not the strings, so renaming a string breaks
 * the files that use the old one.
 */
#include "game/shell/register.h"

#include "engine/ui/events.h"
#include "game/shell/about_panel.h"
#include "game/shell/ae_button.h"
#include "game/shell/audio_controller.h"
#include "game/shell/calibration.h"
#include "game/shell/cam_control_on_screen.h"
#include "game/shell/control_pad.h"
#include "game/shell/control_side.h"
#include "game/shell/control_type.h"
#include "game/shell/doors_animation.h"
#include "game/shell/dont_destroy.h"
#include "game/shell/exit_panel.h"
#include "game/shell/info_panel.h"
#include "game/shell/language_panel_selector.h"
#include "game/shell/localization_manager.h"
#include "game/shell/localized_text.h"
#include "game/shell/modal_panel.h"
#include "game/shell/notification_panel.h"
#include "game/shell/privacy.h"
#include "game/shell/quit_panel.h"
#include "game/shell/save_notice.h"
#include "game/shell/shell_scene.h"
#include "game/shell/windows_loading.h"

namespace kv {

namespace {
// A method left out here cannot be bound by name from content, even when it is public. The class
// given in angle brackets goes with the name, so different classes can use the same one.
void registerMethods() {
  registerMethod<DoorsAnimation>("closeDoors", &DoorsAnimation::closeDoors);
  registerMethod<DoorsAnimation>("openDoors", &DoorsAnimation::openDoors);

  registerMethod<AudioController>("Play", &AudioController::Play);
  registerMethod<AudioController>("Stop", &AudioController::Stop);
  registerMethod<AudioController>("PlayComplex", &AudioController::PlayComplex);
  registerMethod<AudioController>("StopComplex", &AudioController::StopComplex);
  registerMethod<AudioController>("PlayRandom", &AudioController::PlayRandom);
  registerMethod<AudioController>("PlayPauseDelayed", &AudioController::PlayPauseDelayed);
  registerMethod<AudioController>("Pause", &AudioController::Pause);
  // TransitionTo is named through a cast because a bare pointer to an overloaded method would be
  // ambiguous; the cast picks the version that takes one string.
  registerMethod<AudioController>("TransitionTo",
                                  static_cast<void (AudioController::*)(const std::string&)>(&AudioController::TransitionTo));
  registerMethod<AudioController>("setX", &AudioController::setX);

  registerMethod<LocalizationManager>("refreshAllLocalizations", &LocalizationManager::refreshAllLocalizations);
  registerMethod<LocalizationManager>("LoadLocalizedText", &LocalizationManager::LoadLocalizedText);
  registerMethod<LocalizedText>("refreshData", &LocalizedText::refreshData);
  // setLanguage takes a string and setSelectedPanel an int, so a binding to either has to supply
  // an argument of that type.
  registerMethod<LanguagePanelSelector>("setLanguage", &LanguagePanelSelector::setLanguage);
  registerMethod<LanguagePanelSelector>("setSelectedPanel", &LanguagePanelSelector::setSelectedPanel);

  // Only closing can be bound. Choice takes two callbacks, which come from code.
  registerMethod<ModalPanel>("ClosePanel", &ModalPanel::ClosePanel);
  // Both init overloads stay out of the list; code such as SaveNoticePanel calls them directly
  // with the text to show.
  registerMethod<NotificationPanel>("showPanel", &NotificationPanel::showPanel);
  registerMethod<NotificationPanel>("hidePanel", &NotificationPanel::hidePanel);
  registerMethod<QuitPanel>("openQuitPanel", &QuitPanel::openQuitPanel);
  registerMethod<QuitPanel>("closeQuitPanel", &QuitPanel::closeQuitPanel);
  registerMethod<QuitPanel>("quitToMainMenuAction", &QuitPanel::quitToMainMenuAction);
  registerMethod<QuitPanel>("activateQuitPanelButtons", &QuitPanel::activateQuitPanelButtons);
  registerMethod<QuitPanel>("deactivateQuitPanelButtons", &QuitPanel::deactivateQuitPanelButtons);
  // ExitPanel and QuitPanel both have openQuitPanel and closeQuitPanel. The class tells the two
  // pairs apart.
  registerMethod<ExitPanel>("openQuitPanel", &ExitPanel::openQuitPanel);
  registerMethod<ExitPanel>("closeQuitPanel", &ExitPanel::closeQuitPanel);
  registerMethod<ExitPanel>("quitGame", &ExitPanel::quitGame);
  registerMethod<InfoPanel>("openInfoPanel", &InfoPanel::openInfoPanel);
  registerMethod<InfoPanel>("closeInfoPanel", &InfoPanel::closeInfoPanel);
  registerMethod<AboutPanel>("openWeb", &AboutPanel::openWeb);
  registerMethod<AboutPanel>("openLinkedIn", &AboutPanel::openLinkedIn);
  registerMethod<AboutPanel>("openTwitter", &AboutPanel::openTwitter);
  registerMethod<Privacy>("readPrivacy", &Privacy::readPrivacy);
  registerMethod<Privacy>("agreePrivacy", &Privacy::agreePrivacy);
  registerMethod<Privacy>("deactivateCheckBG", &Privacy::deactivateCheckBG);

  registerMethod<ControlType>("changeControlType", &ControlType::changeControlType);
  registerMethod<ControlType>("setGyroControl", &ControlType::setGyroControl);
  registerMethod<ControlType>("setPadControl", &ControlType::setPadControl);
  registerMethod<ControlType>("limitOrientationOnGyroscope", &ControlType::limitOrientationOnGyroscope);
  // refreshData is also what onStart and refreshLanguage call in this class, so a binding can
  // bring the label up to date after the preference has changed elsewhere.
  registerMethod<ControlType>("refreshData", &ControlType::refreshData);
  registerMethod<ControlSide>("changeControlSide", &ControlSide::changeControlSide);
  // Takes the layout state as an int argument, unlike changeControlSide, which takes none.
  registerMethod<ControlSide>("setSideControls", &ControlSide::setSideControls);
  registerMethod<ControlSide>("refreshData", &ControlSide::refreshData);
  registerMethod<Calibration>("calibrateAction", &Calibration::calibrateAction);

  registerMethod<ShellScene>("playAction", &ShellScene::playAction);
  registerMethod<ShellScene>("backAction", &ShellScene::backAction);
  registerMethod<ShellScene>("closeExitPanel", &ShellScene::closeExitPanel);
  registerMethod<ShellScene>("leaveAction", &ShellScene::leaveAction);
}
}  // namespace

void registerShellComponents(ComponentRegistry& reg) {
  // Curve and Sound are plain values rather than components, hence addStruct. They are described
  // before AudioController, whose "sounds" field holds a list of Sound.
  reg.addStruct<Curve>("Curve").field("keys", &Curve::keys);
  reg.addStruct<Sound>("Sound")
      .field("name", &Sound::name)
      .field("mixerGroupName", &Sound::mixerGroupName)
      .field("clip", &Sound::clip)
      .field("volume", &Sound::volume)
      .field("loop", &Sound::loop)
      .field("playOnAwake", &Sound::playOnAwake)
      .field("pitchControl", &Sound::pitchControl)
      .field("volControl", &Sound::volControl)
      .field("spatialBlend", &Sound::spatialBlend)
      .field("minDistance", &Sound::minDistance)
      .field("maxDistance", &Sound::maxDistance)
      .field("dopplerLevel", &Sound::dopplerLevel);

  reg.add<WindowsLoading>();
  reg.add<DoorsAnimation>().field("leftDoor", &DoorsAnimation::leftDoor).field("rightDoor", &DoorsAnimation::rightDoor);
  // Needs no fields: the first object to carry it is recorded in a static pointer, and that alone
  // decides which copy stays.
  reg.add<DontDestroy>();
  reg.add<AudioController>()
      .field("mixer", &AudioController::mixer)
      .field("sounds", &AudioController::sounds)
      .field("x", &AudioController::x)
      .field("pausedTransition", &AudioController::pausedTransition)
      .field("unPausedTransition", &AudioController::unPausedTransition)
      .field("testMode", &AudioController::testMode)
      .field("testX", &AudioController::testX);

  // localizedText is not a field, since the table is filled from a language file and not from the
  // scene.
  reg.add<LocalizationManager>();
  reg.add<LocalizedText>().field("key", &LocalizedText::key);
  // The order of languagePanels in the content file matters, because the buttons stand for the
  // languages in chooser order.
  reg.add<LanguagePanelSelector>()
      .field("languagePanels", &LanguagePanelSelector::languagePanels)
      .field("panel", &LanguagePanelSelector::panel)
      .field("panelSel", &LanguagePanelSelector::panelSel);

  // The two colours are fields as well, so a scene can change what Choice paints on the Yes button
  // without touching the code.
  reg.add<ModalPanel>()
      .field("question", &ModalPanel::question)
      .field("iconImage", &ModalPanel::iconImage)
      .field("yesButton", &ModalPanel::yesButton)
      .field("noButton", &ModalPanel::noButton)
      .field("yesColor", &ModalPanel::yesColor)
      .field("destructiveColor", &ModalPanel::destructiveColor);
  // Only the duration is open to content. The class's alpha and alphaPortion start from their
  // defaults, 1 and 0.5.
  reg.add<NotificationPanel>().field("time", &NotificationPanel::time);
  // "notice" is the template that gets copied for each message, "seconds" is handed to the copy as
  // its duration, and "checkAtStart" makes onStart run the save check.
  reg.add<SaveNoticePanel>().field("notice", &SaveNoticePanel::notice).field("seconds", &SaveNoticePanel::seconds)
      .field("checkAtStart", &SaveNoticePanel::checkAtStart);
  // playerData is left out, so a content file can wire the two buttons but cannot supply the
  // profile.
  reg.add<QuitPanel>().field("btnYes", &QuitPanel::btnYes).field("btnNo", &QuitPanel::btnNo);
  reg.add<ExitPanel>().field("veilLayer", &ExitPanel::veilLayer);
  reg.add<InfoPanel>();
  reg.add<AboutPanel>()
      .field("webUrl", &AboutPanel::webUrl)
      .field("linkedInUrl", &AboutPanel::linkedInUrl)
      .field("twitterUrl", &AboutPanel::twitterUrl);
  reg.add<Privacy>().field("check", &Privacy::check).field("privacyUrl", &Privacy::privacyUrl);

  // bgImg and joystickImg are not listed, so content cannot set them; they stay null until code
  // fills them.
  reg.add<ControlPad>()
      .field("horizontalRestriction", &ControlPad::horizontalRestriction)
      .field("verticalRestriction", &ControlPad::verticalRestriction);
  reg.add<CamControlOnScreen>()
      .field("timeOfInertia", &CamControlOnScreen::timeOfInertia)
      .field("smothness", &CamControlOnScreen::smothness);
  reg.add<ControlType>()
      .field("controlText", &ControlType::controlText)
      .field("calibrationButton", &ControlType::calibrationButton)
      .field("ControlBoosters", &ControlType::ControlBoosters);
  // The "ControlPad" field here is a GameObject pointer of ControlSide, not the ControlPad
  // component registered above.
  reg.add<ControlSide>()
      .field("controlText", &ControlSide::controlText)
      .field("ControlPad", &ControlSide::ControlPad)
      .field("ControlBoosters", &ControlSide::ControlBoosters);
  {
    auto b = reg.add<AeButton>();
    // Takes over Button's fields, so an AeButton accepts the same ones in a content file; it adds
    // none of its own here.
    b.inherits<Button>(reg);
  }
  reg.add<Calibration>()
      .field("calibrationImg", &Calibration::calibrationImg)
      .field("debugText", &Calibration::debugText)
      .field("notif", &Calibration::notif)
      .field("calibPanel", &Calibration::calibPanel);

  reg.add<ShellScene>()
      .field("playScene", &ShellScene::playScene)
      .field("backScene", &ShellScene::backScene)
      .field("exitPanel", &ShellScene::exitPanel)
      .field("quitPanel", &ShellScene::quitPanel)
      .field("privacyPanel", &ShellScene::privacyPanel)
      .field("buttons", &ShellScene::buttons)
      .field("enterSnapshot", &ShellScene::enterSnapshot)
      .field("enterSnapshotTime", &ShellScene::enterSnapshotTime);

  // Part of the same call, so whoever registers the components gets their bindable methods too.
  registerMethods();
}

}  // namespace kv
