// The UI's content classes and its system.
#pragma once
#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "engine/ui/draw_list.h"

namespace kv {

class UiSystem;

// RectTransform (anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition), Canvas,
// CanvasGroup, RectMask, UiImage, UiText, Button, Toggle, Slider, with their fields by
// member name. Enums are whole numbers or their names ("MiddleCenter", "Filled",
// "Radial360"). Event fields (onClick, onValueChanged, onDown, onUp) take bindings:
// [{"target": "path", "component": "Class", "method": "name", "arg": value}].
void registerUiComponents(ComponentRegistry& registry);
// Adds the UiSystem (after installInput, so it sees this frame's touches).
void installUi(World& world);
UiSystem* uiSystem(World& world);
// The draw list of the last laid-out frame (empty when no UI is installed).
const UiDrawList& uiDrawList(World& world);

}  // namespace kv
