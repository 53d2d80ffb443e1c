// The rendering side of round_platform (kept in its own file: it needs only the render
// components). Each call is a no-op on an object without the part.
#pragma once
#include "engine/core/object.h"

namespace kv::round::render {

void playParticles(GameObject& fx, bool play);
void setMaterialColor(GameObject& o, const Color& c, bool emission);
bool materialColor(GameObject& o, Color& out);

}  // namespace kv::round::render
