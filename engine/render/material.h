// Surface and sky descriptions. Both are plain values: a renderer holds its own copy,
// so changing one object's colour never changes another's. Colours are authored in
// display (sRGB) space, as picked in an editor; the renderer lights in linear space.
#pragma once
#include <string>

#include "engine/math/geometry.h"

namespace kv {

struct Material {
  std::string name;
  Color color{1, 1, 1, 1};          // albedo; alpha is used when `transparent`
  Color emissive{0, 0, 0, 1};       // added light ("_EmissionColor"); rgb scaled by emissiveIntensity
  float emissiveIntensity = 1;
  float metallic = 0;               // 0 dielectric .. 1 metal (tints reflections by the colour)
  float smoothness = 0.3f;          // 0 rough .. 1 mirror-like highlight and sky reflection
  std::string texture;              // texture name (content/textures/<name>.png or a built-in); "" none
  Vec2 textureScale{1, 1};
  bool transparent = false;         // alpha-blended, drawn after opaque, back to front
  bool unlit = false;               // colour x texture + emissive, no lighting or fog
  float edges = 0.35f;              // darkening along face borders (per-face UVs); 0 for round meshes
  float fog = 1;                    // share of the sky's fog it takes: 0 for far scenery that must stay clear
};

// A procedural space sky: a vertical gradient, two nebula tints mixed by noise, stars.
// It also sets the ambient light and the fog that give distant pieces a depth cue.
struct SkyMaterial {
  std::string name = "space";
  Color zenith{0.02f, 0.03f, 0.09f, 1};
  Color horizon{0.06f, 0.05f, 0.16f, 1};
  Color nadir{0.01f, 0.01f, 0.03f, 1};
  Color nebulaA{0.35f, 0.12f, 0.45f, 1};
  Color nebulaB{0.05f, 0.30f, 0.45f, 1};
  float nebulaStrength = 0.55f;     // 0 none .. 1 strong
  float nebulaScale = 1.6f;         // larger: smaller clouds
  float starDensity = 1;            // relative number of stars
  float starBrightness = 1;
  int seed = 1;
  Color ambientTop{0.42f, 0.46f, 0.62f, 1};  // light from above on unlit sides
  Color ambientBottom{0.16f, 0.13f, 0.24f, 1};
  Color fogColor{0.05f, 0.05f, 0.13f, 1};
  float fogDensity = 0.006f;        // exponential fog per metre; 0 off
};

}  // namespace kv
