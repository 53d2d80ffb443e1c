#include "game/camera_controls/register.h"

#include "engine/ui/events.h"
#include "game/camera_controls/camera_controller.h"

namespace kv {

void registerCameraComponents(ComponentRegistry& reg) {
  using C = CameraController;
  reg.add<C>()
      .field("boardTiltMax", &C::boardTiltMax)
      .field("rotationDamping", &C::rotationDamping)
      .field("movementDamping", &C::movementDamping)
      .field("turnSpeed", &C::turnSpeed)
      .field("leftPad", &C::leftPad)
      .field("camRotGuide", &C::camRotGuide);
  // The round screen shows the turning guide when play starts.
  registerMethod<C>("setCamGuide", &C::setCamGuide);
}

}  // namespace kv
