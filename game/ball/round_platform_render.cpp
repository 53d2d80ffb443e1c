/*
 * Applies particle, material and mesh changes directly to the render components of an object. Only
 * particle calls reach into its children; colours and looks affect the object's own renderer and
 * mesh filter.
 */
#include "game/ball/round_platform_render.h"

#include "engine/content/builtin.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"

#include "engine/render/components.h"

namespace kv::round::render {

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
    // Without `emission` the earlier emissive colour stays; it is not reset to black.
    if (emission) r->material.emissive = c;
  }
}
// `out` is written only when a renderer exists, so the caller must check the result before using
// it.
bool materialColor(GameObject& o, Color& out) {
  if (auto* r = o.getComponent<MeshRenderer>()) {
    out = r->material.color;
    return true;
  }
  return false;
}
namespace {
bool endsWith(const std::string& s, const std::string& e) {
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the ending.
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}
}  // namespace

// The returned pointer refers into `materials` and is valid only while that list is alive and
// unchanged.
const Material* applyLook(GameObject& ball, const std::vector<Material>& materials,
                          const std::vector<std::shared_ptr<const Mesh>>& meshes, const std::string& itemId) {
  for (const Material& m : materials) {
    // This is a substring match, so "ball1" also accepts "ball10_UV" if that material comes first.
    if (m.name.find(itemId) == std::string::npos) continue;
    if (auto* r = ball.getComponent<MeshRenderer>()) r->material = m;
    int meshIndex = endsWith(m.name, "_ICO") ? 0 : endsWith(m.name, "_UV") ? 1 : -1;
    if (meshIndex >= 0) {
      if (meshIndex < static_cast<int>(meshes.size()) && meshes[meshIndex]) {
        if (auto* f = ball.getComponent<MeshFilter>()) f->mesh = meshes[meshIndex];
      } else {
        logWarn("Ball look '" + m.name + "': no mesh " + std::to_string(meshIndex) + " in the ball's list");
      }
    }
    return &m;
  }
  return nullptr;
}

}  // namespace kv::round::render
