// The rendering side of round_platform (kept in its own file: it needs only the render
// components). Each call is a no-op on an object without the part.
#pragma once
#include <string>
#include <vector>

#include <memory>

#include "engine/content/registry.h"
#include "engine/core/mesh.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace kv::round::render {

void playParticles(GameObject& fx, bool play);
void setMaterialColor(GameObject& o, const Color& c, bool emission);
bool materialColor(GameObject& o, Color& out);
// The ball's look for a selected skin: the first material (in list order) whose name
// contains `itemId` goes on `ball`'s renderer, and a name ending in "_ICO" takes mesh 0 of
// `meshes`, one ending in "_UV" mesh 1 (when the list has it; otherwise the mesh stays).
// Returns the material given, or nullptr with the look unchanged when none matches.
const Material* applyLook(GameObject& ball, const std::vector<Material>& materials,
                          const std::vector<std::shared_ptr<const Mesh>>& meshes, const std::string& itemId);

}  // namespace kv::round::render
