#include "game/course/hazards/pasarela.h"

#include "engine/core/world.h"

namespace kv {

void Pasarela::onStart() {
  // Without a list, the walkways are this object's children in order.
  if (pasarelas.empty())
    for (Transform* c : transform().children()) pasarelas.push_back(&c->gameObject());
  nextUsage = world().time().time;
}

void Pasarela::onFrame() {
  const Time& tm = world().time();
  for (size_t i = 0; i < pasarelas.size(); ++i) {
    if (!pasarelas[i] || tm.time < nextUsage + rotateDelay * static_cast<double>(i)) continue;
    pasarelas[i]->transform().rotate(Vec3((rotateSpeed + 2.f * i) * tm.deltaTime, 0, 0));
  }
}

}  // namespace kv
