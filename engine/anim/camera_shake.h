// Camera shake: put it on the camera object (or a child of the rig that the follow
// code does not move). Each late frame it sets the object's local pose to the rest pose
// (taken at start, or set with setRestPose) plus the sum of the running shakes, so it
// never drifts and does not fight code that moves a parent.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace kv {

class CameraShake final : public Component {
  KV_COMPONENT(CameraShake)
 public:
  Vec3 positionInfluence{0.15f, 0.15f, 0.15f};  // metres per unit of magnitude
  Vec3 rotationInfluence{1, 1, 1};              // degrees per unit of magnitude
  bool unscaledTime = false;

  // One shake: magnitude (strength), roughness (speed of the motion), fade in and fade
  // out in seconds; it lasts fadeIn + fadeOut.
  void shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
  int activeShakes() const { return static_cast<int>(shakes_.size()); }
  Vec3 positionOffset() const { return posOffset_; }
  Vec3 rotationOffset() const { return rotOffset_; }
  void setRestPose(Vec3 position, Quat rotation);

  // The first active CameraShake in the world, or nullptr.
  static CameraShake* instance(World& world);

  void onStart() override;
  void onLateFrame() override;
  void onDisable() override;

 private:
  struct Shake {
    float magnitude, roughness, fadeIn, fadeOut, age = 0;
    float tick;
  };
  std::vector<Shake> shakes_;
  Vec3 restPos_{0, 0, 0};
  Quat restRot_{1, 0, 0, 0};
  bool hasRest_ = false;
  Vec3 posOffset_{0, 0, 0}, rotOffset_{0, 0, 0};
};

}  // namespace kv
