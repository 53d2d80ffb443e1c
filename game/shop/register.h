// Registers the shop's classes (the entries and the page switcher) and their bindable
// methods with the content loader.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerShopComponents(ComponentRegistry& registry);
}
