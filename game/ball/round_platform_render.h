// The rendering side of round_platform (kept in its own file: it needs only the render
// components). Each call is a no-op on an object without the part.
#pragma once
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv::round::render {

void playParticles(GameObject& fx, bool play);
void setMaterialColor(GameObject& o, const Color& c, bool emission);
bool materialColor(GameObject& o, Color& out);
// Gives `ball` the first look whose material name contains `itemId` (materials as content
// material objects) and, for names ending in "_ICO" or "_UV", mesh 0 or 1 of `meshes`
// (mesh specs). False, with the look unchanged, when none matches.
bool applyLook(GameObject& ball, const std::vector<Json>& materials, const std::vector<Json>& meshes,
               const std::string& itemId);

}  // namespace kv::round::render
