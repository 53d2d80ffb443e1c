// Engine components that live in engine/core but are built from content here:
// MeshFilter's "mesh" field takes a shape or a list of shape parts:
//   {"shape": "box", "size": [x,y,z]}           {"shape": "sphere", "radius": r, "segments": 24, "rings": 16}
//   {"shape": "icosphere", "radius": r, "subdivisions": 0..4}
//   {"shape": "cylinder", "radius": r, "height": h}   {"shape": "plane", "size": [x,z]}
//   {"shape": "ramp", "size": [x,thickness,z], "rise": r}
//   {"parts": [{"shape": ..., "position": [..], "rotation": [..], "color": "#rrggbb"}, ...]}
// Identical specs share one Mesh.
#pragma once
#include "engine/content/registry.h"
#include "engine/core/mesh.h"

namespace kv {

void registerCoreComponents(ComponentRegistry& registry);
// Builds (or returns the cached) mesh for a spec; nullptr and a reason when it is malformed.
std::shared_ptr<const Mesh> meshFromSpec(const Json& spec, std::string& error);

}  // namespace kv
