// Removes a one-shot effect once its particle system has finished (stopped emitting and
// no particle left), checked every fixed step.
#pragma once
#include "engine/core/object.h"

namespace kv {

class ParticleSystem;

class DestroyParticleSystem final : public Component {
  KV_COMPONENT(DestroyParticleSystem)
 public:
  ParticleSystem* ps = nullptr;
  void onStart() override;
  void onFixedStep() override;
};

}  // namespace kv
