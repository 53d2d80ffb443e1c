// Registers the follow camera for content files:
//   CameraController {boardTiltMax, rotationDamping, movementDamping, turnSpeed, leftPad, camRotGuide}
#pragma once
#include "engine/content/registry.h"

namespace kv {

void registerCameraComponents(ComponentRegistry& registry);

}  // namespace kv
