/*
 * Registers the camera components with the component registry, binding text names to their members
 * and to the methods that can be invoked by name. Each name is a string apart from the member
 * pointer, so renaming a member in C++ leaves the registered name as it was.
 */
#include "game/camera_controls/register.h"

#include "engine/ui/events.h"
#include "game/camera_controls/camera_controller.h"
#include "game/camera_controls/camera_tilt_setting.h"
#include "game/camera_controls/map_camera.h"

namespace kv {

void registerCameraComponents(ComponentRegistry& reg) {
  using C = CameraController;
  // Members not listed, such as fallViewLift, keep their in-class defaults here.
  reg.add<C>()
      .field("boardTiltMax", &C::boardTiltMax)
      .field("rotationDamping", &C::rotationDamping)
      .field("movementDamping", &C::movementDamping)
      .field("turnSpeed", &C::turnSpeed)
      .field("leftPad", &C::leftPad)
      .field("camRotGuide", &C::camRotGuide);
  // The round screen shows the turning guide when play starts.
  registerMethod<C>("setCamGuide", &C::setCamGuide);

  // The settings panels' "Camera tilt" button.
  reg.add<CameraTiltSetting>().field("controlText", &CameraTiltSetting::controlText);
  registerMethod<CameraTiltSetting>("changeCameraTilt", &CameraTiltSetting::changeCameraTilt);

  using M = MapCamera;
  // The working state, such as tapCount, toPlayer and _velocity, is left out, as are mainCam and
  // cameraMap, which the component looks up itself in onCreate and onStart.
  reg.add<M>()
      .field("veil", &M::veil)
      .field("player", &M::player)
      .field("timeToLerp", &M::timeToLerp)
      .field("timeOfInertia", &M::timeOfInertia)
      .field("timeForDoubleTap", &M::timeForDoubleTap)
      .field("smothness", &M::smothness)
      .field("maxCamHeight", &M::maxCamHeight)
      .field("minCamHeight", &M::minCamHeight)
      .field("mapButton", &M::mapButton)
      .field("ballMarker", &M::ballMarker)
      .field("hideWhileOpen", &M::hideWhileOpen)
      .field("keyPanSpeed", &M::keyPanSpeed)
      .field("keyZoomSpeed", &M::keyZoomSpeed)
      .field("wheelStep", &M::wheelStep);
  // The round screen's map button opens it, the map's own close button shuts it.
  registerMethod<M>("enableMapCam", &M::enableMapCam);
  registerMethod<M>("disableMapCam", &M::disableMapCam);
}

}  // namespace kv
