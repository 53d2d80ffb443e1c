// Registers the main menu's classes (the menu controller, the weekly challenge panel and
// the level-reward entries) and their bindable methods with the content loader.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerMainMenuComponents(ComponentRegistry& registry);
}
