/*
 * Switches on the effect of the selected shop item and drives it each frame. use() is the one
 * place that changes effects: it turns the old trail off and collects the new one's particle
 * systems and ribbons, whose output the frame step then scales by the ball's measured speed.
 * Bursts live in their own list and outlast a change of effect.
 */
#include "game/ball/ball_effects.h"

#include <algorithm>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/profile/save_load_manager.h"

namespace kv {

void BallEffects::onCreate() {
  // Every trail starts off; only the selected one is switched on.
  for (auto& e : effects)
    if (e.trail) e.trail->setActive(false);
  std::string id;
  if (auto p = SaveLoadManager::LoadPrefs())
    for (const auto& item : p->shopElements)
      if (item.GroupId() == kGroup && item.Selected()) {
        id = item.Id();
        break;
      }
  use(id);
}

void BallEffects::use(const std::string& id) {
  if (active_ && active_->trail) active_->trail->setActive(false);
  selected_ = id;
  active_ = nullptr;
  sparks_.clear();
  ribbons_.clear();
  havePos_ = false;
  if (id.empty()) return;
  for (auto& e : effects)
    if (e.id == id) {
      // Points into `effects`, so that vector must not grow or shrink while an effect is in use.
      active_ = &e;
      break;
    }
  if (!active_) {
    logWarn("Ball effects: no effect '" + id + "' on the ball");
    return;
  }
  if (GameObject* t = active_->trail) {
    // Moved before it is activated, so the trail doesn't start at its old place.
    placeTrail();
    t->setActive(true);
    for (auto* p : t->getComponentsInChildren<ParticleSystem>(true)) {
      sparks_.push_back({p, p->emissionRate});
      p->emissionRate = 0;
      p->play();
    }
    for (auto* r : t->getComponentsInChildren<TrailRenderer>(true)) {
      r->emitting = false;
      ribbons_.push_back(r);
    }
  }
}

void BallEffects::placeTrail() {
  if (!active_ || !active_->trail) return;
  Transform& t = active_->trail->transform();
  t.setPosition(transform().position() + trailOffset);
  t.setRotation(Quat(1, 0, 0, 0));
}

void BallEffects::onFrame() {
  // Burnt-out bursts go (the world would otherwise keep every one of a long round).
  std::erase_if(bursts_, [this](GameObject* b) {
    // One running system keeps the whole burst; a burst without particle systems goes at the next
    // check.
    for (auto* p : b->getComponentsInChildren<ParticleSystem>(true))
      if (!p->isStopped()) return false;
    world().destroy(b);
    return true;
  });
  if (sparks_.empty() && ribbons_.empty()) return;
  placeTrail();
  const float dt = world().time().deltaTime;
  Vec3 here = transform().position();
  // Speed from the way the ball moved this frame: a paused round (dt 0) keeps its trail.
  if (dt <= 0) return;
  // The first frame after use() has no earlier position and counts as standing still.
  float moved = havePos_ ? glm::length(here - lastPos_) : 0.f;
  lastPos_ = here;
  havePos_ = true;
  if (moved > jumpDistance) {
    for (auto* r : ribbons_) r->clear();
    // Zero movement also stops emission for this frame, so nothing is laid across the jump.
    moved = 0;
  }
  float speed = moved / dt;
  // With the default speeds, 3 m/s gives 0.5, 9 m/s is held at 1, and 0.5 m/s is below the minimum
  // and gives 0. The max avoids a division by zero.
  float share = speed < minTrailSpeed ? 0.f : std::clamp(speed / std::max(fullTrailSpeed, 1e-3f), 0.f, 1.f);
  for (auto& [p, rate] : sparks_) p->emissionRate = rate * share;
  for (auto* r : ribbons_) r->emitting = share > 0;
}

GameObject* BallEffects::burstAt(const Vec3& position) {
  if (!active_ || !active_->burst) return nullptr;
  GameObject* b = instantiate(world(), active_->burst, position, Quat(1, 0, 0, 0));
  if (b) bursts_.push_back(b);
  return b;
}

void BallEffects::onTriggerEnter(const Collision& c) {
  // Gems carry the tag "PickUp" (coins, time and crystals have their own).
  if (c.gameObject && c.gameObject->tag == "PickUp") burstAt(c.gameObject->transform().position());
}

}  // namespace kv
