#include "game/camera_controls/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/key_bindings.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/profile/save_load_manager.h"

namespace kv {
namespace {

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

// Spherical interpolation of two position vectors: the direction turns along the great
// circle about the world origin, the length changes linearly.
Vec3 slerpVectors(const Vec3& a, const Vec3& b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  float la = glm::length(a), lb = glm::length(b);
  // A vector of almost no length has no direction to turn, so the blend is linear.
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  Vec3 da = a / la, db = b / lb;
  float d = std::clamp(glm::dot(da, db), -1.f, 1.f);
  float theta = std::acos(d) * t;
  // `rel` is the part of the target direction at right angles to the start. From (2,0,0) to
  // (0,0,4) at t = 0.5 the direction turns 45 degrees and the length is 3, giving about
  // (2.12,0,2.12). Parallel or opposite vectors leave no such part and keep the start direction.
  Vec3 rel = db - da * d;
  Vec3 dir = glm::dot(rel, rel) < 1e-12f ? da : da * std::cos(theta) + glm::normalize(rel) * std::sin(theta);
  return dir * (la + (lb - la) * t);
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
  // the shorter way round.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                             a.z + (bb.z - a.z) * t));
}

// A line cast that counts only what blocks the view: solid colliders, not pickups.
round::RayHit blocking(World& w, const Vec3& from, const Vec3& to, GameObject* ball) {
  // The ball is ignored because the casts start at its centre and its own collider would otherwise
  // block them.
  round::RayHit h = round::linecast(w, from, to, false, ball);
  if (h.hit && h.object && h.object->tag == "PickUp") return {};
  return h;
}

}  // namespace

void CameraController::onStart() {
  camRotAct = true;
  setCalibration();
  setNormalControl();
  setSensibility();
  initCam = leftPressed = rightPressed = false;
  transitionActive = true;
  // Later added to the ball's position as it stands: a start at (0,5,-8) with the ball at (10,0,0)
  // puts the unturned camera at (10,5,-8).
  offset = transform().position();
  desiredPositionObject = world().createObject("cameraFollow");
  desiredPositionObject->transform().setPosition(offset);
  player = world().find("Player");
  if (!player) {
    logError("No se ha encontrado el objeto 'Player'. Abortado el inicio de la cámara");
    world().destroy(&gameObject());
    return;
  }
  height = transform().position().y - player->transform().position().y;
  // Set last, so a rig without a player never runs its frame code while it waits to be destroyed.
  started_ = true;
}

GameObject* CameraController::target() const {
  return player && !player->destroyed() ? player : nullptr;
}

PlayerController* CameraController::ball() const {
  GameObject* p = target();
  return p ? p->getComponent<PlayerController>() : nullptr;
}

void CameraController::setCamRotAct(bool v) {
  camRotAct = v;
  logInfo(std::string("CAM ROT: ") + (v ? "True" : "False"));
}

void CameraController::setCamGuide() {
  if (!camRotGuide) return;
  int level = 1;
  // Without a saved profile the level stays 1, so a new player gets the guide.
  if (auto p = SaveLoadManager::LoadPrefs()) level = p->level;
  if (level <= 1) {
    camRotGuide->setActive(true);
    round::setBool(camRotGuide, "off", false);
  } else {
    camRotGuide->setActive(false);
  }
}

float CameraController::tiltShare() {
  switch (prefs().getInt(kCameraTiltKey, kCameraTiltFull)) {
    case 0: return 0.f;
    case 1: return 0.5f;
    default: return 1.f;
  }
}

void CameraController::faceToward(const Vec3& point) {
  GameObject* p = target();
  if (!started_ || !p) return;
  // The orbit puts the rig at ball + offset turned by turnAngle and looks back at the
  // ball, so the view faces the point when the turned offset points away from it.
  auto azimuth = [](Vec3 v) { return std::atan2(v.x, v.z) * 57.29578f; };
  Vec3 away = p->transform().position() - point;
  if (std::hypot(away.x, away.z) < 1e-4f || std::hypot(offset.x, offset.z) < 1e-4f) return;
  float want = azimuth(away) - azimuth(offset);
  // The nearest equivalent angle: the turning guide counts the player's own turns.
  initAngle = turnAngle + std::remainder(want - turnAngle, 360.f);
  initCam = true;
  keepGuideBase_ = true;
}

void CameraController::setCalibration() { calibration = {prefs().getFloat("CalX", 0), prefs().getFloat("CalY", 0)}; }
void CameraController::setSensibility() { sensibility = prefs().getFloat("Sensibility", 1); }
// A stored 0 means normal control; with the default of 1 the flag is false and the turning signs
// are reversed.
void CameraController::setNormalControl() { normalControl = prefs().getInt("NormalControl", 1) == 0; }

void CameraController::onFrame() {
  if (!started_) return;
  // The settings slider writes "Sensibility" while the round is paused; the next turn
  // uses it, not only the next round.
  setSensibility();
  PlayerController* b = ball();
  if (b && b->isPaused()) return;
  World& w = world();
  const float dt = w.time().deltaTime;

  const float s = turnSpeed * dt * sensibility;
  if ((round::keyHeld(w, keys::bound("cameraLeft")) || leftPressed) && camRotAct)
    turnAngle += normalControl ? -s : s;
  else if ((round::keyHeld(w, keys::bound("cameraRight")) || rightPressed) && camRotAct)
    turnAngle += normalControl ? s : -s;
  // The gamepad's right stick turns like the keys, in proportion.
  if (float rx = round::rightStick(w).x; rx != 0 && camRotAct) turnAngle += (normalControl ? s : -s) * rx;

  if (prefs().getInt("ControlType", 1) != 0) {
    Vec2 st = round::stick(leftPad);
    inX = st.x;
    inY = st.y;
  } else {
    Vec2 a = round::accelerometer(w);
    inX = static_cast<float>(roundDigits(a.x, 2));
    inY = static_cast<float>(roundDigits(a.y, 2));
  }

  float v = round::swipe(&gameObject()) * sensibility;
  turnAngle += normalControl ? -v : v;

  // The guide has taught its lesson once the player has turned 100 degrees either way from
  // the angle the round opened at (that angle alone can exceed 100).
  const float turned = turnAngle - guideBase_;
  if (turned > 100 || turned < -100) round::setBool(camRotGuide, "off", true);
}

void CameraController::onLateFrame() {
  GameObject* p = target();
  if (!started_ || !p || !desiredPositionObject) return;
  World& w = world();
  const float dt = w.time().deltaTime;
  Transform& rig = transform();
  Transform& G = desiredPositionObject->transform();
  const Vec3 B = p->transform().position();
  const Vec3 C = rig.position();
  Vec3 n = flat(C - B);
  n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : Vec3(0, 0, -1);
  const Vec3 r = glm::cross(n, kUp);
  const bool rawTilt = prefs().getInt("ControlPad", 1) != 0;
  const float keyV = round::axis(w, "Vertical"), keyH = round::axis(w, "Horizontal");

  transitionActive = true;
  G.setPosition(B + offset);
  if (initCam) {
    transitionActive = false;
    initCam = false;
    turnAngle = initAngle;
    if (!keepGuideBase_) guideBase_ = initAngle;
    keepGuideBase_ = false;
  }
  G.rotateAround(B, kUp, turnAngle);
  Vec3 gp = G.position();
  desiredPosition = {gp.x, B.y, gp.z};
  desiredPosition2 = {gp.x, B.y + height, gp.z};
  G.lookAt(B);

  // The board tilts with the input the ball steers by: the keys (or the gamepad's stick,
  // through the same axes) take over from the stick or the tilt while held, as they do
  // for the ball, so one input leans the view once. The lean is the player's share of
  // boardTiltMax, and a diagonal leans no further than a straight push.
  float tx, ty;
  if (keyH != 0 || keyV != 0) {
    tx = keyH, ty = keyV;
  } else if (rawTilt) {
    tx = inX, ty = inY;
  } else {
    tx = inX - calibration.x, ty = inY - calibration.y;
  }
  if (float len = std::hypot(tx, ty); len > 1) tx /= len, ty /= len;
  const float tilt = boardTiltMax * tiltShare();
  const float pitch = -(ty * tilt);
  G.rotateAround(B, r, pitch);
  G.rotateAround(G.position(), n, -(tx * tilt));

  // A wall between ball and camera: drop the pitch and pull in or rise over the ball.
  if (blocking(w, B, desiredPosition, p).hit) {
    G.rotateAround(B, r, -pitch);
    round::RayHit up = blocking(w, B, desiredPosition2, p);
    if (up.hit) {
      float d = up.distance;
      if (d > 0.5f * glm::length(desiredPosition2 - B)) {
        Vec3 to{up.point.x, rig.position().y, up.point.z};
        rig.setPosition(to);
        G.setPosition(to);
      } else {
        float lift = std::clamp(57.29578f / std::max(d, 1e-4f), 0.f, 55.f);
        G.rotateAround(B, r, lift);
        round::RayHit again = blocking(w, B, G.position(), p);
        if (again.hit) {
          Vec3 to{again.point.x, rig.position().y, again.point.z};
          rig.setPosition(to);
          G.setPosition(to);
          transitionActive = false;
        }
      }
    } else {
      G.setPosition(desiredPosition2);
    }
  }

  if (transitionActive) {
    rig.setPosition(slerpVectors(rig.position(), G.position(), dt * movementDamping));
    rig.setRotation(nlerp(rig.rotation(), G.rotation(), dt * rotationDamping));
  } else {
    rig.setPosition(G.position());
    rig.setRotation(G.rotation());
  }

  PlayerController* pc = ball();
  bool offCourse = pc && pc->isFalling() && !pc->isGrounding() && !pc->isLoadingCheckPoint();
  if (!offCourse || !groundSeen_) {
    if (pc && !pc->isFalling()) groundY_ = B.y, groundSeen_ = true;
  } else if (float floor = groundY_ + fallViewLift; rig.position().y < floor && B.y < groundY_) {
    Vec3 at = rig.position();
    rig.setPosition({at.x, floor, at.z});
    rig.lookAt(B);
  }
  centerCameraOnTarget();
}

void CameraController::centerCameraOnTarget() {
  GameObject* p = target();
  if (!p) return;
  Transform& rig = transform();
  const Vec3 B = p->transform().position();
  // The rendering camera sits on the rig; its ray through the screen centre is the view axis.
  const Vec3 fwd = rig.forward();
  const Vec3 o = rig.position();
  float denom = glm::dot(fwd, fwd);
  if (denom < 1e-12f) return;
  // Distance along the view axis to the plane through the ball. Shifting by the gap within that
  // plane keeps rotation and depth: a rig at (0,0,-10) looking along +z with the ball at (1,2,0)
  // gets t = 10 and moves to (1,2,-10).
  float t = glm::dot(B - o, fwd) / denom;
  Vec3 onPlane = o + fwd * t;
  rig.setPosition(o + (B - onPlane));
}

}  // namespace kv
