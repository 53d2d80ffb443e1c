/*
 * Keeps the three slider values in the preferences and sends the two volumes on to the mixer in
 * decibels. What is stored stays linear, so onStart can hand it straight back to a slider, and
 * audioInit can apply it without any panel instance.
 */
#include "game/menus/settings_panel.h"

#include <cmath>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "game/menus/menu_platform.h"

namespace kv {

float SettingsPanel::toDecibels(float v) {
  // log10(0) is minus infinity; the mixer's floor means silence.
  if (!(v > 0)) return -80.f;
  // 1 gives 0 dB and 0.5 about -6 dB; below 0.0001 the logarithm falls under -80 and is clamped.
  return std::max(-80.f, 20.f * std::log10(v));
}

void SettingsPanel::onStart() {
  if (musicSlider) musicSlider->setValue(prefs().getFloat("MusicVol", 0.75f), false);
  if (sfxSlider) sfxSlider->setValue(prefs().getFloat("SfxVol", 0.75f), false);
  if (sensiSlider) sensiSlider->setValue(prefs().getFloat("Sensibility", 0.75f), false);
}

void SettingsPanel::changeMusicVolume(float v) {
  prefs().setFloat("MusicVol", v);
  menus::setMixerFloat(world(), "music", toDecibels(v));
}

void SettingsPanel::changeSfxVolume(float v) {
  prefs().setFloat("SfxVol", v);
  menus::setMixerFloat(world(), "sfx", toDecibels(v));
}

void SettingsPanel::changeSensibility(float v) { prefs().setFloat("Sensibility", v); }

void SettingsPanel::audioInit(World& world) {
  menus::setMixerFloat(world, "music", toDecibels(prefs().getFloat("MusicVol", 0.75f)));
  menus::setMixerFloat(world, "sfx", toDecibels(prefs().getFloat("SfxVol", 0.75f)));
}

}  // namespace kv
