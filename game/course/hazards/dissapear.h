// Disappearing tiles: a band of `offset` consecutive tiles is present at a time and moves
// on by one tile every hideSpeed seconds; each tile fades from startColor to endColor over
// its lifetime. A tile that vanishes under the ball fades the rolling sound out.
#pragma once
#include <array>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class Dissapear : public Component {
  KV_COMPONENT(Dissapear)
 public:
  static constexpr size_t kMaxTiles = 6;
  float hideSpeed = 1;
  int offset = 3;
  Color startColor{0.3f, 0.8f, 1.f, 1};
  Color endColor{1.f, 0.2f, 0.2f, 1};
  std::vector<GameObject*> triangles;
  int contador = 0;
  std::array<float, kMaxTiles> t{};

  void onStart() override;
  void onFrame() override;
  // One move of the band (public for tests).
  void advance();

 private:
  Routine run();
};

}  // namespace kv
