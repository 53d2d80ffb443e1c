// The game shell's component classes for content files:
//   WindowsLoading {} (on the doors; named under the closing state's "behaviours")
//   DoorsAnimation {leftDoor, rightDoor: Animator paths}
//   DontDestroy {}
//   AudioController {mixer, sounds: [Sound], x, pausedTransition, unPausedTransition, testMode, testX}
//     Sound {name, mixerGroupName, clip, volume, loop, playOnAwake, pitchControl, volControl,
//            spatialBlend, minDistance, maxDistance, dopplerLevel}; Curve {keys: [[x, y], ...]}
//   LocalizationManager {}, LocalizedText {key},
//   LanguagePanelSelector {languagePanels: [Button paths], panel, panelSel: sprite names}
//   ModalPanel {question, iconImage, yesButton, noButton}, NotificationPanel {time},
//   QuitPanel {btnYes, btnNo}, ExitPanel {veilLayer}, InfoPanel {}, AboutPanel {webUrl,
//   linkedInUrl, twitterUrl}, Privacy {check, privacyUrl}
//   ControlPad {horizontalRestriction, verticalRestriction}, CamControlOnScreen {timeOfInertia,
//   smothness}, ControlType {controlText, calibrationButton, ControlBoosters}, ControlSide
//   {controlText, ControlPad, ControlBoosters}, AeButton (Button's fields), Calibration
//   {calibrationImg, debugText, notif, calibPanel}
//   ShellScene {playScene, backScene, exitPanel, quitPanel, privacyPanel, buttons, enterSnapshot, enterSnapshotTime}
// Their public operations are registered as bindable methods under the same names.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerShellComponents(ComponentRegistry& registry);
}
