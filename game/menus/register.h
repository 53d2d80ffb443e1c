// Registers the round controls' component classes (and their bindable methods) with the
// content loader.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerMenusComponents(ComponentRegistry& registry);
}
