// Procedural surface textures named by their recipe, so content can ask for a planet's
// face or a ring's bands without shipping pictures:
//
//   "surface/<kind>/<seed>/<colour A>/<colour B>/<colour C>"   colours as rrggbb
//
// Kinds: "bands" (latitude bands stirred by turbulence: A and B alternate, C streaks),
// "rock" (continents: A low ground or sea, B land, C peaks and polar caps), "craters"
// (A plains, B highlands, C crater rims), "ice" (A deep, B surface, C cracks), "lava"
// (A crust, B glow in the cracks, C hot spots), "rings" (radial bands along u with
// transparent gaps: A and B the bands, C the dust). Textures are equirectangular
// (u around, v from the north pole) and wrap seamlessly in u. The same name always
// gives the same pixels.
#pragma once
#include <string>

#include "engine/render/image.h"

namespace kv {

// False (and `out` untouched) when `name` is not a well-formed surface recipe.
bool surfaceTexture(const std::string& name, Image& out);

}  // namespace kv
