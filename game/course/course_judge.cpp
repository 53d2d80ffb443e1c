#include "game/course/course_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>

#include "engine/physics/physics.h"
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/modular_world_generator.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"

namespace kv {
namespace {

// A ball rolls this fast without trouble (its top speed is twice this).
constexpr float kCrossingSpeed = 4.0f;
// The ball's centre may be this far past an edge and still rest on it.
constexpr float kEdgeGrace = 0.1f;
// A ball waiting between walkways keeps this far out of a board's reach, and needs a spot
// at least this long to stop on (a hand on a phone does not stop it on a knife edge).
constexpr float kSweepMargin = 0.1f;
constexpr float kRestLength = 0.3f;

// The entry connector's position and the unit flat axis to the piece's other connector,
// for the piece that holds `part`; false when the piece has no two ends.
bool trackAxis(Transform& part, Transform*& root, Vec3& a, Vec3& axis, float& length) {
  root = &part;
  while (root->parent() && !root->gameObject().getComponent<Module>()) root = root->parent();
  Module* m = root->gameObject().getComponent<Module>();
  std::vector<ModuleConnector*> ends = m ? m->GetExits() : std::vector<ModuleConnector*>{};
  if (ends.size() < 2) return false;
  a = ends[0]->transform().position();
  Vec3 b = ends[1]->transform().position();
  for (auto* c : ends)
    if (c->IsDefault) a = c->transform().position();
  for (auto* c : ends)
    if (c->transform().position() != a) b = c->transform().position();
  axis = Vec3(b.x - a.x, 0, b.z - a.z);
  length = glm::length(axis);
  if (length < 1e-3f) return false;
  axis /= length;
  return true;
}

// The piece's solid ground colliders that are not part of its moving parts.
std::vector<Collider*> fixedGround(Transform& root, const std::vector<GameObject*>& moving) {
  std::vector<Collider*> ground;
  for (Collider* c : root.gameObject().getComponentsInChildren<Collider>()) {
    bool onMoving = false;
    for (GameObject* m : moving) onMoving |= m && c->transform().isChildOf(m->transform());
    if (!c->isTrigger && !onMoving && c->gameObject().compareTag("Ground")) ground.push_back(c);
  }
  return ground;
}

std::string fmt(const char* f, double a, double b, double c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

struct Piece {
  GameObject* object = nullptr;
  std::vector<ModuleConnector*> connectors;
  std::vector<Collider*> solids;  // colliders a ball meets (no triggers, no pickups)
  std::vector<Bounds> boxes;      // their world boxes
};

bool hitAny(const Piece& p, const Ray& ray, float maxDistance, float& distance) {
  bool any = false;
  Vec3 end = ray.origin + ray.direction * maxDistance;
  Bounds seg{glm::min(ray.origin, end), glm::max(ray.origin, end)};
  for (size_t i = 0; i < p.solids.size(); ++i) {
    const Bounds& b = p.boxes[i];
    bool apart = false;
    for (int k = 0; k < 3; ++k) apart |= b.min[k] > seg.max[k] + 0.01f || b.max[k] < seg.min[k] - 0.01f;
    if (apart) continue;
    RaycastHit hit;
    if (p.solids[i]->raycast(ray, hit, maxDistance) && (!any || hit.distance < distance)) {
      distance = hit.distance;
      any = true;
    }
  }
  return any;
}

}  // namespace

CourseVerdict judgeCourse(ModularWorldGenerator& gen, float headroom) {
  CourseVerdict v;
  std::vector<Piece> pieces;
  for (Transform* t : gen.transform().children()) {
    GameObject& o = t->gameObject();
    Module* m = o.getComponent<Module>();
    if (!m || o.destroyed()) continue;
    Piece p;
    p.object = &o;
    p.connectors = m->GetExits();
    for (Collider* c : o.getComponentsInChildren<Collider>()) {
      if (c->isTrigger || isPickup(c->gameObject())) continue;
      p.solids.push_back(c);
      p.boxes.push_back(c->worldBounds());
    }
    pieces.push_back(std::move(p));
  }
  v.pieces = static_cast<int>(pieces.size());
  if (pieces.empty()) {
    v.faults.push_back("no pieces");
    return v;
  }
  auto name = [&](size_t i) { return pieces[i].object->name + " #" + std::to_string(i); };

  // 1. The graph of joins: connectors that meet face to face. The start piece is first.
  std::vector<std::vector<size_t>> edges(pieces.size());
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = a + 1; b < pieces.size(); ++b)
      for (auto* ca : pieces[a].connectors)
        for (auto* cb : pieces[b].connectors) {
          Vec3 pa = ca->transform().position(), pb = cb->transform().position();
          if (glm::length(pa - pb) > 0.05f) continue;
          if (glm::dot(ca->transform().forward(), cb->transform().forward()) > -0.99f) {
            v.faults.push_back(name(a) + " and " + name(b) + " meet at connectors that do not face each other");
            continue;
          }
          edges[a].push_back(b);
          edges[b].push_back(a);
          ++v.joins;
        }
  std::vector<bool> seen(pieces.size(), false);
  std::queue<size_t> q;
  q.push(0);
  seen[0] = true;
  while (!q.empty()) {
    size_t u = q.front();
    q.pop();
    for (size_t w : edges[u])
      if (!seen[w]) seen[w] = true, q.push(w);
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    bool gem = pieces[i].object->compareTag("PlatGem");
    v.gems += gem;
    // Joins are two-way (the pieces meet level), so reached from the start is reached back.
    if (!seen[i]) v.faults.push_back((gem ? "gem platform " : "piece ") + name(i) + " cannot be reached from the start");
  }

  // 2. Headroom over every deck: rays up from the walkable surfaces of each piece.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    bool reported = false;
    for (size_t s = 0; s < p.solids.size() && !reported; ++s) {
      if (!p.solids[s]->gameObject().compareTag("Ground")) continue;
      const Bounds& b = p.boxes[s];
      if (b.min.x > b.max.x) continue;
      for (float x = b.min.x + 0.15f; x < b.max.x - 0.1f && !reported; x += 0.5f)
        for (float z = b.min.z + 0.15f; z < b.max.z - 0.1f && !reported; z += 0.5f) {
          RaycastHit deck;
          Ray down{{x, b.max.y + 0.5f, z}, {0, -1, 0}};
          if (!p.solids[s]->raycast(down, deck, b.max.y - b.min.y + 1.f) || deck.normal.y < 0.5f) continue;
          Ray up{deck.point + Vec3(0, 0.02f, 0), {0, 1, 0}};
          for (size_t j = 0; j < pieces.size() && !reported; ++j) {
            float d = 0;
            if (j == i || !hitAny(pieces[j], up, headroom, d)) continue;
            v.faults.push_back(name(j) + fmt(" is %.2f above the deck of ", d, 0, 0) + name(i) +
                               fmt(" at (%.1f, %.1f, %.1f)", deck.point.x, deck.point.y, deck.point.z));
            reported = true;
          }
        }
    }
  }

  // 3. Start points: two above each gem but the last (the draw never takes the last), the
  // ball drops onto its own platform.
  std::vector<size_t> platforms;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].object->compareTag("PlatGem")) platforms.push_back(i);
  for (size_t k = 0; k + 1 < platforms.size() || (k == 0 && platforms.size() == 1); ++k) {
    size_t i = platforms[k];
    Transform* gem = pieces[i].object->transform().find("Item_Gem(Clone)");
    Vec3 at = (gem ? gem->position() : pieces[i].object->transform().position() + Vec3(0, 0.45f, 0)) + Vec3(0, 2, 0);
    Ray down{at, {0, -1, 0}};
    size_t first = pieces.size();
    float best = 1e30f;
    for (size_t j = 0; j < pieces.size(); ++j) {
      float d = 0;
      if (hitAny(pieces[j], down, 10.f, d) && d < best) best = d, first = j;
    }
    if (first != i)
      v.faults.push_back("a ball started on " + name(i) + " lands on " +
                         (first < pieces.size() ? name(first) : std::string("nothing")));
  }

  // 4. Turning walkways: ground to wait on between every two boards.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (Pasarela* w : pieces[i].object->getComponentsInChildren<Pasarela>(true))
      for (int gap : walkwayGapsWithoutRest(walkwayTrackOf(*w)))
        v.faults.push_back("the walkways of " + name(i) + fmt(" leave no ground to wait on between boards %.0f and %.0f",
                                                              gap + 1, gap + 2, 0));

  // 5. Bands of disappearing tiles, from either end.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (Dissapear* d : pieces[i].object->getComponentsInChildren<Dissapear>(true)) {
      BandTrack t = bandTrackOf(*d);
      for (bool forward : {true, false})
        if (!bandCrossable(t, forward, kCrossingSpeed))
          v.faults.push_back("the tiles of " + name(i) + " cannot be crossed " +
                             (forward ? "from its entry" : "from its far end"));
    }
  return v;
}

BandTrack bandTrackOf(Dissapear& band) {
  BandTrack t;
  t.hideSpeed = band.hideSpeed;
  t.offset = band.offset;
  Transform* root = nullptr;
  Vec3 a, axis;
  float length = 0;
  if (!trackAxis(band.transform(), root, a, axis, length)) return t;
  t.from = 0;
  t.to = length;

  std::vector<GameObject*> tiles = band.triangles;
  if (tiles.empty())
    for (Transform* c : band.transform().children()) tiles.push_back(&c->gameObject());
  if (tiles.size() > Dissapear::kMaxTiles) tiles.resize(Dissapear::kMaxTiles);
  auto along = [&](const HeadroomBox& box) {
    float c = glm::dot(box.centre - a, axis), r = 0;
    for (int k = 0; k < 3; ++k) r += box.half[k] * std::fabs(glm::dot(box.axis[k], axis));
    return std::make_pair(c - r, c + r);
  };
  for (GameObject* tile : tiles)
    if (tile) t.tiles.push_back(along(headroomBox(*tile, 0)));

  // Ground that stays: sampled along the centre line against the piece's other decks.
  std::vector<Collider*> ground = fixedGround(*root, tiles);
  const float step = 0.05f;
  bool in = false;
  for (float s = 0; s <= length + 1e-4f; s += step) {
    Vec3 p = a + axis * s;
    Ray down{p + Vec3(0, 1.5f, 0), {0, -1, 0}};
    bool under = false;
    for (Collider* c : ground) {
      RaycastHit hit;
      under |= c->raycast(down, hit, 3.f);
    }
    if (under && !in) t.solid.push_back({s, s});
    if (under) t.solid.back().second = s;
    in = under;
  }
  return t;
}

bool bandCrossable(const BandTrack& track, bool forward, float speed) {
  int n = static_cast<int>(track.tiles.size());
  if (n == 0) return true;
  if (track.hideSpeed <= 0 || speed <= 0) return false;
  const float dx = 0.05f, dt = dx / speed;
  int cells = static_cast<int>(std::ceil((track.to - track.from) / dx)) + 1;
  // Three turns of the band, after it has settled into its run of `offset` tiles.
  int steps = static_cast<int>(std::ceil(3 * n * track.hideSpeed / dt));
  auto present = [&](int tile, int k) {
    for (int j = 0; j < std::min(track.offset, n); ++j)
      if (((k - j) % n + n) % n == tile) return true;
    return false;
  };
  auto supported = [&](float s, int k) {
    for (auto& [lo, hi] : track.solid)
      if (s >= lo - kEdgeGrace && s <= hi + kEdgeGrace) return true;
    for (int i = 0; i < n; ++i)
      if (present(i, k) && s >= track.tiles[i].first - kEdgeGrace && s <= track.tiles[i].second + kEdgeGrace) return true;
    return false;
  };
  auto pos = [&](int cell) { return track.from + cell * dx; };
  int startCell = forward ? 0 : cells - 1, goal = forward ? cells - 1 : 0;
  // Start at every phase of a settled band: the ball may wait at the end before it enters.
  std::vector<char> now(cells, 0), next(cells, 0);
  int k0 = n * std::max(track.offset, 1);
  double t0 = k0 * track.hideSpeed;
  now[startCell] = 1;
  for (int s = 0; s < steps; ++s) {
    int k = static_cast<int>(std::floor((t0 + (s + 1) * dt) / track.hideSpeed));
    std::fill(next.begin(), next.end(), 0);
    for (int c = 0; c < cells; ++c) {
      if (!now[c]) continue;
      for (int m = -1; m <= 1; ++m) {
        int d = c + m;
        if (d < 0 || d >= cells || next[d]) continue;
        if (supported(pos(d), k)) next[d] = 1;
      }
    }
    if (next[goal]) return true;
    now.swap(next);
  }
  return false;
}

WalkwayTrack walkwayTrackOf(Pasarela& walkways) {
  WalkwayTrack t;
  Transform* root = nullptr;
  Vec3 a, axis;
  float length = 0;
  if (!trackAxis(walkways.transform(), root, a, axis, length)) return t;
  t.to = length;
  std::vector<GameObject*> boards = walkways.pasarelas;
  if (boards.empty())
    for (Transform* c : walkways.transform().children()) boards.push_back(&c->gameObject());
  for (GameObject* board : boards) {
    if (!board) continue;
    // The reach about the board's own x axis, whatever angle it stands at now.
    Vec3 pivot = board->transform().position(), turn = board->transform().right();
    HeadroomBox box = headroomBox(*board, 0);
    float reach = 0;
    for (int i = 0; i < 8 && !box.empty; ++i) {
      Vec3 c = box.centre;
      for (int k = 0; k < 3; ++k) c += box.axis[k] * box.half[k] * (((i >> k) & 1) ? 1.f : -1.f);
      Vec3 r = c - pivot;
      reach = std::max(reach, glm::length(r - turn * glm::dot(r, turn)));
    }
    t.boards.push_back({glm::dot(pivot - a, axis), pivot.y - a.y, reach});
  }
  std::sort(t.boards.begin(), t.boards.end(), [](auto& x, auto& y) { return x.centre < y.centre; });

  // Ground that stays: sampled along the centre line against the piece's decks but the boards.
  std::vector<Collider*> ground = fixedGround(*root, boards);
  const float step = 0.05f;
  bool in = false;
  for (float s = 0; s <= length + 1e-4f; s += step) {
    Vec3 p = a + axis * s;
    Ray down{p + Vec3(0, 1.5f, 0), {0, -1, 0}};
    bool under = false;
    float top = 0;
    for (Collider* c : ground) {
      RaycastHit hit;
      if (c->raycast(down, hit, 3.f) && (!under || hit.point.y > top + a.y)) top = hit.point.y - a.y, under = true;
    }
    if (under && (!in || std::fabs(t.ground.back().top - top) > 0.02f)) t.ground.push_back({s, s, top});
    if (under) t.ground.back().to = s;
    in = under;
  }
  return t;
}

std::vector<int> walkwayGapsWithoutRest(const WalkwayTrack& track, float ballRadius) {
  std::vector<int> missing;
  const float dx = 0.02f;
  auto rest = [&](float s) {
    for (const auto& d : track.ground) {
      if (s < d.from || s > d.to) continue;
      bool clear = true;
      for (const auto& b : track.boards)
        clear &= std::hypot(s - b.centre, d.top + ballRadius - b.height) >= b.reach + ballRadius + kSweepMargin;
      if (clear) return true;
    }
    return false;
  };
  for (size_t k = 0; k + 1 < track.boards.size(); ++k) {
    float run = 0, longest = 0;
    for (float s = track.boards[k].centre; s <= track.boards[k + 1].centre; s += dx) {
      run = rest(s) ? run + dx : 0;
      longest = std::max(longest, run);
    }
    if (longest < kRestLength) missing.push_back(static_cast<int>(k));
  }
  return missing;
}

}  // namespace kv
