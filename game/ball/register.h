// Registers the ball's components and the course hazards for content files.
//   PlayerController: tuning {developerMode, speedForce, jumpForce, speedBoosterForce, speedUpTime,
//     shieldTime, shieldRecoverTime, lowesPointOffset, checkPointTimeLeft, maxSpeed, xtraTime,
//     materials: [Material], meshes: [mesh spec]} and object paths {theCamera, timeText, countText, livesText, winText,
//     debugText, speedText, boosterSpeedText, boosterJumpText, boosterShieldText, GemsBar, TimeBar,
//     resultCanvas, pauseMenu, shieldPanel, shieldHint, shieldBar, shieldTxt, speedPanel, speedHint,
//     speedBar, speedTxt, boosterJumpButton, boosterSpeedButton, boosterShieldButton, jumpFX, speedFX,
//     deadElectricFX, deadElectricFX2, leftPad, shieldAnim}
//   BallEffects {effects: [{id, trail: path, burst: template key}], fullTrailSpeed, minTrailSpeed,
//     trailOffset, jumpDistance}
//   PlayerCollisionDetection {activatedAndTouched}, ShieldController {}
//   Electric {electricity (default: first child), timeOn, timeOff, on}
//   Dissapear {hideSpeed, offset, startColor, endColor, triangles: [path] (default: children), contador}
//   Fast {magnitude}   Pasarela {rotateDelay, rotateSpeed, pasarelas: [path] (default: children)}
//   Plat15 {anim, animColor}   PushPlatform {}   LiftPlatform {}
//   Checkpoint {fxs: [path], cubes: [path] (both unset: drawn children are cubes, the rest effects),
//     colorOff, colorOn, timeToLerp}
//   PickupController {turnSpeed, moveDistance, initFloatingSpeed, finalFloatingSpeed, normalRotation,
//     itemFxs: [template key]}   CoinController {}   AddItem {item: [template key]}
#pragma once
#include "engine/content/registry.h"

namespace kv {

void registerBallComponents(ComponentRegistry& registry);

}  // namespace kv
