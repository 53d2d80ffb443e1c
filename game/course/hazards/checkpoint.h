// A checkpoint pad. Entering its trigger moves the ball's respawn point here; the pad's
// cubes ease to the "on" colour while it is the active checkpoint, and its effects play
// when the ball respawns on it.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace kv {

class Checkpoint : public Component {
  KV_COMPONENT(Checkpoint)
 public:
  std::vector<GameObject*> fxs;
  std::vector<GameObject*> cubes;
  Color colorOff{0.3f, 0.3f, 0.35f, 1};
  Color colorOn{0.2f, 1.f, 0.4f, 1};
  float timeToLerp = 2;

  void activate();
  void deactivate();
  bool isActive() const { return activated; }
  void startCheckpoint();
  // The colour cube i shows now.
  Color cubeColor(size_t i) const { return i < current_.size() ? current_[i] : colorOff; }

  void onStart() override;
  void onFrame() override;

 private:
  Color colorAux{};
  bool activated = false;
  std::vector<Color> current_;
};

}  // namespace kv
