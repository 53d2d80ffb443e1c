#include "app/autoplay/hazard_timing.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "game/ball/player_controller.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/electric.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/hazards/plat15.h"

namespace kv::app::autoplay {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
}

void HazardTiming::reset() {
  bandOn_.clear();
  offSince_.clear();
  onSince_.clear();
  tilt_.clear();
  liftRest_.clear();
  againstRun_ = nullptr;
  bandStep_.clear();
  jumpedAt_ = -1000;
}

void HazardTiming::track(const CourseGraph& g, long frame) {
  for (const auto& n : g.nodes) {
    auto* e = n.electric ? n.electric->getComponent<Electric>() : nullptr;
    if (!e) continue;
    auto [it, first] = bandOn_.try_emplace(n.electric, e->on);
    if (!first && it->second != e->on) {
      (e->on ? onSince_ : offSince_)[n.electric] = frame;
      it->second = e->on;
    }
  }
  for (const auto& n : g.nodes) {
    auto* d = n.tiles ? n.tiles->getComponent<Dissapear>() : nullptr;
    if (!d) continue;
    auto [it, first] = bandStep_.try_emplace(d, std::make_pair(d->contador, -1L));
    if (!first && it->second.first != d->contador) it->second = {d->contador, frame};
  }
}

// Looks at the pieces of the next two route points only.
Gate HazardTiming::gate(const CourseGraph& g, const std::vector<Waypoint>& path, size_t index,
                        const PlayerController& ball, const Vec3& b, long frame, BoosterHands& hands) {
  Gate out;
  for (size_t k = index; k < std::min(path.size(), index + 2); ++k) {
    int n = path[k].node;
    if (n < 0) continue;
    const auto& node = g.nodes[n];
    // The way out of this piece: the last path point still on it.
    size_t last = k;
    while (last + 1 < path.size() && path[last + 1].node == n) ++last;
    if (node.electric) {
      auto* e = node.electric->getComponent<Electric>();
      Vec3 c = node.electric->transform().position();
      Vec3 axis = flat(path[last].p - c);
      if (!e || flatLength(axis) < 0.5f) continue;
      axis /= flatLength(axis);
      float along = glm::dot(flat(b - c), axis);
      auto seen = [&](std::map<GameObject*, long>& m) {
        auto it = m.find(node.electric);
        return it == m.end() ? -1.0 : (frame - it->second) * kFrameSeconds;
      };
      constexpr float kEdge = 1.5f, kPast = 1.7f, kCross = 5.5f;
      // Seconds until the ball is past the band, crossing briskly from here.
      float need = std::max(0.f, kPast - along) / 4.f + 0.3f;
      bool shielded = ball.isShield() && ball.getShieldCounter() > need;
      if (along > kPast) continue;  // past the band
      if (along > -kEdge - 0.2f) {  // on it (or about to be): never stop there
        if (e->on && !shielded) hands.tapBooster("ButtonShield");
        out.crossing = true;
        out.crossSpeed = kCross;
        return out;
      }
      if (along < -4.5f) continue;
      Vec3 wait = c - axis * 2.8f;
      if (shielded) return out;
      if (hands.shieldReady() && ball.shieldTime > need && (e->on || seen(offSince_) > e->timeOff * 0.4)) {
        hands.tapBooster("ButtonShield");
        {
          out.aim = wait;
          return out;
        }  // go once it is up
      }
      float reach = (-kEdge - along) / 3.5f + 0.15f;  // until the ball touches the band
      if (e->on) {
        // Set off so as to arrive a little after it switches off (once its phase is
        // known; until then wait).
        double on = seen(onSince_);
        if (on < 0 || e->timeOn - on > reach - 0.3f) {
          out.aim = wait;
          return out;
        }
      } else {
        double off = seen(offSince_);
        if (off < 0 || e->timeOff - off < need + 0.2f) {
          out.aim = wait;
          return out;
        }
      }
      out.crossing = true;
      out.crossSpeed = kCross;
      return out;
    }
    if (node.walkways && !node.walkways->pasarelas.empty()) {
      const auto& ways = node.walkways->pasarelas;
      Vec3 c0 = ways.front()->transform().position();
      Vec3 axis = flat(path[last].p - c0);
      if (flatLength(axis) < 0.5f) continue;
      axis /= flatLength(axis);
      float along = glm::dot(flat(b - c0), axis);
      // Each walkway's tilt (a level board reads 0; it is level twice a turn) and turn rate.
      constexpr float kCruise = 4.f;
      bool allLevel = true;
      for (GameObject* wk : ways) {
        Vec3 u = wk->transform().up();
        float tilt = glm::degrees(std::atan2(glm::dot(u, axis), u.y));
        float& seen = tilt_[wk];
        float rate = std::remainder(tilt - seen, 180.f) / float(kFrameSeconds);
        seen = tilt;
        float reach = glm::dot(flat(wk->transform().position() - b), axis);
        if (reach < -1.8f) continue;  // behind the ball
        float when = std::max(0.f, reach) / kCruise;
        float later = std::remainder(tilt + rate * when, 180.f);
        float end = std::remainder(tilt + rate * (when + 0.4f), 180.f);
        if (std::abs(later) > 28.f || std::abs(end) > 28.f) allLevel = false;
      }
      if (along > float(ways.size()) * 4.f) continue;
      if (along < -2.6f) {
        if (along < -6.f) {
          walkWaitFrom_ = frame;
          continue;
        }
        // Wait on the deck for the boards to come level, but not for ever.
        if (!allLevel && frame - walkWaitFrom_ < 60L * 12) {
          out.aim = c0 - axis * 3.f;
          return out;
        }
      } else {
        walkWaitFrom_ = frame;
      }
      out.crossing = true;
      return out;
    }
    if (node.lift) {
      // The lift rests flush with the deck for a while, then rises and comes back: cross
      // only early in a rest (a risen slab leaves a hole and throws a rider off).
      Vec3 c = node.lift->transform().position();
      Vec3 axis = flat(path[last].p - c);
      if (flatLength(axis) < 0.5f) continue;
      axis /= flatLength(axis);
      float along = glm::dot(flat(b - c), axis);
      float half = 2.f;
      if (auto* col = node.lift->getComponent<Collider>()) {
        Bounds bb = col->worldBounds();
        if (bb.max.x >= bb.min.x) {
          Vec3 e = (bb.max - bb.min) * 0.5f;
          half = std::abs(e.x * axis.x) + std::abs(e.z * axis.z);
        }
      }
      if (along > half + 0.6f || along < -half - 5.f) continue;
      bool atRest = std::abs(node.lift->transform().localPosition().y) < 0.02f;
      auto [it, first] = liftRest_.try_emplace(node.lift, atRest ? -1L : 0L);
      if (atRest && it->second == 0) it->second = frame;  // came to rest now
      if (!atRest) it->second = 0;
      if (along < -half - 0.6f) {
        double rest = it->second > 0 ? (frame - it->second) * kFrameSeconds : -1;
        float need = (half + 0.6f - along) / 6.f + 0.3f;
        if (rest < 0 || rest > 2.0f - need) {
          out.aim = c - axis * (half + 2.f);
          return out;
        }
      }
      out.crossing = true;
      out.crossSpeed = 7.f;
      return out;
    }
    if (node.drop) {
      Vec3 c = node.drop->transform().position();
      Vec3 axis = flat(path[last].p - c);
      if (flatLength(axis) < 0.5f) continue;
      axis /= flatLength(axis);
      float along = glm::dot(flat(b - c), axis);
      if (along > 2.3f || along < -7.f) continue;
      bool atRest = std::abs(c.y - node.dropRest) < 0.02f;
      if (along < -2.4f) {
        // Before the slab: wait while it is down or coming back, then run over it flat out.
        if (!atRest) {
          out.aim = c - axis * 3.6f;
          return out;
        }
        if (along > -4.2f && !ball.isSpeedOn()) hands.tapBooster("ButtonSpeed");
      }
      out.crossing = true;
      out.crossSpeed = 7.5f;
      return out;
    }
    if (node.tiles) {
      auto* d = node.tiles->getComponent<Dissapear>();
      if (!d || d->triangles.size() < 2) continue;
      const auto& tiles = d->triangles;
      int count = int(tiles.size());
      Vec3 t0 = tiles.front()->transform().position();
      Vec3 step = flat(tiles[1]->transform().position() - t0);
      Vec3 axis = flat(path[last].p - t0);
      if (flatLength(step) < 1e-3f) continue;
      float pitch = flatLength(step);
      Vec3 dir = step / pitch;
      float along = glm::dot(flat(b - t0), dir) / pitch;  // in tiles, 0 = the first tile
      if (glm::dot(axis, step) <= 0) {
        if (againstTheBand(ball, *d, t0, dir, pitch, along, frame, hands, out)) return out;
        continue;
      }
      if (along > count - 0.5f) continue;  // past the tiles
      int newest = (d->contador - 1 + count) % count;
      if (along < -0.6f) {  // on the ground before them
        if (along < -3.f) continue;
        if (newest > 2 || !tiles.front()->activeSelf()) {
          out.aim = t0 - dir * (pitch * 1.1f);
          return out;
        }
      }
      out.crossing = true;
      // Ride the head of the band: the newest tile lives longest.
      if (newest + 0.3f > along) {
        out.aim = tiles[size_t(newest)]->transform().position();
        return out;
      }
      {
        out.aim = path[last].p;
        return out;
      }
    }
  }
  return out;
}

// Against the band no ball gets through on foot: the tile ahead of the band's tail comes
// back only after the tail has gone. So enter as the far tile appears, cross the band flat
// out and jump the gap beyond its tail (with a jump booster; without one, still go).
// True when the tiles decide where to head: `out.aim` is where to wait, or empty to follow
// the route at full speed.
bool HazardTiming::againstTheBand(const PlayerController& ball, Dissapear& d, const Vec3& t0, const Vec3& dir,
                                  float pitch, float along, long frame, BoosterHands& hands, Gate& out) {
  const auto& tiles = d.triangles;
  int count = int(tiles.size());
  if (along < -0.6f) {  // past them
    if (againstRun_ == &d) againstRun_ = nullptr;
    return false;
  }
  auto seen = bandStep_.try_emplace(&d, std::make_pair(d.contador, -1L)).first;
  int newest = (d.contador - 1 + count) % count;
  if (along > count - 0.5f && againstRun_ != &d) {  // on the ground before them
    if (along > count + 3.f) return false;
    double since = seen->second.second < 0 ? -1 : (frame - seen->second.second) * kFrameSeconds;
    // From 1.5 tiles out the ball needs about half a second to reach the far tile.
    if (newest != count - 2 || since < 0 || since < d.hideSpeed - 0.55f) {
      out.aim = t0 + dir * (pitch * (count - 0.5f + 1.5f));
      return true;
    }
    againstRun_ = &d;
  }
  againstRun_ = &d;
  out.crossing = true;
  out.crossSpeed = 8.f;
  if (along > count - 1.5f && !ball.isSpeedOn()) hands.tapBooster("ButtonSpeed");
  // The present run of tiles from under the ball down toward the exit.
  int under = std::clamp(int(std::lround(along)), 0, count - 1), tail = under;
  while (tail > 0 && tiles[size_t(tail - 1)]->activeSelf()) --tail;
  if (tail > 0 && along < tail + 0.25f && frame >= jumpedAt_ + 60 && hands.mayTap()) {
    hands.tapBooster("ButtonJump");
    jumpedAt_ = frame;
  }
  out.aim.reset();
  return true;
}

}  // namespace kv::app::autoplay
