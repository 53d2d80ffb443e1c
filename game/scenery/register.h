#pragma once
#include "engine/content/registry.h"

namespace kv {
// The round's decoration: skies, planets, satellites, palettes, breathing lights and
// self-removing effects.
void registerSceneryComponents(ComponentRegistry& registry);
}  // namespace kv
