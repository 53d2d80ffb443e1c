// The ghost: in a round at a level already won, a translucent ball follows the best
// recorded round of that level along its recorded path, step for step of play, so the
// player sees at a glance whether they are ahead. The recorder grows such a round on the
// best round's course (its seed); when the course came out otherwise (another
// difficulty), the ball starts elsewhere and the ghost stays away. Off with the "Ghost" setting (0), in
// the tutorial and while a replay is watched. It has no collider: nothing in the round
// touches it or depends on it. A World system.
#pragma once
#include <vector>

#include "engine/core/world.h"

namespace kv {

class ReplayGhost final : public System {
 public:
  static constexpr const char* kSetting = "Ghost";
  static ReplayGhost* of(World& w) { return w.service<ReplayGhost>(); }
  // A best round worth racing: a won one (every gem taken), with a path.
  static bool usable(const struct Replay& best);
  // The ghost of this round, or nullptr.
  GameObject* ghost() const { return ghost_; }

  void sceneLoaded(World& w, const std::string& name) override;
  void physicsStep(World& w, float dt) override;
  void animate(World& w, float dt) override;
  void objectDestroyed(GameObject& o) override;

 private:
  GameObject* ghost_ = nullptr;
  std::vector<Vec3> path_;
  long steps_ = 0;
  bool dressed_ = false;
  bool checkedStart_ = false;
};

}  // namespace kv
