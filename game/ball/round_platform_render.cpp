#include "game/ball/round_platform_render.h"

#if __has_include("engine/render/components.h")
#include "engine/render/components.h"
#define KV_ROUND_HAS_RENDER 1
#endif

namespace kv::round::render {

#if KV_ROUND_HAS_RENDER
void playParticles(GameObject& fx, bool play) {
  for (auto* p : fx.getComponentsInChildren<ParticleSystem>(true)) {
    if (play)
      p->play();
    else
      p->stop();
  }
}
void setMaterialColor(GameObject& o, const Color& c, bool emission) {
  if (auto* r = o.getComponent<MeshRenderer>()) {
    r->material.color = c;
    if (emission) r->material.emissive = c;
  }
}
bool materialColor(GameObject& o, Color& out) {
  if (auto* r = o.getComponent<MeshRenderer>()) {
    out = r->material.color;
    return true;
  }
  return false;
}
#else
void playParticles(GameObject&, bool) {}
void setMaterialColor(GameObject&, const Color&, bool) {}
bool materialColor(GameObject&, Color&) { return false; }
#endif

}  // namespace kv::round::render
