// Rotating walkways: each turns about its own x axis, starting rotateDelay seconds after
// the previous one and turning 2 degrees per second faster.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace kv {

class Pasarela : public Component {
  KV_COMPONENT(Pasarela)
 public:
  float rotateDelay = 2;
  float rotateSpeed = 50;
  std::vector<GameObject*> pasarelas;

  void onStart() override;
  void onFrame() override;

 private:
  double nextUsage = 0;
};

}  // namespace kv
