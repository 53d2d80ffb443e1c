// Pictures drawn in code for the sprite bank: "star" (five points, filled) and "heart".
// White with anti-aliased alpha, so an image's colour tints them.
#pragma once
#include <memory>
#include <string>

#include "engine/ui/draw_list.h"

namespace kv {

// The texture of a shape sprite, or nullptr when `name` is not one.
std::unique_ptr<UiTexture> makeShapeTexture(const std::string& name);

}  // namespace kv
