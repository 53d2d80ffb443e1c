// The settings sliders: music and effects volume (stored linear 0..1, applied to the
// mixer in decibels) and the steering sensitivity.
#pragma once
#include "engine/core/object.h"

namespace kv {

class Slider;

class SettingsPanel : public Component {
  KV_COMPONENT(SettingsPanel)
 public:
  Slider* musicSlider = nullptr;
  Slider* sfxSlider = nullptr;
  Slider* sensiSlider = nullptr;
  GameObject* mixer = nullptr;  // the object whose AudioController owns the mixer; "Audio" when unset

  void changeMusicVolume(float newValue);
  void changeSfxVolume(float newValue);
  void changeSensibility(float newValue);
  // Shown from the pause dialog and closed back to it (bound in the scene).
  void openSettingsPanel() { gameObject().setActive(true); }
  void closeSettingsPanel() { gameObject().setActive(false); }
  // Applies the stored volumes to the mixer of the "Audio" object's sound bank.
  static void audioInit(World& world);
  // 20·log10(v); silence (-80 dB, the mixer's floor) for 0 or less.
  static float toDecibels(float linear);

  void onStart() override;
};

}  // namespace kv
