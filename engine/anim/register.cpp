/*
 * Registers the animation components with their fields, and adds the system that advances active
 * animators on scaled or real time.
 */
#include "engine/anim/register.h"

#include "engine/anim/animator.h"
#include "engine/anim/camera_shake.h"

namespace kv {

namespace {
class AnimSystem : public System {
 public:
  void animate(World& world, float) override {
    for (auto* a : world.findObjectsOfType<Animator>()) {
      // Listeners run by an earlier animator in this loop may destroy or disable a later one, so
      // the state is checked at its turn.
      if (a->destroyed() || !a->isActiveAndEnabled()) continue;
      float dt = a->unscaledTime ? world.time().unscaledDeltaTime : world.time().deltaTime;
      world.safeCall(a, "animate", [&] { a->advance(dt); });
    }
  }
};
}  // namespace

void registerAnimComponents(ComponentRegistry& reg) {
  reg.add<Animator>()
      .field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("unscaledTime", &Animator::unscaledTime);
  reg.add<CameraShake>()
      .field("positionInfluence", &CameraShake::positionInfluence)
      .field("rotationInfluence", &CameraShake::rotationInfluence)
      .field("unscaledTime", &CameraShake::unscaledTime);
}

void installAnim(World& world) {
  struct Marker {};
  // The local Marker type is the service key: a second call on the same world stops here, where
  // another system would advance animators twice per frame.
  if (world.service<Marker>()) return;
  static Marker m;
  world.setService(&m);
  world.addSystem(std::make_unique<AnimSystem>());
}

}  // namespace kv
