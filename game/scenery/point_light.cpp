/*
 * Eases a light back and forth between two intensities and two colours, each with its own current
 * target.
 */
#include "game/scenery/point_light.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace kv {
namespace {
bool same(const Color& a, const Color& b) {
  return glm::length(Vec4(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a)) < 0.00001f;
}
}  // namespace

void PointLight::onCreate() {
  pointlight = gameObject().getComponent<Light>();
  newIntensity = intensityB;
  newColor = colorB;
}

void PointLight::onFrame() {
  if (!pointlight) return;
  const float dt = world().time().deltaTime;
  float& I = pointlight->intensity;
  // Easing only approaches its target, so the turn comes within 1 of it: with 1 and 5, at 2 and 4.
  if (I <= intensityA + 1) newIntensity = intensityB;
  else if (I >= intensityB - 1) newIntensity = intensityA;
  // Clamping the fraction to 1 keeps a long frame from overshooting.
  I += (newIntensity - I) * std::clamp(dt * smooth, 0.f, 1.f);

  Color& c = pointlight->color;
  if (same(c, colorA)) newColor = colorB;
  else if (same(c, colorB)) newColor = colorA;
  const float t = std::clamp(dt * smooth * 2, 0.f, 1.f);
  c = Color{c.r + (newColor.r - c.r) * t, c.g + (newColor.g - c.g) * t, c.b + (newColor.b - c.b) * t,
            c.a + (newColor.a - c.a) * t};
}

}  // namespace kv
