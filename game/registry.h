// Registers every game component class with the content loader.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerGameComponents(ComponentRegistry& registry);
}
