// The autopilot's hazard timing: for the live bands, turning walkways, lifts, sinking
// slabs and disappearing tiles on the next stretch of the route, it decides whether to go,
// wait (and where) or shield, and at what speed to cross. It watches every band's phase
// all round long, so a switch seen while a band was out of sight is not taken for one
// happening now. It asks for boosters through the hands it is given; it steers nothing.
#pragma once
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/autoplay/course_model.h"

namespace kv {
class Dissapear;
class PlayerController;
}  // namespace kv

namespace kv::app::autoplay {

// The booster buttons, as the hazards ask for them.
class BoosterHands {
 public:
  virtual ~BoosterHands() = default;
  virtual bool shieldReady() = 0;
  // Taps "ButtonShield", "ButtonSpeed" or "ButtonJump" unless a hazard tap went lately.
  virtual void tapBooster(const char* name) = 0;
  virtual bool mayTap() const = 0;
};

struct Gate {
  std::optional<Vec3> aim;  // where to head instead of the route (to wait), if anywhere
  bool crossing = false;    // on or entering a hazard: never stop there
  float crossSpeed = 0;     // the speed to cross at (0: the usual cruise)
};

class HazardTiming {
 public:
  void reset();
  // The ball respawned: a run against tiles is over.
  void respawned() { againstRun_ = nullptr; }
  // Watches every band's phase; call once a frame.
  void track(const CourseGraph& g, long frame);
  Gate gate(const CourseGraph& g, const std::vector<Waypoint>& path, size_t index, const PlayerController& ball,
            const Vec3& b, long frame, BoosterHands& hands);

 private:
  bool againstTheBand(const PlayerController& ball, Dissapear& d, const Vec3& t0, const Vec3& dir, float pitch,
                      float along, long frame, BoosterHands& hands, Gate& out);

  std::map<GameObject*, bool> bandOn_;
  std::map<GameObject*, long> offSince_, onSince_;
  std::map<GameObject*, float> tilt_;
  std::map<GameObject*, long> liftRest_;  // since when each lift rests (0 moving, -1 unknown)
  long walkWaitFrom_ = 0;
  Dissapear* againstRun_ = nullptr;                      // the tiles being crossed against
  std::map<Dissapear*, std::pair<int, long>> bandStep_;  // each band's last step and when
  long jumpedAt_ = -1000;
};

}  // namespace kv::app::autoplay
