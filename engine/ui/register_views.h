// Content classes of the layout groups, the scroll view, icons and shapes.
#pragma once
#include "engine/content/registry.h"

namespace kv {

// LayoutElement, HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup,
// ContentSizeFitter, ScrollRect, UiIcon ("icon": a name or "U+E838"), with their fields by member name. "padding" takes one
// number, [left, right, top, bottom] or {"left": ...}; enums take their names
// ("MiddleCenter", "FixedColumnCount", "PreferredSize") or whole numbers.
void registerViewComponents(ComponentRegistry& registry);

}  // namespace kv
