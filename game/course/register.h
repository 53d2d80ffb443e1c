// Course classes for the content loader: Module, ModuleConnector, ModularWorldGenerator.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerCourseComponents(ComponentRegistry& registry);
}
