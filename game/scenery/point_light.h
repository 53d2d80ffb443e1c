// A light that breathes: every frame its intensity eases toward `intensityB` until it is
// within 1 of it, then back toward `intensityA`, and its colour swings the same way
// between `colorA` and `colorB` (twice as fast), each step taking frame time x `smooth`
// of the way. A light that starts elsewhere first heads for B.
#pragma once
#include "engine/core/object.h"

namespace kv {

class Light;

class PointLight final : public Component {
  KV_COMPONENT(PointLight)
 public:
  float smooth = 2;
  Color colorA{1, 1, 1, 1}, colorB{1, 1, 1, 1};
  float intensityA = 0, intensityB = 1;
  // Runtime
  Light* pointlight = nullptr;
  float newIntensity = 0;
  Color newColor{1, 1, 1, 1};

  void onCreate() override;
  void onFrame() override;
};

}  // namespace kv
