// Registers the rendering components for content files:
//   MeshRenderer {"material": Material}
//   Material {"name", "color", "emissive", "emissiveIntensity", "metallic", "smoothness",
//             "texture", "textureScale", "transparent", "unlit", "edges"}
//   Camera {"orthographic", "fieldOfView", "orthographicSize", "nearClipPlane", "farClipPlane",
//           "clearFlags": "sky"|"color"|"depth"|"nothing", "backgroundColor", "depth", "rect": [x,y,w,h]}
//   Light {"lightType": "directional"|"point", "color", "intensity", "range", "pulseAmount", "pulseSpeed"}
//   ParticleSystem {"playOnAwake", "looping", "duration", "emissionRate", "burst", "startLifetime",
//           "lifetimeVariation", "startSpeed", "speedVariation", "spread", "startSize", "endSize",
//           "startColor", "colorOverLife": [colour, ...], "gravity", "drag", "worldSpace",
//           "additive", "maxParticles", "randomSeed"}
//   TrailRenderer {"time", "minVertexDistance", "startWidth", "endWidth", "startColor", "endColor",
//           "emitting", "additive", "maxPoints"}
//   Skybox {"material": SkyMaterial}
//   SkyMaterial {"name", "zenith", "horizon", "nadir", "nebulaA", "nebulaB", "nebulaStrength",
//           "nebulaScale", "starDensity", "starBrightness", "seed", "ambientTop", "ambientBottom",
//           "fogColor", "fogDensity"}
// Material and SkyMaterial are registered structs, so game components can hold lists of them.
#pragma once
#include "engine/content/registry.h"

namespace kv {

void registerRenderComponents(ComponentRegistry& registry);

}  // namespace kv
