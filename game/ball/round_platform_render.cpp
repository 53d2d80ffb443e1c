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
namespace {
bool endsWith(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}
void readColorField(const Json& j, const char* key, Color& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  std::string err;
  Color c;
  if (detail::readColor(*it, c, err)) out = c;
}
}  // namespace
bool applyLook(GameObject& ball, const std::vector<Json>& materials, const std::vector<Json>& meshes,
               const std::string& itemId) {
  for (const Json& m : materials) {
    std::string name = m.is_object() ? m.value("name", std::string()) : std::string();
    if (name.find(itemId) == std::string::npos) continue;
    if (auto* r = ball.getComponent<MeshRenderer>()) {
      Material mat;
      mat.name = name;
      readColorField(m, "color", mat.color);
      readColorField(m, "emissive", mat.emissive);
      mat.emissiveIntensity = m.value("emissiveIntensity", mat.emissiveIntensity);
      mat.metallic = m.value("metallic", mat.metallic);
      mat.smoothness = m.value("smoothness", mat.smoothness);
      mat.texture = m.value("texture", mat.texture);
      mat.edges = m.value("edges", mat.edges);
      r->material = mat;
    }
    int meshIndex = endsWith(name, "_ICO") ? 0 : endsWith(name, "_UV") ? 1 : -1;
    if (meshIndex >= 0 && meshIndex < static_cast<int>(meshes.size()))
      if (auto* f = ball.getComponent<MeshFilter>()) {
        std::string err;
        if (auto mesh = meshFromSpec(meshes[meshIndex], err))
          f->mesh = mesh;
        else
          logWarn("Ball look '" + name + "': " + err);
      }
    return true;
  }
  return false;
}

}  // namespace kv::round::render
