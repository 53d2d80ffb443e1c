// Registers the result screen's component classes with the content loader.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerResultsComponents(ComponentRegistry& registry);
}
