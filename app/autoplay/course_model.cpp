/*
 * Turns the placed course pieces into a graph and finds the shortest way along it from the ball to
 * a pickup, as a list of waypoints. build() must run before the queries, since edges and waypoints
 * refer to pieces by their index in nodes, and again if pieces are replaced, since nodes hold raw
 * pointers. On each plan(), RoutePlanner asks the graph which pieces lie under the ball, measures
 * a route from each of them, and keeps its pickup until that is gone or a new choice is requested.
 * The winning route then gets side lanes around opposing strips and is left in path, with index
 * back at 0.
 */
#include "app/autoplay/course_model.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "engine/physics/physics.h"
#include "game/ball/round_platform.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/electric.h"
#include "game/course/hazards/fast.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/hazards/plat15.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"

namespace kv::app::autoplay {

float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The offset along the axis is negative while the ball is still short of the waypoint. Plain
// points need only closeness on the flat, so height is ignored.
bool reached(const Waypoint& wp, const Vec3& b) {
  Vec3 d = flat(b - wp.p);
  if (wp.lane == Waypoint::kNone) return flatLength(d) < 0.8f;
  float along = glm::dot(d, wp.axis);
  float across = std::abs(glm::dot(d, Vec3(wp.axis.z, 0, -wp.axis.x)));
  // An entry also demands sideways alignment, so the ball is in the lane before it moves up beside
  // the strip: 0.5 short and 0.2 aside counts, 0.4 aside does not.
  if (wp.lane == Waypoint::kEntry) return across < 0.3f && along > -0.6f;
  return along > -0.05f;
}

// Includes the leg from the ball to the first point. An empty path measures 0 and would beat every
// real one, so plan() skips empty routes before comparing.
float pathLength(const Vec3& from, const std::vector<Waypoint>& pts) {
  float len = 0;
  Vec3 at = from;
  for (const auto& wp : pts) len += glm::length(wp.p - at), at = wp.p;
  return len;
}

void CourseGraph::build(World& w) {
  nodes.clear();
  for (Module* m : w.findObjectsOfType<Module>()) {
    Node n;
    n.piece = &m->gameObject();
    for (ModuleConnector* c : m->GetExits()) n.connectors.push_back(c->transform().position());
    Vec3 sum{0, 0, 0};
    for (auto& p : n.connectors) sum += p;
    // The mean of the connectors serves as the middle of the piece; without connectors the piece's
    // own position avoids a division by zero.
    n.centre = n.connectors.empty() ? n.piece->transform().position() : sum / float(n.connectors.size());
    if (auto* e = n.piece->getComponentInChildren<Electric>(true)) n.electric = &e->gameObject();
    if (auto* d = n.piece->getComponentInChildren<Dissapear>(true)) n.tiles = &d->gameObject();
    if (auto* f = n.piece->getComponentInChildren<Fast>(true)) n.fast = &f->gameObject();
    n.walkways = n.piece->getComponentInChildren<Pasarela>(true);
    if (auto* l = n.piece->getComponentInChildren<LiftPlatform>(true)) n.lift = &l->gameObject();
    if (auto* p = n.piece->getComponentInChildren<Plat15>(true)) {
      n.drop = &p->gameObject();
      // Read once here, so later movement of the part does not change it.
      n.dropRest = n.drop->transform().position().y;
    }
    nodes.push_back(std::move(n));
  }
  join();
}

// Connectors of two pieces closer than 0.35 count as one joint, placed halfway between them. Each
// joint is stored in both directions, so routes can run either way.
void CourseGraph::join() {
  edges.assign(nodes.size(), {});
  for (size_t a = 0; a < nodes.size(); ++a)
    for (size_t b = a + 1; b < nodes.size(); ++b)
      for (const Vec3& pa : nodes[a].connectors)
        for (const Vec3& pb : nodes[b].connectors)
          if (glm::length(pa - pb) < 0.35f) {
            edges[a].push_back({int(b), (pa + pb) * 0.5f});
            edges[b].push_back({int(a), (pa + pb) * 0.5f});
          }
}

// Climbs from the object through its parents until one is a known piece, so a collider or pickup
// nested deep in a piece still resolves. Null or an unrelated object gives -1.
int CourseGraph::nodeOf(GameObject* o) const {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].piece == &t->gameObject()) return int(i);
  return -1;
}

std::vector<int> CourseGraph::under(const Vec3& p) const {
  std::vector<int> out;
  // Starting 0.3 above the point keeps a surface level with it from being missed; the ray then
  // reaches 2.7 below it.
  Ray down{p + Vec3(0, 0.3f, 0), {0, -1, 0}};
  // The colliders are looked up afresh: pickups on a piece go as they are taken.
  for (size_t i = 0; i < nodes.size(); ++i)
    for (Collider* c : nodes[i].piece->getComponentsInChildren<Collider>()) {
      RaycastHit hit;
      if (!c->isTrigger && c->raycast(down, hit, 3.f)) {
        out.push_back(int(i));
        // One hit is enough, so a piece is listed once however many of its colliders lie below.
        // Overlapping pieces are all returned.
        break;
      }
    }
  return out;
}

int CourseGraph::nearest(const Vec3& p) const {
  int best = -1;
  float bd = 1e30f;
  for (size_t i = 0; i < nodes.size(); ++i) {
    float d = glm::length(nodes[i].centre - p);
    if (d < bd) bd = d, best = int(i);
  }
  return best;
}

// Dijkstra over the joints, where at[] holds the point through which each piece is entered and a
// step costs the straight distance between joints. The result is empty both when there is no way
// and when from equals to; routeTo() tells the two apart.
std::vector<Waypoint> CourseGraph::route(int from, int to, const Vec3& start) const {
  if (from < 0 || to < 0) return {};
  std::vector<float> dist(nodes.size(), 1e30f);
  std::vector<int> prev(nodes.size(), -1);
  std::vector<Vec3> at(nodes.size(), start);
  using Q = std::pair<float, int>;
  std::priority_queue<Q, std::vector<Q>, std::greater<Q>> q;
  dist[from] = 0;
  q.push({0, from});
  while (!q.empty()) {
    auto [d, u] = q.top();
    q.pop();
    // A piece is queued again whenever a shorter way to it is found, so older, longer entries are
    // dropped here.
    if (d > dist[u]) continue;
    if (u == to) break;
    for (const Edge& e : edges[u]) {
      float nd = d + glm::length(e.via - at[u]);
      if (nd < dist[e.to]) {
        dist[e.to] = nd;
        prev[e.to] = u;
        at[e.to] = e.via;
        q.push({nd, e.to});
      }
    }
  }
  if (from != to && prev[to] < 0) return {};
  std::vector<Waypoint> pts;
  for (int v = to; v != from && v >= 0; v = prev[v]) {
    // Built from the goal backwards, then reversed. For pieces A, B, C the result is joint AB,
    // centre of B, joint BC, each tagged with the piece being left or crossed.
    pts.push_back({at[v], prev[v]});
    // Through the middle of each piece, so curves are not cut across the void.
    if (prev[v] >= 0 && prev[v] != from) pts.push_back({nodes[prev[v]].centre, prev[v]});
  }
  std::reverse(pts.begin(), pts.end());
  return pts;
}

// Against a strip's push, roll past it along a lane beside it, from before its trigger to
// beyond it.
std::vector<Waypoint> CourseGraph::keepOffStripsUpstream(const Vec3& ball, std::vector<Waypoint> path) const {
  constexpr float kBallRadius = 0.5f, kClear = 0.3f;
  std::vector<Waypoint> out;
  Vec3 from = ball;
  for (const auto& wp : path) {
    int n = wp.node;
    auto* fast = n >= 0 && nodes[n].fast ? nodes[n].fast->getComponent<Fast>() : nullptr;
    Vec3 seg = flat(wp.p - from);
    // A negative dot product means this leg runs against the push; legs along or across it stay as
    // they are.
    if (fast && flatLength(seg) > 0.5f && glm::dot(seg, fast->direction) < 0) {
      Vec3 axis = flat(-fast->direction);
      axis /= std::max(flatLength(axis), 1e-4f);
      Vec3 side{axis.z, 0, -axis.x};
      // The strip's trigger and the deck beside it, measured on the piece.
      Vec3 c = fast->transform().position();
      float halfLen = 3.f, halfWidth = 0.8f, deckHalf = 2.f;
      if (auto* box = fast->getComponent<BoxCollider>()) {
        Bounds bb = box->worldBounds();
        if (bb.max.x >= bb.min.x) {
          Vec3 e = (bb.max - bb.min) * 0.5f;
          c = (bb.max + bb.min) * 0.5f;
          // Projects the box's half extents onto the travel axis, so the strip may lie along x or
          // z: extents 0.8 by 3 with travel along z give half length 3 and half width 0.8.
          halfLen = std::abs(e.x * axis.x) + std::abs(e.z * axis.z);
          halfWidth = std::abs(e.x * side.x) + std::abs(e.z * side.z);
        }
      }
      if (Transform* g = nodes[n].piece->transform().find("Ground"))
        if (auto* col = g->gameObject().getComponent<Collider>()) {
          Bounds bb = col->worldBounds();
          if (bb.max.x >= bb.min.x) {
            Vec3 e = (bb.max - bb.min) * 0.5f;
            deckHalf = std::abs(e.x * side.x) + std::abs(e.z * side.z);
          }
        }
      // Half width 0.8 gives 0.8 + 0.5 + 0.3 = 1.6 from the strip's middle. The cap keeps the ball
      // on narrow decks: a half width of 1.5 limits the lane to 1.1.
      float lane = std::min(halfWidth + kBallRadius + kClear, deckHalf - 0.4f);
      // Always the lane on the climber's right, as a person picks a side and keeps to it:
      // a lane chosen by where the ball happens to be flips sides on every fresh plan
      // while the ball waits in front of the strip, and the ball dithers until time out.
      float a0 = glm::dot(flat(from - c), axis), a1 = glm::dot(flat(wp.p - c), axis);
      // Clips the lane to the leg. With half length 3, a leg from -5 to 5 gets its entry at -3.7
      // and exit at 3.6; a ball already at 4 makes lo exceed hi and gets no lane.
      float lo = std::max(a0, -(halfLen + kBallRadius + 0.2f)), hi = std::min(a1, halfLen + kBallRadius + 0.1f);
      if (lo < hi) {
        Vec3 base = flat(c) + Vec3(0, wp.p.y, 0) + side * lane;
        out.push_back({base + axis * lo, n, Waypoint::kEntry, axis});
        out.push_back({base + axis * hi, n, Waypoint::kExit, axis});
      }
    }
    out.push_back(wp);
    from = wp.p;
  }
  return out;
}

void CourseGraph::dump(std::FILE* to) const {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& n = nodes[i];
    std::fprintf(to, "autopilot: piece %zu %s centre=(%.1f,%.1f,%.1f) connectors", i, n.piece->name.c_str(), n.centre.x,
                 n.centre.y, n.centre.z);
    for (const auto& c : n.connectors) std::fprintf(to, " (%.1f,%.1f,%.1f)", c.x, c.y, c.z);
    std::fprintf(to, " joins");
    for (const auto& e : edges[i]) std::fprintf(to, " %d", e.to);
    std::fprintf(to, "\n");
  }
}

void RoutePlanner::reset() {
  taken_.clear();
  target_ = nullptr;
  targetId_ = 0;
  retarget_ = true;
  path.clear();
  index = 0;
}

// Looks the pickup up again by id instead of trusting the stored pointer, which may outlive its
// object. hasTarget() dereferences that pointer, so refresh it here first if pickups may have been
// destroyed.
GameObject* RoutePlanner::liveTarget() {
  target_ = nullptr;
  if (targetId_)
    for (GameObject* g : w_.findAllWithTag("PickUp"))
      if (g->id() == targetId_) return target_ = g;
  return nullptr;
}

bool RoutePlanner::hasTarget() const { return target_ && target_->activeInHierarchy() && !taken_.count(target_->id()); }

GameObject* RoutePlanner::nearestGem(const Vec3& from) {
  GameObject* best = nullptr;
  float bd = 1e30f;
  for (GameObject* g : w_.findAllWithTag("PickUp")) {
    if (!g->activeInHierarchy() || taken_.count(g->id())) continue;
    float d = glm::length(g->transform().position() - from);
    if (d < bd) bd = d, best = g;
  }
  return best;
}

// Marks the closest untaken pickup within 2.5 as taken, so it is not chosen again even while it is
// still in the scene. A new choice follows even if none was that close.
void RoutePlanner::gemTaken(const Vec3& ball) {
  GameObject* nearest = nearestGem(ball);
  if (nearest && glm::length(nearest->transform().position() - ball) < 2.5f) taken_.insert(nearest->id());
  retarget_ = true;
}

// The nearest centre is only a fallback, because on a long piece a neighbour's centre can be
// closer than its own; a ray hit on a known piece overrules it.
int RoutePlanner::pieceUnder(const CourseGraph& g, GameObject* ball, const Vec3& b) const {
  int here = g.nearest(b);
  if (auto hit = round::raycast(w_, b, {0, -1, 0}, 5.f, false, ball); hit.hit && hit.object)
    if (int n = g.nodeOf(hit.object); n >= 0) here = n;
  return here;
}

std::vector<Waypoint> RoutePlanner::routeTo(const CourseGraph& g, int here, const Vec3& b, GameObject* gem) const {
  int there = g.nodeOf(gem);
  if (there < 0) there = g.nearest(gem->transform().position());
  auto pts = g.route(here, there, b);
  if (pts.empty() && here != there) return {};  // not joined to it
  pts.push_back({gem->transform().position(), there});
  return pts;
}

// A new choice takes the shortest way along the course, from whichever of the pieces
// under the ball gives it.
void RoutePlanner::plan(const CourseGraph& g, GameObject* ball, const Vec3& b) {
  std::vector<int> starts = g.under(b);
  if (starts.empty()) starts.push_back(pieceUnder(g, ball, b));
  // Returns 1e30 and leaves the start piece untouched when no start reaches the pickup, so an
  // unreachable one never passes the strict comparison below.
  auto best = [&](GameObject* gem, int* from) {
    float bl = 1e30f;
    for (int s : starts)
      if (auto pts = routeTo(g, s, b, gem); !pts.empty())
        if (float l = pathLength(b, pts); l < bl) bl = l, *from = s;
    return bl;
  };
  if (!hasTarget() || retarget_) {
    target_ = nullptr;
    float bl = 1e30f;
    for (GameObject* gem : w_.findAllWithTag("PickUp")) {
      if (!gem->activeInHierarchy() || taken_.count(gem->id())) continue;
      int from = -1;
      if (float l = best(gem, &from); l < bl) bl = l, target_ = gem;
    }
    targetId_ = target_ ? target_->id() : 0;
    retarget_ = false;
  }
  path.clear();
  index = 0;
  if (!target_) return;
  int from = starts.front();
  // Measured again because a kept target may now be best reached from another piece under the
  // ball.
  best(target_, &from);
  path = routeTo(g, from, b, target_);
  // With no route to a kept target, head straight for it; piece -1 makes the strip pass leave this
  // point alone.
  if (path.empty()) path.push_back({target_->transform().position(), -1});
  path = g.keepOffStripsUpstream(b, std::move(path));
}

}  // namespace kv::app::autoplay
