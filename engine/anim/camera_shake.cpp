/*
 * Adds up fading noise shakes and writes the object's local pose as the rest pose plus their sum.
 * shakeOnce queues an entry in shakes_; onLateFrame then ages the entries, drops finished ones and
 * sets the pose. The rest pose has to be captured before the first offset is written, or that
 * offset would become part of it.
 */
#include "engine/anim/camera_shake.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

namespace {
// Smooth noise in -1..1 from a sum of incommensurate sines: cheap and seamless.
float noise(float t, float seed) {
  return 0.5f * std::sin(t * 1.0f + seed) + 0.3f * std::sin(t * 2.31f + seed * 1.7f) + 0.2f * std::sin(t * 4.63f + seed * 2.9f);
}
}  // namespace

void CameraShake::shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
  Shake s{magnitude, roughness, std::max(0.f, fadeInTime), std::max(0.f, fadeOutTime)};
  // Spreads the starting points in the noise: a second shake added in the same frame starts 17.3
  // further on, so the two do not move in step.
  s.tick = float(shakes_.size()) * 17.3f + float(world().time().frameCount % 997);
  shakes_.push_back(s);
}

void CameraShake::setRestPose(Vec3 p, Quat r) {
  restPos_ = p;
  restRot_ = r;
  hasRest_ = true;
}

CameraShake* CameraShake::instance(World& w) { return w.findObjectOfType<CameraShake>(); }

void CameraShake::onStart() {
  if (!hasRest_) setRestPose(transform().localPosition(), transform().localRotation());
}

void CameraShake::onLateFrame() {
  float dt = unscaledTime ? world().time().unscaledDeltaTime : world().time().deltaTime;
  posOffset_ = rotOffset_ = Vec3(0);
  for (size_t i = 0; i < shakes_.size();) {
    Shake& s = shakes_[i];
    s.age += dt;
    s.tick += dt * s.roughness;
    float total = s.fadeIn + s.fadeOut;
    if (s.age >= total && total > 0) {
      shakes_.erase(shakes_.begin() + i);
      continue;
    }
    // Rises to 1 over fadeIn, then falls to 0 over fadeOut. With 0.5 s in and 1 s out, age 1.0
    // gives 1 - 0.5 / 1 = 0.5.
    float fade = s.age < s.fadeIn ? (s.fadeIn > 0 ? s.age / s.fadeIn : 1.f)
                                  : (s.fadeOut > 0 ? 1 - (s.age - s.fadeIn) / s.fadeOut : 0.f);
    Vec3 n{noise(s.tick, 0.f), noise(s.tick, 11.f), noise(s.tick, 23.f)};
    posOffset_ += n * s.magnitude * fade * positionInfluence;
    rotOffset_ += n * s.magnitude * fade * rotationInfluence;
    if (total <= 0) {
      shakes_.erase(shakes_.begin() + i);
      continue;
    }
    ++i;
  }
  if (!hasRest_) setRestPose(transform().localPosition(), transform().localRotation());
  transform().setLocalPosition(restPos_ + posOffset_);
  transform().setLocalRotation(restRot_ * quatFromEuler(rotOffset_));
}

void CameraShake::onDisable() {
  shakes_.clear();
  if (hasRest_) {
    transform().setLocalPosition(restPos_);
    transform().setLocalRotation(restRot_);
  }
}

}  // namespace kv
