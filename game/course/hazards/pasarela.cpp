#include "game/course/hazards/pasarela.h"

#include "engine/core/world.h"

namespace kv {

void Pasarela::onStart() { nextUsage = world().time().time; }

void Pasarela::onFrame() {
  const Time& tm = world().time();
  for (size_t i = 0; i < pasarelas.size(); ++i) {
    if (!pasarelas[i] || tm.time < nextUsage + rotateDelay * static_cast<double>(i)) continue;
    pasarelas[i]->transform().rotate(Vec3((rotateSpeed + 2.f * i) * tm.deltaTime, 0, 0));
  }
}

}  // namespace kv
