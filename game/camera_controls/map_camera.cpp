/*
 * Runs a top-down map view that borrows the round's input while it is active. Enabling it takes
 * the steering axes and resets the swipe area, and disabling it gives them back. Each frame
 * rebuilds the rotation, then applies the double-tap return, the glide, touch, and last the
 * desktop input, so later steps work on the position the earlier ones left. Closing is decided in
 * the late frame. The taps, pinches and pans share playerPosition, the point the view returns to,
 * and _velocity, the last finger pan step.
 */
#include "game/camera_controls/map_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/register.h"
#include "engine/math/geometry.h"
#include "engine/render/components.h"
#include "engine/input/key_bindings.h"
#include "game/shell/cam_control_on_screen.h"

namespace kv {
namespace {
constexpr float kLimit = 500;

Input* inputOf(World& w) { return w.service<Input>(); }

bool anyKey(const Input& in, std::initializer_list<const char*> keys, bool down) {
  for (const char* k : keys)
    if (down ? in.getKeyDown(k) : in.getKey(k)) return true;
  return false;
}
}  // namespace

// The arccosine only yields 0 to 180 degrees, so comparing x picks the side. With the map 3 units
// along +x from the camera, z is 0, a is 90 and the result is 270. Coincident points skip the
// normalize, which would divide by zero, and give 360.
float MapCamera::orientationAngle(const Vec3& mapPos, const Vec3& followPos) {
  Vec3 v = mapPos - followPos;
  v.y = 0;
  float a = 0;
  if (glm::length(v) > 1e-6f) a = glm::degrees(std::acos(std::clamp(glm::normalize(v).z, -1.f, 1.f)));
  float A = mapPos.x >= followPos.x ? 360 - a : a;
  return static_cast<float>(roundHalfEven(A));
}

void MapCamera::onCreate() { mainCam = world().findWithTag("MainCamera"); }

void MapCamera::onStart() {
  tapCount = 0;
  doubleTapTimer = 0;
  cameraMap = gameObject().getComponent<Camera>();
  Skybox* mine = gameObject().getComponent<Skybox>();
  Skybox* theirs = mainCam ? mainCam->getComponentInChildren<Skybox>(true) : nullptr;
  // Without both sky boxes the map keeps the material it already has.
  if (!mine || !theirs) {
    logWarn(std::string("No se encuentra el material de SkyBox de Main camera: ") +
            (!theirs ? "the follow camera has no sky box" : "the map camera has no sky box"));
    return;
  }
  mine->material = theirs->material;
}

void MapCamera::onEnable() {
  takeControls(true);
  hidden_.clear();
  for (GameObject* o : hideWhileOpen)
    if (o && o->activeSelf()) {
      // Only objects that were showing are remembered, so closing the map never reveals one that
      // was already hidden.
      o->setActive(false);
      hidden_.push_back(o);
    }
}

void MapCamera::onDisable() {
  takeControls(false);
  // With no map button assigned, the round counts as still in play and the controls come back.
  const bool playing = !mapButton || mapButton->activeInHierarchy();
  if (playing)
    for (GameObject* o : hidden_) o->setActive(true);
  hidden_.clear();
}

// The steering axes and the swipe area would move the ball and turn the follow camera
// under the map's fingers and keys.
void MapCamera::takeControls(bool take) {
  // A repeated call with the same value does nothing, so each hold of the axes is matched by one
  // release.
  if (take == controlsTaken_) return;
  controlsTaken_ = take;
  if (Input* in = inputOf(world())) in->holdAxes(take);
  if (mainCam)
    if (auto* swipe = mainCam->getComponent<CamControlOnScreen>()) {
      // A turn in progress would otherwise keep spinning the follow camera while held.
      swipe->inputDirection = 0;
      swipe->_underInertia = false;
      swipe->TouchID = -1;
      swipe->isPadControlZone = false;
      swipe->setEnabled(!take);
    }
}

void MapCamera::enableMapCam() {
  gameObject().setActive(true);
  if (veil) veil->setActive(false);
  setCamOverPlayer();
  // Makes the next late frame ignore the closing keys, since the press that opened the map may
  // still read as down then.
  justOpened_ = true;
}

void MapCamera::disableMapCam() { gameObject().setActive(false); }

void MapCamera::setCamOverPlayer() {
  GameObject* ball = player ? player : world().findWithTag("Player");
  Vec3 here = transform().position();
  Vec3 b = ball ? ball->transform().position() : here;
  // Only x and z come from the ball; the camera keeps its height. Without a ball it stays where it
  // is.
  playerPosition = Vec3(b.x, here.y, b.z);
  transform().setPosition(playerPosition);
}

// A positive d, fingers closing, zooms out: from 200 to 100 pixels apart, d is 100 and the default
// factor 0.05 raises the camera 5 units.
void MapCamera::pinch(float d) {
  if (cameraMap && cameraMap->orthographic) {
    cameraMap->orthographicSize = std::max(cameraMap->orthographicSize + d * smothness, 0.1f);
  } else {
    Vec3 p = transform().position();
    p.y = std::clamp(p.y + d * smothness, minCamHeight, maxCamHeight);
    transform().setPosition(p);
    // Held over the ball, the hold would undo the zoom every frame: it holds at the new height.
    playerPosition.y = p.y;
  }
}

void MapCamera::onFrame() {
  const float dt = world().time().unscaledDeltaTime;
  Input* in = inputOf(world());
  static const std::vector<Touch> kNone;
  const std::vector<Touch>& touches = in ? in->touches() : kNone;

  // 1. Screen up along the line from the follow camera to the stored ball position.
  Vec3 follow = mainCam ? mainCam->transform().position() : playerPosition;
  // Starting again from straight down each frame keeps the turn below from adding to the last
  // frame's.
  transform().setRotation(quatFromEuler(Vec3(90, 0, 0)));
  transform().rotate(Vec3(0, 0, orientationAngle(playerPosition, follow)), false);

  // 2-4. Taps toward a double tap.
  if (touches.size() == 1 && touches[0].phase == TouchPhase::Began) {
    // This runs before the tap count is tested, so the second tap of a pair clears the flag and
    // then sets it again below.
    toPlayer = false;
    _underInertia = false;
    ++tapCount;
  }
  if (tapCount >= 1) {
    doubleTapTimer += dt;
    if (tapCount >= 2) {
      toPlayer = true;
      tapCount = 0;
      doubleTapTimer = 0;
    }
  }
  // The timer starts with the first tap; if no second one arrives in time, the count starts over.
  if (doubleTapTimer > timeForDoubleTap) {
    tapCount = 0;
    doubleTapTimer = 0;
  }

  // 5. Held over the ball.
  if (toPlayer) transform().setPosition(glm::mix(transform().position(), playerPosition, timeToLerp));

  // 6. Glide.
  if (_underInertia && _time < timeOfInertia) {
    // _velocity is a distance per frame, not per second, so it is added without dt. timeOfInertia
    // serves as both the glide's length and its decay rate: at 5 and 60 frames a second, about 8%
    // is lost each frame.
    Vec3 p = transform().position();
    p.x = std::clamp(p.x + _velocity.x, -kLimit, kLimit);
    p.z = std::clamp(p.z + _velocity.z, -kLimit, kLimit);
    transform().setPosition(p);
    _velocity -= _velocity * std::clamp(timeOfInertia * dt, 0.f, 1.f);
    _time += dt;
  } else {
    _time = 0;
    _underInertia = false;
  }

  // 7-8. Pinch, or pan with one finger.
  if (touches.size() == 2) {
    const Touch &t0 = touches[0], &t1 = touches[1];
    float before = glm::length((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition));
    float now = glm::length(t0.position - t1.position);
    pinch(before - now);
  } else if (!touches.empty()) {
    const Touch& t = touches[0];
    if (t.phase == TouchPhase::Moved) {
      // Negated so that the ground follows the finger.
      _curPosition = Vec3(-t.deltaPosition.x, -t.deltaPosition.y, 0);
      // Scales the pan by height: at half of maxCamHeight the same drag moves the view half as
      // far.
      float h = transform().position().y / maxCamHeight;
      float dx = std::clamp(smothness * _curPosition.x * h, -kLimit, kLimit);
      float dy = std::clamp(smothness * _curPosition.y * h, -kLimit, kLimit);
      Vec3 old = transform().position();
      Vec3 next = transform().transformPoint(Vec3(dx, dy, 0));
      transform().setPosition(next);
      _velocity = next - old;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      _underInertia = true;
    }
  }

  if (!in) return;
  // Desktop: the wheel, keys and gamepad.
  if (float w = in->mouseScrollDelta().y; w != 0) pinch(-w * wheelStep);
  float zoom = (anyKey(*in, {"page down", "-", "keypad -", "gamepad lb"}, false) ? 1.f : 0.f) -
               (anyKey(*in, {"page up", "=", "keypad +", "gamepad rb"}, false) ? 1.f : 0.f) - in->rightStick().y;
  // Dividing by smothness cancels the factor in pinch, so keyZoomSpeed is in real units per
  // second; the test also prevents a division by zero.
  if (zoom != 0 && smothness > 0) pinch(std::clamp(zoom, -1.f, 1.f) * keyZoomSpeed * dt / smothness);
  Vec2 pan = in->leftStick();
  pan.x += (anyKey(*in, {"d", "right", "gamepad dpad right"}, false) ? 1.f : 0.f) -
           (anyKey(*in, {"a", "left", "gamepad dpad left"}, false) ? 1.f : 0.f);
  pan.y += (anyKey(*in, {"w", "up", "gamepad dpad up"}, false) ? 1.f : 0.f) -
           (anyKey(*in, {"s", "down", "gamepad dpad down"}, false) ? 1.f : 0.f);
  // Pushes of 0.15 or less are ignored as stick drift, and a diagonal is cut to length 1 so it
  // pans no faster than a straight push.
  if (glm::length(pan) > 0.15f) {
    if (glm::length(pan) > 1) pan = glm::normalize(pan);
    toPlayer = false;
    _underInertia = false;
    // Proportional to height: at 50 units up and the default 0.8, a full push covers 40 units per
    // second.
    float step = keyPanSpeed * transform().position().y * dt;
    Vec3 next = transform().transformPoint(Vec3(pan.x * step, pan.y * step, 0));
    next.x = std::clamp(next.x, -kLimit, kLimit);
    next.z = std::clamp(next.z, -kLimit, kLimit);
    transform().setPosition(next);
  }
  if (anyKey(*in, {"home", "gamepad x"}, true)) toPlayer = true;
}

// Closing keys are read after every component's frame: the round's back-key handler has
// then seen the map still open and left the key to it.
void MapCamera::onLateFrame() {
  // Copied and cleared before the early return below, so the flag lasts for one late frame only.
  bool opened = justOpened_;
  justOpened_ = false;
  if (mapButton && !mapButton->activeInHierarchy()) {
    disableMapCam();
    return;
  }
  if (ballMarker) {
    GameObject* ball = player ? player : world().findWithTag("Player");
    if (ball) {
      Transform& m = ballMarker->transform();
      m.setPosition(ball->transform().position() + Vec3(0, 0.6f, 0));
      // The identity rotation keeps the marker flat however the ball has rolled.
      m.setRotation(Quat(1, 0, 0, 0));
      // Grows with height but not below 0.8: a camera at y 100 gives 3, one at y 20 gives 0.8.
      float s = std::max(0.8f, transform().position().y * 0.03f);
      m.setLocalScale(Vec3(s));
    }
  }
  Input* in = inputOf(world());
  if (!opened && in && (in->backPressed() || in->getKeyDown(keys::bound("map")))) disableMapCam();
}

}  // namespace kv
