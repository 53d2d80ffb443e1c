// The autopilot's course model: the grown course as a graph of pieces joined where their
// connectors meet, and routes over it. It decides which gem to head for, which pieces a
// route passes through and where it bends (through each piece's middle, and in a lane
// beside a speed strip met against its push). It reads the scene; it presses nothing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "engine/core/world.h"

namespace kv {
class Pasarela;
}

namespace kv::app::autoplay {

inline Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatLength(Vec3 v);

struct Waypoint {
  Vec3 p;
  int node;  // the piece the ball rolls over on its way to p
  // A lane point beside a speed strip counts as reached only once the ball is on the
  // lane (entry) or past it along `axis` (exit): cutting the corner puts it on the strip.
  enum Lane { kNone, kEntry, kExit } lane = kNone;
  Vec3 axis{0, 0, 0};
};

// True once the ball at b counts as having reached wp.
bool reached(const Waypoint& wp, const Vec3& b);
float pathLength(const Vec3& from, const std::vector<Waypoint>& pts);

struct CourseGraph {
  struct Node {
    GameObject* piece = nullptr;
    std::vector<Vec3> connectors;
    Vec3 centre{0, 0, 0};
    GameObject* electric = nullptr;  // the live band's object
    GameObject* tiles = nullptr;     // the disappearing tiles' holder
    GameObject* fast = nullptr;      // the speed strip
    GameObject* drop = nullptr;      // the slab that sinks when touched
    float dropRest = 0;              // its height at rest
    GameObject* lift = nullptr;      // the slab that rises and comes back
    Pasarela* walkways = nullptr;    // the turning walkways
  };
  struct Edge {
    int to;
    Vec3 via;  // the shared connector point
  };
  std::vector<Node> nodes;
  std::vector<std::vector<Edge>> edges;

  void build(World& w);
  // Joins pieces whose connectors meet (within a few centimetres): build() calls it; a
  // fixture with hand-made nodes can too.
  void join();
  int nodeOf(GameObject* o) const;
  // Every piece with a surface under p: pieces may overlap where the course grew into
  // itself, and the one the raycast meets first is not always the way on.
  std::vector<int> under(const Vec3& p) const;
  int nearest(const Vec3& p) const;
  // Connector points from piece `from` to piece `to` (Dijkstra over connector hops),
  // through the middle of each piece between.
  std::vector<Waypoint> route(int from, int to, const Vec3& start) const;
  // A speed strip pushes harder than the stick (even with the speed booster): against
  // its push, the route rolls past it along a lane beside it.
  std::vector<Waypoint> keepOffStripsUpstream(const Vec3& ball, std::vector<Waypoint> path) const;
  void dump(std::FILE* to) const;
};

// The gem being headed for and the route to it, kept until the gem is taken or the ball
// respawns: choosing afresh on every plan flips between gems at similar distances and the
// ball dithers (on a live band, fatally).
class RoutePlanner {
 public:
  explicit RoutePlanner(World& w) : w_(w) {}
  void reset();
  // The chosen gem if it is still there (a taken pickup is destroyed, so it is looked up
  // by id). Valid within the frame only.
  GameObject* liveTarget();
  // The ball took a gem: the nearest one counts as taken even if its pickup stays on show.
  void gemTaken(const Vec3& ball);
  void retarget() { retarget_ = true; }
  // Chooses the gem (when none or asked to) and routes to it from the ball at b.
  void plan(const CourseGraph& g, GameObject* ball, const Vec3& b);
  bool hasTarget() const;
  // The piece under the ball (or the nearest one while it is in the air).
  int pieceUnder(const CourseGraph& g, GameObject* ball, const Vec3& b) const;

  std::vector<Waypoint> path;
  size_t index = 0;
  uint64_t targetId() const { return targetId_; }

 private:
  std::vector<Waypoint> routeTo(const CourseGraph& g, int here, const Vec3& b, GameObject* gem) const;
  GameObject* nearestGem(const Vec3& from);

  World& w_;
  GameObject* target_ = nullptr;
  uint64_t targetId_ = 0;
  bool retarget_ = true;
  std::set<uint64_t> taken_;
};

}  // namespace kv::app::autoplay
