// The shop's ball effects in a round. The selected item of the group "effect" switches on
// its entry here: a trail (an object under the ball, inactive in the scene, whose ribbons
// and sparks follow the ball while it rolls, thinning out as it slows) or a burst (a
// template left where the ball takes a gem, beside the gem's own). Nothing selected, or
// an id the ball has no entry for: no extra effect.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class ParticleSystem;
class TrailRenderer;

struct BallEffect {
  std::string id;               // the shop item's id in the group "effect"
  GameObject* trail = nullptr;  // switched on under the ball
  TemplateRef burst;            // left at each gem taken
};

class BallEffects : public Component {
  KV_COMPONENT(BallEffects)
 public:
  static constexpr const char* kGroup = "effect";

  std::vector<BallEffect> effects;
  float fullTrailSpeed = 6;      // m/s at which a trail's sparks come at their full rate
  float minTrailSpeed = 0.6f;    // below it a trail lays nothing new
  // Where a trail runs, from the ball's centre in world axes (the ball spins as it rolls,
  // its trail must not): a little below the centre, so the chase camera sees it on the
  // ground behind the ball rather than hidden by it.
  Vec3 trailOffset{0, -0.3f, 0};
  // A ball that moved farther than this in one frame was put back (a respawn), not
  // rolled: its trail starts afresh instead of streaking across the course.
  float jumpDistance = 2;

  // The selected item's id ("" when none) and its entry (nullptr when none matches).
  const std::string& selectedId() const { return selected_; }
  const BallEffect* active() const { return active_; }
  // Makes `id` the effect in use now (the preview tool shows each in turn); "" for none.
  void use(const std::string& id);
  // The burst of the effect in use, at `position` (nullptr when it has none). It is
  // removed once its particles have all died.
  GameObject* burstAt(const Vec3& position);

  void onCreate() override;
  void onFrame() override;
  void onTriggerEnter(const Collision& c) override;

 private:
  std::string selected_;
  const BallEffect* active_ = nullptr;
  std::vector<std::pair<ParticleSystem*, float>> sparks_;  // with their full emission rates
  std::vector<TrailRenderer*> ribbons_;
  std::vector<GameObject*> bursts_;  // left behind and not yet burnt out
  void placeTrail();
  Vec3 lastPos_{0, 0, 0};
  bool havePos_ = false;
};

}  // namespace kv
