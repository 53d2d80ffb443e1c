#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_stats.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/anim/animator.h"
#include "engine/input/register.h"
#include "engine/physics/physics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/camera_controls/camera_controller.h"
#include "game/menus/pause_menu.h"
#include "game/profile/save_load_manager.h"
#include "game/results/result_panel.h"
#if __has_include("game/course/modular_world_generator.h")
#include "game/course/modular_world_generator.h"
#define KV_HAS_GENERATOR 1
#endif
#if __has_include("game/course/hazards/electric.h")
#include "game/course/hazards/dissapear.h"
#include "game/course/hazards/electric.h"
#include "game/course/hazards/fast.h"
#include "game/course/hazards/lift_platform.h"
#include "game/course/hazards/pasarela.h"
#include "game/course/hazards/plat15.h"
#define KV_HAS_HAZARDS 1
#endif
#if __has_include("game/course/module.h")
#include "game/course/module.h"
#include "game/course/module_connector.h"
#define KV_HAS_MODULE 1
#endif

namespace kv::app {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kStickFinger = 0;
constexpr int kTapFinger = 1;
constexpr int kCamFinger = 2;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Screen centre of a UI element, if it is one and is shown.
std::optional<Vec2> screenCentre(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return std::nullopt;
  auto* rt = o->getComponent<RectTransform>();
  if (!rt) return std::nullopt;
  Rect r = rt->screenRect();
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return r.center();
}

// Shown, enabled and not covered (the doors, a dialog): what a player could press.
bool pressable(World& w, GameObject* o) {
  auto c = screenCentre(o);
  if (!c) return false;
  if (auto* b = o->getComponent<Button>(); b && !b->isInteractable()) return false;
  UiSystem* ui = uiSystem(w);
  UiGraphic* top = ui ? ui->raycast(*c) : nullptr;
  return top && top->gameObject().transform().isChildOf(o->transform());
}

GameObject* childNamed(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  if (Transform* t = parent->transform().find(name)) return &t->gameObject();
  return nullptr;
}

// The course as a graph of pieces joined where their connectors meet.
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

  void build(World& w) {
    nodes.clear();
    edges.clear();
#ifdef KV_HAS_MODULE
    for (Module* m : w.findObjectsOfType<Module>()) {
      Node n;
      n.piece = &m->gameObject();
      for (ModuleConnector* c : m->GetExits()) n.connectors.push_back(c->transform().position());
      Vec3 sum{0, 0, 0};
      for (auto& p : n.connectors) sum += p;
      n.centre = n.connectors.empty() ? n.piece->transform().position() : sum / float(n.connectors.size());
#ifdef KV_HAS_HAZARDS
      if (auto* e = n.piece->getComponentInChildren<Electric>(true)) n.electric = &e->gameObject();
      if (auto* d = n.piece->getComponentInChildren<Dissapear>(true)) n.tiles = &d->gameObject();
      if (auto* f = n.piece->getComponentInChildren<Fast>(true)) n.fast = &f->gameObject();
      n.walkways = n.piece->getComponentInChildren<Pasarela>(true);
      if (auto* l = n.piece->getComponentInChildren<LiftPlatform>(true)) n.lift = &l->gameObject();
      if (auto* p = n.piece->getComponentInChildren<Plat15>(true)) {
        n.drop = &p->gameObject();
        n.dropRest = n.drop->transform().position().y;
      }
#endif
      nodes.push_back(std::move(n));
    }
#endif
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

  int nodeOf(GameObject* o) const {
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
      for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].piece == &t->gameObject()) return int(i);
    return -1;
  }

  // Every piece with a surface under p: pieces may overlap where the course grew into
  // itself, and the one the raycast meets first is not always the way on.
  std::vector<int> under(const Vec3& p) const {
    std::vector<int> out;
    Ray down{p + Vec3(0, 0.3f, 0), {0, -1, 0}};
    // The colliders are looked up afresh: pickups on a piece go as they are taken.
    for (size_t i = 0; i < nodes.size(); ++i)
      for (Collider* c : nodes[i].piece->getComponentsInChildren<Collider>()) {
        RaycastHit hit;
        if (!c->isTrigger && c->raycast(down, hit, 3.f)) {
          out.push_back(int(i));
          break;
        }
      }
    return out;
  }

  int nearest(const Vec3& p) const {
    int best = -1;
    float bd = 1e30f;
    for (size_t i = 0; i < nodes.size(); ++i) {
      float d = glm::length(nodes[i].centre - p);
      if (d < bd) bd = d, best = int(i);
    }
    return best;
  }

  struct Waypoint {
    Vec3 p;
    int node;  // the piece the ball rolls over on its way to p
    // A lane point beside a speed strip counts as reached only once the ball is on the
    // lane (entry) or past it along `axis` (exit): cutting the corner puts it on the strip.
    enum Lane { kNone, kEntry, kExit } lane = kNone;
    Vec3 axis{0, 0, 0};
  };

  // Connector points from piece `from` to piece `to` (Dijkstra over connector hops).
  std::vector<Waypoint> route(int from, int to, const Vec3& start) const {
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
      pts.push_back({at[v], prev[v]});
      // Through the middle of each piece, so curves are not cut across the void.
      if (prev[v] >= 0 && prev[v] != from) pts.push_back({nodes[prev[v]].centre, prev[v]});
    }
    std::reverse(pts.begin(), pts.end());
    return pts;
  }
};

struct Tally {
  int rounds = 0, success = 0, timeOut = 0, deads = 0, resign = 0;
  void add(const std::string& way) {
    ++rounds;
    if (way == "success") ++success;
    else if (way == "time out") ++timeOut;
    else if (way == "deads") ++deads;
    else ++resign;
  }
};

class Autopilot {
 public:
  Autopilot(World& w, const Options& o, bool headless) : w_(w), opt_(o), headless_(headless) {}

  int run() {
    long rounds = opt_.autoplay;
    if (opt_.difficulty && (*opt_.difficulty < 1 || *opt_.difficulty > 4)) {
      std::fprintf(stderr, "kelvora: --difficulty for the autopilot runs from 1 to 4\n");
      return 2;
    }
    prepareProfile();
    if (!w_.loadSceneNow("MiniGame")) {
      std::fprintf(stderr, "kelvora: the round scene could not be loaded\n");
      return 1;
    }
    int failures = 0;
    for (long k = 1; k <= rounds && !w_.quitRequested(); ++k) {
      if (!playRound(int(k), k == rounds)) {
        ++failures;
        break;
      }
    }
    releaseAll();
    std::printf("summary rounds=%d success=%d time_out=%d deads=%d resign=%d\n", tally_.rounds, tally_.success,
                tally_.timeOut, tally_.deads, tally_.resign);
    if (opt_.stats) printStats();
    std::fflush(stdout);
    if (!SaveLoadManager::LoadPrefs()) {
      std::fprintf(stderr, "kelvora: the profile on disk is unreadable after the autopilot\n");
      return 1;
    }
    if (failures) return 1;
    return tally_.rounds < rounds && !w_.quitRequested() ? 1 : 0;
  }

 private:
  // The autopilot's own set-up of the profile before a round: the level and difficulty
  // asked for, and a life to stake (a demo must not stop at the lives countdown).
  void prepareProfile() {
    PlayerData p = SaveLoadManager::LoadPrefs().value_or(PlayerData());
    if (opt_.level) p.setLevel(*opt_.level);
    if (opt_.difficulty) {
      p.setDifficulty(int(*opt_.difficulty));
      p.setRoundsWining(0);
      p.setRoundsLosing(0);
    }
    if (p.getLivesNumber() < 1) p.setLivesNumber(1);
    if (auto r = SaveLoadManager::SavePrefs(p); !r) logWarn("autopilot: profile not saved: " + r.error);
  }

  // Always one 60th of a second of game time per frame, so the frame caps and the bot's
  // own timing hold in a window as they do headless; a window is paced to the wall clock
  // (a faster frame waits, a slower one plays in slow motion).
  void frame() {
    if (!headless_) {
      double now = clock().monotonicSeconds();
      if (last_ > 0 && now - last_ < kFrameSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(kFrameSeconds - (now - last_)));
      last_ = clock().monotonicSeconds();
    }
    w_.frame(kFrameSeconds);
    ++frames_;
    if (opt_.stats) {
      stats_.add(w_.lastFrameStats());
    }
  }

  void printStats() { stats_.print(); }

  ScriptedInput& in() { return input(w_).scripted(); }

  // One touch per frame at most for buttons: down now, up in the next frame.
  void tap(GameObject* button) {
    if (tapHeld_) return;
    if (auto c = screenCentre(button)) {
      in().touchDown(kTapFinger, *c);
      tapHeld_ = true;
    }
  }
  void endTap() {
    if (tapHeld_) {
      in().touchUp(kTapFinger);
      tapHeld_ = false;
    }
  }

  void releaseStick() {
    if (stickHeld_) in().touchUp(kStickFinger);
    stickHeld_ = false;
  }
  void releaseCam() {
    if (camHeld_) in().touchUp(kCamFinger);
    camHeld_ = false;
  }
  void releaseAll() {
    endTap();
    releaseStick();
    releaseCam();
  }

  // Puts the finger on the stick where it reads `dir` (x right, y forward, length <= 1).
  void steer(GameObject* pad, Vec2 dir) {
    auto* rt = pad ? pad->getComponent<RectTransform>() : nullptr;
    if (!rt || !pad->activeInHierarchy() || glm::length(dir) < 0.05f) {
      releaseStick();
      return;
    }
    Vec2 s = rt->size();
    float ox = rt->pivot.x == 1.f ? 1.f : -1.f, oy = rt->pivot.y == 1.f ? 1.f : -1.f;
    Vec2 local{(dir.x - ox) * s.x * 0.5f, (dir.y - oy) * s.y * 0.5f};
    Vec2 screen = rt->localToScreen(local);
    if (!stickHeld_) {
      // A press must land on the stick itself (not on the doors still opening over it).
      UiSystem* ui = uiSystem(w_);
      UiGraphic* top = ui ? ui->raycast(screen) : nullptr;
      if (!top || !top->gameObject().transform().isChildOf(pad->transform())) return;
      in().touchDown(kStickFinger, screen);
      stickHeld_ = true;
    } else {
      in().touchMove(kStickFinger, screen);
    }
  }

  // Holds a camera turn button while the target lies well behind the camera's view.
  void turnCamera(GameObject* button) {
    if (!button) {
      releaseCam();
      return;
    }
    if (camHeld_ && camButton_ == button) return;
    releaseCam();
    if (auto c = screenCentre(button)) {
      in().touchDown(kCamFinger, *c);
      camHeld_ = true;
      camButton_ = button;
    }
  }

  struct Round {
    PlayerController* ball = nullptr;
    ResultPanel* result = nullptr;
    PauseMenu* menu = nullptr;
    CameraController* cam = nullptr;
    GameObject* camLeft = nullptr;
    GameObject* camRight = nullptr;
  };

  bool findRound(Round& r) {
    GameObject* p = w_.findWithTag("Player");
    r.ball = p ? p->getComponent<PlayerController>() : nullptr;
    r.result = w_.findObjectOfType<ResultPanel>(true);
    r.menu = w_.findObjectOfType<PauseMenu>(true);
    r.cam = w_.findObjectOfType<CameraController>(true);
    r.camLeft = w_.find("CamLeftButton", true);
    r.camRight = w_.find("CamRightButton", true);
    return r.ball && r.result && r.menu;
  }

  bool playRound(int k, bool last) {
    long start = frames_;
    long cap = start + 60L * 60;  // set-up: the course grows within seconds
    Round r;
    int level = 0, difficulty = 0, rings = 0;
    bool started = false;
    // Phase 1: wait for the course and the go button, then press it.
    while (true) {
      if (frames_ > cap) return fail(k, "the round did not start");
      endTap();
      frame();
      if (w_.quitRequested()) return true;
      if (w_.sceneName() != "MiniGame") {
        if (!w_.sceneLoadPending()) w_.loadScene("MiniGame");
        continue;
      }
      if (!findRound(r)) continue;
      if (r.ball->getTotalTime() <= 0) continue;
      if (!started) {
        started = true;
        PlayerData p = SaveLoadManager::LoadPrefs().value_or(PlayerData());
        level = p.getLevel();
        difficulty = p.getDifficulty();
#ifdef KV_HAS_GENERATOR
        if (auto* g = w_.findObjectOfType<ModularWorldGenerator>(true)) {
          rings = g->Iterations;
          difficulty = g->Difficulty;
        }
#endif
        cap = frames_ + long((r.ball->getTotalTime() + 120) * 60);
        graph_.build(w_);
        if (traceRoute_)
          for (size_t i = 0; i < graph_.nodes.size(); ++i) {
            const auto& n = graph_.nodes[i];
            std::fprintf(stderr, "autopilot: piece %zu %s centre=(%.1f,%.1f,%.1f) connectors", i, n.piece->name.c_str(),
                         n.centre.x, n.centre.y, n.centre.z);
            for (const auto& c : n.connectors) std::fprintf(stderr, " (%.1f,%.1f,%.1f)", c.x, c.y, c.z);
            std::fprintf(stderr, " joins");
            for (const auto& e : graph_.edges[i]) std::fprintf(stderr, " %d", e.to);
            std::fprintf(stderr, "\n");
          }
      }
      if (!r.ball->isPaused() || r.ball->isGameOver()) break;
      if (pressable(w_, r.menu->goButton)) tap(r.menu->goButton);
    }
    // Phase 2: play until the round ends.
    taken_.clear();
    gotten_ = 0;
    deadsSeen_ = 0;
    sawDying_ = false;
    target_ = nullptr;
    targetId_ = 0;
    retarget_ = true;
    // Hazards are keyed by their objects, whose addresses a new course may reuse.
    bandOn_.clear();
    offSince_.clear();
    onSince_.clear();
    tilt_.clear();
    liftRest_.clear();
#ifdef KV_HAS_HAZARDS
    againstRun_ = nullptr;
    bandStep_.clear();
#endif
    jumpedAt_ = -1000;
    nextBoostCheck_ = frames_ + 120;
    lastProgressPos_ = r.ball->transform().position();
    lastProgressFrame_ = frames_;
    stuckPos_ = lastProgressPos_;
    stuckFrom_ = frames_;
    bailUntil_ = 0;
    while (!r.ball->isGameOver()) {
      if (frames_ > cap) return fail(k, "the round did not end within its frame cap");
      endTap();
      drive(r);
      frame();
      if (w_.quitRequested()) return true;
    }
    releaseStick();
    releaseCam();
    traceDeaths(r, r.ball->transform().position());
    target_ = liveTarget();
    if (trace_ && r.ball->getWayToEnd() == "time out")
      std::fprintf(stderr, "autopilot: time out on piece=%s surface=%s target=%s path=%zu/%zu\n", lastPiece_.c_str(),
                   lastSurface_.c_str(), target_ ? target_->name.c_str() : "-", pathIndex_, path_.size());
    long roundFrames = frames_ - start;
    // Phase 3: the result screen counts up; close what it opens, then leave.
    long resultCap = frames_ + 60L * 120;
    while (!r.result->buttonsEnabled() || (r.result->adsPanel && r.result->adsPanel->activeSelf())) {
      if (frames_ > resultCap) return fail(k, "the result screen never offered its buttons");
      endTap();
      if (r.result->adsPanel && r.result->adsPanel->activeSelf()) tap(childNamed(r.result->adsPanel, "ButtonClose"));
      else if (r.result->nextLevelPanel && r.result->nextLevelPanel->activeSelf())
        tap(childNamed(r.result->nextLevelPanel, "ButtonClose"));
      frame();
    }
    for (int i = 0; i < 30; ++i) {
      endTap();
      if (r.result->nextLevelPanel && r.result->nextLevelPanel->activeSelf())
        tap(childNamed(r.result->nextLevelPanel, "ButtonClose"));
      frame();
    }
    const std::string& way = r.ball->getWayToEnd();
    std::string wayText = way;
    std::replace(wayText.begin(), wayText.end(), ' ', '_');
    std::printf("round %d level=%d difficulty=%d rings=%d gems=%d/%d coins=%d falls=%d time_left=%.1f stars=%d "
                "end=%s frames=%ld\n",
                k, level, difficulty, rings, r.ball->getGottenItems(), r.ball->getItemsToTake(),
                r.ball->getGottenCoins(), r.ball->getDeads(), std::max(0.f, r.ball->getTimeLeft()),
                r.result->getNumStars(), wayText.c_str(), roundFrames);
    std::fflush(stdout);
    tally_.add(way);

    if (!last) prepareProfile();
    GameObject* button = last ? r.result->buttonExitHome : r.result->buttonNextRound;
    std::string want = last ? "MainMenu" : "MiniGame";
    long leaveCap = frames_ + 60L * 30;
    std::string from = w_.sceneName();
    uint64_t oldBall = r.ball->gameObject().id();
    while (true) {
      if (frames_ > leaveCap) {
        GameObject* doors = w_.findWithTag("Doors");
        Animator* a = doors ? doors->getComponent<Animator>() : nullptr;
        return fail(k, "leaving the result screen did not load " + want + " (scene " + w_.sceneName() + ", doors " +
                           (a ? a->currentState() : std::string("none")) + ", button " +
                           (pressable(w_, button) ? "pressable" : "not pressable") + ")");
      }
      endTap();
      bool gone = !w_.findWithTag("Player") || w_.findWithTag("Player")->id() != oldBall;
      if (gone && w_.sceneName() == want) break;
      // The experience counter may still cross a level and open its notice.
      if (!gone) {
        if (r.result->nextLevelPanel && r.result->nextLevelPanel->activeInHierarchy())
          tap(childNamed(r.result->nextLevelPanel, "ButtonClose"));
        else if (r.result->adsPanel && r.result->adsPanel->activeInHierarchy())
          tap(childNamed(r.result->adsPanel, "ButtonClose"));
        else if (pressable(w_, button))
          tap(button);
      }
      frame();
      if (w_.quitRequested()) return true;
    }
    endTap();
    return true;
  }

  bool fail(int k, const std::string& why) {
    releaseAll();
    std::fprintf(stderr, "kelvora: autopilot round %d: %s\n", k, why.c_str());
    return false;
  }

  // The chosen gem if it is still there: a taken pickup is destroyed, so it is looked up
  // by its id rather than held by pointer from frame to frame.
  GameObject* liveTarget() {
    if (targetId_)
      for (GameObject* g : w_.findAllWithTag("PickUp"))
        if (g->id() == targetId_) return g;
    return nullptr;
  }

  GameObject* nearestGem(const Vec3& from) {
    GameObject* best = nullptr;
    float bd = 1e30f;
    for (GameObject* g : w_.findAllWithTag("PickUp")) {
      if (!g->activeInHierarchy() || taken_.count(g->id())) continue;
      float d = glm::length(g->transform().position() - from);
      if (d < bd) bd = d, best = g;
    }
    return best;
  }

  // The piece under the ball (or the nearest one while it is in the air).
  int pieceUnder(const Round& r, const Vec3& b) {
    int here = graph_.nearest(b);
    if (auto hit = round::raycast(w_, b, {0, -1, 0}, 5.f, false, &r.ball->gameObject()); hit.hit && hit.object)
      if (int n = graph_.nodeOf(hit.object); n >= 0) here = n;
    return here;
  }

  std::vector<CourseGraph::Waypoint> routeTo(int here, const Vec3& b, GameObject* gem) const {
    int there = graph_.nodeOf(gem);
    if (there < 0) there = graph_.nearest(gem->transform().position());
    auto pts = graph_.route(here, there, b);
    if (pts.empty() && here != there) return {};  // not joined to it
    pts.push_back({gem->transform().position(), there});
    return pts;
  }

  static float pathLength(const Vec3& from, const std::vector<CourseGraph::Waypoint>& pts) {
    float len = 0;
    Vec3 at = from;
    for (const auto& wp : pts) len += glm::length(wp.p - at), at = wp.p;
    return len;
  }

  // Keeps heading for the chosen gem until it is taken or the ball respawns: choosing
  // afresh on every plan flips between gems at similar distances and the ball dithers
  // (on a live band, fatally). A new choice takes the shortest way along the course,
  // from whichever of the pieces under the ball gives it.
  void plan(const Round& r) {
    Vec3 b = r.ball->transform().position();
    std::vector<int> starts = graph_.under(b);
    if (starts.empty()) starts.push_back(pieceUnder(r, b));
    auto best = [&](GameObject* g, int* from) {
      float bl = 1e30f;
      for (int s : starts)
        if (auto pts = routeTo(s, b, g); !pts.empty())
          if (float l = pathLength(b, pts); l < bl) bl = l, *from = s;
      return bl;
    };
    bool valid = target_ && target_->activeInHierarchy() && !taken_.count(target_->id());
    if (!valid || retarget_) {
      target_ = nullptr;
      float bl = 1e30f;
      for (GameObject* g : w_.findAllWithTag("PickUp")) {
        if (!g->activeInHierarchy() || taken_.count(g->id())) continue;
        int from = -1;
        if (float l = best(g, &from); l < bl) bl = l, target_ = g;
      }
      targetId_ = target_ ? target_->id() : 0;
      retarget_ = false;
    }
    path_.clear();
    if (!target_) return;
    int from = starts.front();
    best(target_, &from);
    path_ = routeTo(from, b, target_);
    if (path_.empty()) path_.push_back({target_->transform().position(), -1});
    keepOffStripsUpstream(b);
    pathIndex_ = 0;
  }

  // A speed strip pushes harder than the stick (even with the speed booster): against
  // its push, roll past it along a lane beside it, from before its trigger to beyond it.
  void keepOffStripsUpstream(const Vec3& ball) {
#ifdef KV_HAS_HAZARDS
    constexpr float kBallRadius = 0.5f, kClear = 0.3f;
    std::vector<CourseGraph::Waypoint> out;
    Vec3 from = ball;
    for (const auto& wp : path_) {
      int n = wp.node;
      auto* fast = n >= 0 && graph_.nodes[n].fast ? graph_.nodes[n].fast->getComponent<Fast>() : nullptr;
      Vec3 seg = flat(wp.p - from);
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
            halfLen = std::abs(e.x * axis.x) + std::abs(e.z * axis.z);
            halfWidth = std::abs(e.x * side.x) + std::abs(e.z * side.z);
          }
        }
        if (Transform* g = graph_.nodes[n].piece->transform().find("Ground"))
          if (auto* col = g->gameObject().getComponent<Collider>()) {
            Bounds bb = col->worldBounds();
            if (bb.max.x >= bb.min.x) {
              Vec3 e = (bb.max - bb.min) * 0.5f;
              deckHalf = std::abs(e.x * side.x) + std::abs(e.z * side.z);
            }
          }
        float lane = std::min(halfWidth + kBallRadius + kClear, deckHalf - 0.4f);
        if (glm::dot(flat(from - c), side) < 0) side = -side;
        float a0 = glm::dot(flat(from - c), axis), a1 = glm::dot(flat(wp.p - c), axis);
        float lo = std::max(a0, -(halfLen + kBallRadius + 0.2f)), hi = std::min(a1, halfLen + kBallRadius + 0.1f);
        if (lo < hi) {
          Vec3 base = flat(c) + Vec3(0, wp.p.y, 0) + side * lane;
          out.push_back({base + axis * lo, n, CourseGraph::Waypoint::kEntry, axis});
          out.push_back({base + axis * hi, n, CourseGraph::Waypoint::kExit, axis});
        }
      }
      out.push_back(wp);
      from = wp.p;
    }
    path_ = std::move(out);
#else
    (void)ball;
#endif
  }

  bool reached(const CourseGraph::Waypoint& wp, const Vec3& b) const {
    Vec3 d = flat(b - wp.p);
    if (wp.lane == CourseGraph::Waypoint::kNone) return flatLength(d) < 0.8f;
    float along = glm::dot(d, wp.axis);
    float across = std::abs(glm::dot(d, Vec3(wp.axis.z, 0, -wp.axis.x)));
    if (wp.lane == CourseGraph::Waypoint::kEntry) return across < 0.3f && along > -0.6f;
    return along > -0.05f;
  }

  // Where the ball should head for now instead of the path point, when a hazard on the
  // next stretch asks it to wait or to keep pace; nullopt to follow the path.
  std::optional<Vec3> hazardGate(const Round& r, const Vec3& b) {
#ifdef KV_HAS_HAZARDS
    for (size_t k = pathIndex_; k < std::min(path_.size(), pathIndex_ + 2); ++k) {
      int n = path_[k].node;
      if (n < 0) continue;
      const auto& node = graph_.nodes[n];
      // The way out of this piece: the last path point still on it.
      size_t last = k;
      while (last + 1 < path_.size() && path_[last + 1].node == n) ++last;
      if (node.electric) {
        auto* e = node.electric->getComponent<Electric>();
        Vec3 c = node.electric->transform().position();
        Vec3 axis = flat(path_[last].p - c);
        if (!e || flatLength(axis) < 0.5f) continue;
        axis /= flatLength(axis);
        float along = glm::dot(flat(b - c), axis);
        auto seen = [&](std::map<GameObject*, long>& m) {
          auto it = m.find(node.electric);
          return it == m.end() ? -1.0 : (frames_ - it->second) * kFrameSeconds;
        };
        constexpr float kEdge = 1.5f, kPast = 1.7f, kCross = 5.5f;
        // Seconds until the ball is past the band, crossing briskly from here.
        float need = std::max(0.f, kPast - along) / 4.f + 0.3f;
        bool shielded = r.ball->isShield() && r.ball->getShieldCounter() > need;
        if (along > kPast) continue;  // past the band
        if (along > -kEdge - 0.2f) {   // on it (or about to be): never stop there
          if (e->on && !shielded) tapBooster(r, "ButtonShield");
          crossing_ = true;
          crossSpeed_ = kCross;
          return std::nullopt;
        }
        if (along < -4.5f) continue;
        Vec3 wait = c - axis * 2.8f;
        if (shielded) return std::nullopt;
        if (shieldReady(r) && r.ball->shieldTime > need && (e->on || seen(offSince_) > e->timeOff * 0.4)) {
          tapBooster(r, "ButtonShield");
          return wait;  // go once it is up
        }
        float reach = (-kEdge - along) / 3.5f + 0.15f;  // until the ball touches the band
        if (e->on) {
          // Set off so as to arrive a little after it switches off (once its phase is
          // known; until then wait).
          double on = seen(onSince_);
          if (on < 0 || e->timeOn - on > reach - 0.3f) return wait;
        } else {
          double off = seen(offSince_);
          if (off < 0 || e->timeOff - off < need + 0.2f) return wait;
        }
        crossing_ = true;
        crossSpeed_ = kCross;
        return std::nullopt;
      }
      if (node.walkways && !node.walkways->pasarelas.empty()) {
        const auto& ways = node.walkways->pasarelas;
        Vec3 c0 = ways.front()->transform().position();
        Vec3 axis = flat(path_[last].p - c0);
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
            walkWaitFrom_ = frames_;
            continue;
          }
          // Wait on the deck for the boards to come level, but not for ever.
          if (!allLevel && frames_ - walkWaitFrom_ < 60L * 12) return c0 - axis * 3.f;
        } else {
          walkWaitFrom_ = frames_;
        }
        crossing_ = true;
        return std::nullopt;
      }
      if (node.lift) {
        // The lift rests flush with the deck for a while, then rises and comes back: cross
        // only early in a rest (a risen slab leaves a hole and throws a rider off).
        Vec3 c = node.lift->transform().position();
        Vec3 axis = flat(path_[last].p - c);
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
        if (atRest && it->second == 0) it->second = frames_;  // came to rest now
        if (!atRest) it->second = 0;
        if (along < -half - 0.6f) {
          double rest = it->second > 0 ? (frames_ - it->second) * kFrameSeconds : -1;
          float need = (half + 0.6f - along) / 6.f + 0.3f;
          if (rest < 0 || rest > 2.0f - need) return c - axis * (half + 2.f);
        }
        crossing_ = true;
        crossSpeed_ = 7.f;
        return std::nullopt;
      }
      if (node.drop) {
        Vec3 c = node.drop->transform().position();
        Vec3 axis = flat(path_[last].p - c);
        if (flatLength(axis) < 0.5f) continue;
        axis /= flatLength(axis);
        float along = glm::dot(flat(b - c), axis);
        if (along > 2.3f || along < -7.f) continue;
        bool atRest = std::abs(c.y - node.dropRest) < 0.02f;
        if (along < -2.4f) {
          // Before the slab: wait while it is down or coming back, then run over it flat out.
          if (!atRest) return c - axis * 3.6f;
          if (along > -4.2f && !r.ball->isSpeedOn()) tapBooster(r, "ButtonSpeed");
        }
        crossing_ = true;
        crossSpeed_ = 7.5f;
        return std::nullopt;
      }
      if (node.tiles) {
        auto* d = node.tiles->getComponent<Dissapear>();
        if (!d || d->triangles.size() < 2) continue;
        const auto& tiles = d->triangles;
        int count = int(tiles.size());
        Vec3 t0 = tiles.front()->transform().position();
        Vec3 step = flat(tiles[1]->transform().position() - t0);
        Vec3 axis = flat(path_[last].p - t0);
        if (flatLength(step) < 1e-3f) continue;
        float pitch = flatLength(step);
        Vec3 dir = step / pitch;
        float along = glm::dot(flat(b - t0), dir) / pitch;  // in tiles, 0 = the first tile
        if (glm::dot(axis, step) <= 0) {
          std::optional<Vec3> aim;
          if (againstTheBand(r, *d, t0, dir, pitch, along, aim)) return aim;
          continue;
        }
        if (along > count - 0.5f) continue;                  // past the tiles
        int newest = (d->contador - 1 + count) % count;
        if (along < -0.6f) {                                 // on the ground before them
          if (along < -3.f) continue;
          if (newest > 2 || !tiles.front()->activeSelf()) return t0 - dir * (pitch * 1.1f);
        }
        crossing_ = true;
        // Ride the head of the band: the newest tile lives longest.
        if (newest + 0.3f > along) return tiles[size_t(newest)]->transform().position();
        return path_[last].p;
      }
    }
#endif
    (void)r;
    (void)b;
    return std::nullopt;
  }

#ifdef KV_HAS_HAZARDS
  // Against the band no ball gets through on foot: the tile ahead of the band's tail comes
  // back only after the tail has gone. So enter as the far tile appears, cross the band flat
  // out and jump the gap beyond its tail (with a jump booster; without one, still go).
  // True when the tiles decide where to head: `aim` is where to wait, or empty to follow
  // the route at full speed.
  bool againstTheBand(const Round& r, Dissapear& d, const Vec3& t0, const Vec3& dir, float pitch, float along,
                      std::optional<Vec3>& aim) {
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
      double since = seen->second.second < 0 ? -1 : (frames_ - seen->second.second) * kFrameSeconds;
      // From 1.5 tiles out the ball needs about half a second to reach the far tile.
      if (newest != count - 2 || since < 0 || since < d.hideSpeed - 0.55f) {
        aim = t0 + dir * (pitch * (count - 0.5f + 1.5f));
        return true;
      }
      againstRun_ = &d;
    }
    againstRun_ = &d;
    crossing_ = true;
    crossSpeed_ = 8.f;
    if (along > count - 1.5f && !r.ball->isSpeedOn()) tapBooster(r, "ButtonSpeed");
    // The present run of tiles from under the ball down toward the exit.
    int under = std::clamp(int(std::lround(along)), 0, count - 1), tail = under;
    while (tail > 0 && tiles[size_t(tail - 1)]->activeSelf()) --tail;
    if (tail > 0 && along < tail + 0.25f && frames_ >= jumpedAt_ + 60 && frames_ >= nextHazardTap_) {
      tapBooster(r, "ButtonJump");
      jumpedAt_ = frames_;
    }
    aim.reset();
    return true;
  }
#endif

  bool shieldReady(const Round& r) {
    GameObject* boosters = r.menu->ControlBoosters;
    GameObject* button = childNamed(boosters, "ButtonShield");
    auto* bt = button ? button->getComponent<Button>() : nullptr;
    return bt && bt->isInteractable() && !r.ball->isShieldWaiting() && !r.ball->isShield() && !r.ball->IsDying();
  }

  void tapBooster(const Round& r, const char* name) {
    if (std::string(name) == "ButtonShield" && !shieldReady(r)) return;
    if (frames_ < nextHazardTap_) return;
    tap(childNamed(r.menu->ControlBoosters, name));
    nextHazardTap_ = frames_ + 20;
  }

  void drive(const Round& r) {
    Vec3 b = r.ball->transform().position();
    // The body's own velocity: frame-to-frame movement reads zero on frames without a
    // physics step (a window running faster than the fixed step).
    Vec3 vel = round::velocity(r.ball->gameObject());
    target_ = liveTarget();
    trackBands();
    traceDeaths(r, b);
    if (r.ball->isPaused() || r.ball->isLoadingCheckPoint() || r.ball->IsDying()) {
      releaseStick();
      replanAt_ = 0;
      stuckFrom_ = frames_;
      stuckPos_ = b;
      bailUntil_ = 0;
#ifdef KV_HAS_HAZARDS
      againstRun_ = nullptr;
#endif
      return;
    }
    // A gem whose pickup stays on show after it counted is still taken.
    if (r.ball->getGottenItems() > gotten_) {
      gotten_ = r.ball->getGottenItems();
      GameObject* nearest = nearestGem(b);
      if (nearest && glm::length(nearest->transform().position() - b) < 2.5f) taken_.insert(nearest->id());
      replanAt_ = 0;
      retarget_ = true;
    }
    if (frames_ >= replanAt_ || !target_ || !target_->activeInHierarchy() || taken_.count(target_->id())) {
      plan(r);
      replanAt_ = frames_ + 45;
    }
    if (path_.empty()) {
      releaseStick();
      return;
    }
    while (pathIndex_ + 1 < path_.size() && reached(path_[pathIndex_], b)) ++pathIndex_;
    crossing_ = false;
    crossSpeed_ = 0;
    std::optional<Vec3> gate = hazardGate(r, b);
    Vec3 aim = gate ? *gate : path_[pathIndex_].p;
    Vec3 to = flat(aim - b);
    float dist = flatLength(to);
    Vec3 want = dist > 1e-4f ? to / dist : Vec3(0);
    // Aim for a speed that lets the ball take the next corner, and brake against drift;
    // a waiting point is approached gently, a hazard crossed briskly.
    float cruise = gate ? 3.0f : pathIndex_ + 1 < path_.size() ? 4.5f : 3.0f;
    float speed = std::min(cruise, 0.6f + 1.4f * dist);
    if (crossing_ && !gate) speed = crossSpeed_ > 0 ? crossSpeed_ : cruise;
    if (waiting_ = gate && !crossing_; waiting_) lastProgressFrame_ = frames_;
    Vec3 control = (want * speed - flat(vel)) * 0.6f;
    if (glm::length(control) > 1) control = glm::normalize(control);
    // Wedged where pieces of the course run into each other (a one-way passage): after a
    // long while without headway, roll off the course to respawn at the checkpoint.
    if (waiting_ || glm::length(b - stuckPos_) > 1.0f) {
      stuckPos_ = b;
      stuckFrom_ = frames_;
    }
    if (bailUntil_ <= frames_ && frames_ - stuckFrom_ > 60L * 8) {
      bailDir_ = wayOff(r, b, want);
      bailUntil_ = frames_ + 60L * 4;
      stuckFrom_ = frames_;
      if (trace_) std::fprintf(stderr, "autopilot: wedged, rolling off the course to respawn\n");
    }
    if (bailUntil_ > frames_) control = bailDir_;

    // Camera frame: the ball measures its input from the camera's point level with it.
    Vec3 camPos = r.cam ? r.cam->getDesiredPosition() : b - Vec3(0, 0, 5);
    Vec3 f = flat(b - camPos);
    if (flatLength(f) < 1e-3f) f = {0, 0, 1};
    f /= flatLength(f);
    Vec3 right{f.z, 0, -f.x};
    steer(r.ball->leftPad, {glm::dot(control, right), glm::dot(control, f)});
    if (traceRoute_ && frames_ % 30 == 0) {
      int under = pieceUnder(r, b), via = path_[pathIndex_].node;
      std::fprintf(stderr,
                   "autopilot: f=%ld ball=(%.2f,%.2f,%.2f) v=(%.2f,%.2f,%.2f) on=%s aim=(%.2f,%.2f,%.2f) via=%s "
                   "point=%zu/%zu gate=%d crossing=%d gem=%llu\n",
                   frames_, b.x, b.y, b.z, vel.x, vel.y, vel.z,
                   under >= 0 ? graph_.nodes[under].piece->name.c_str() : "-", aim.x, aim.y, aim.z,
                   via >= 0 ? graph_.nodes[via].piece->name.c_str() : "-", pathIndex_, path_.size(), int(bool(gate)),
                   int(crossing_), static_cast<unsigned long long>(targetId_));
    }

    // Turn the camera toward where the ball must go when that lies well behind the view.
    float ahead = glm::dot(want, f), side = glm::dot(want, right);
    if (ahead < -0.3f) turnCamera(side >= 0 ? r.camRight : r.camLeft);
    else if (ahead > 0.3f) releaseCam();

    // Boosters: jump out when stuck, speed on a long clear run, shield near live hazards.
    if (glm::length(b - lastProgressPos_) > 1.0f) {
      lastProgressPos_ = b;
      lastProgressFrame_ = frames_;
    }
    if (frames_ >= nextBoostCheck_ && r.menu->ControlBoosters) {
      GameObject* boosters = r.menu->ControlBoosters;
      if (frames_ - lastProgressFrame_ > 150) {
        tap(childNamed(boosters, "ButtonJump"));
        nextBoostCheck_ = frames_ + 90;
        lastProgressFrame_ = frames_;
      } else if (path_.size() - pathIndex_ >= 6 && ahead > 0.8f && !r.ball->isSpeedOn() && !waiting_ &&
                 !crossing_) {
        tap(childNamed(boosters, "ButtonSpeed"));
        nextBoostCheck_ = frames_ + 60 * 12;
      } else {
        nextBoostCheck_ = frames_ + 30;
      }
    }
  }

  // Every live band's phase, watched all round long: a switch seen while the band was out
  // of sight would otherwise be taken for one happening now.
  void trackBands() {
#ifdef KV_HAS_HAZARDS
    for (const auto& n : graph_.nodes) {
      auto* e = n.electric ? n.electric->getComponent<Electric>() : nullptr;
      if (!e) continue;
      auto [it, first] = bandOn_.try_emplace(n.electric, e->on);
      if (!first && it->second != e->on) {
        (e->on ? onSince_ : offSince_)[n.electric] = frames_;
        it->second = e->on;
      }
    }
    for (const auto& n : graph_.nodes) {
      auto* d = n.tiles ? n.tiles->getComponent<Dissapear>() : nullptr;
      if (!d) continue;
      auto [it, first] = bandStep_.try_emplace(d, std::make_pair(d->contador, -1L));
      if (!first && it->second.first != d->contador) it->second = {d->contador, frames_};
    }
#endif
  }

  // The flat direction from b with no ground below within reach: to the sides of the way
  // it must go first, then back; the side whose ground lies lowest if all have ground.
  Vec3 wayOff(const Round& r, const Vec3& b, Vec3 want) {
    if (flatLength(want) < 1e-3f) want = {0, 0, 1};
    Vec3 side{want.z, 0, -want.x};
    Vec3 best = side;
    float lowest = 1e30f;
    for (Vec3 d : {side, -side, -want}) {
      Vec3 probe = b + d * 2.5f + Vec3(0, 0.5f, 0);
      auto hit = round::raycast(w_, probe, {0, -1, 0}, 8.f, false, &r.ball->gameObject());
      if (!hit.hit) return d;
      if (hit.point.y < lowest) lowest = hit.point.y, best = d;
    }
    return best;
  }

  // Why rounds are lost: with KV_AUTOPLAY_TRACE set, each respawn and its cause.
  void traceDeaths(const Round& r, const Vec3& b) {
    if (r.ball->IsDying()) sawDying_ = true;
    if (!r.ball->isLoadingCheckPoint() && !r.ball->IsDying()) {
      if (auto hit = round::raycast(w_, b, {0, -1, 0}, 3.f, false, &r.ball->gameObject()); hit.hit && hit.object) {
        int n = graph_.nodeOf(hit.object);
        lastPiece_ = n >= 0 ? graph_.nodes[n].piece->name : hit.object->name;
        lastSurface_ = hit.object->name;
      }
    }
    if (r.ball->getDeads() > deadsSeen_) {
      deadsSeen_ = r.ball->getDeads();
      retarget_ = true;
      if (trace_)
        std::fprintf(stderr, "autopilot: respawn %d cause=%s piece=%s surface=%s shield=%d t=%.1f\n", deadsSeen_,
                     sawDying_ ? "electric" : "fall", lastPiece_.c_str(), lastSurface_.c_str(),
                     int(r.ball->isShield()), r.ball->getTimeLeft());
      sawDying_ = false;
    }
  }

  // KV_AUTOPLAY_TRACE=1: each respawn and time-out; =2 also the course graph and the
  // route being followed, twice a second.
  bool trace_ = std::getenv("KV_AUTOPLAY_TRACE") != nullptr;
  bool traceRoute_ = trace_ && std::string(std::getenv("KV_AUTOPLAY_TRACE")) == "2";
  bool sawDying_ = false;
  int deadsSeen_ = 0;
  std::string lastPiece_, lastSurface_;
  World& w_;
  const Options& opt_;
  bool headless_;
  long frames_ = 0;
  double last_ = 0;
  bool tapHeld_ = false, stickHeld_ = false, camHeld_ = false;
  GameObject* camButton_ = nullptr;
  CourseGraph graph_;
  std::vector<CourseGraph::Waypoint> path_;
  std::map<GameObject*, bool> bandOn_;
  std::map<GameObject*, long> offSince_, onSince_;
  std::map<GameObject*, float> tilt_;
  std::map<GameObject*, long> liftRest_;  // since when each lift rests (0 moving, -1 unknown)
  long walkWaitFrom_ = 0;
#ifdef KV_HAS_HAZARDS
  Dissapear* againstRun_ = nullptr;                         // the tiles being crossed against
  std::map<Dissapear*, std::pair<int, long>> bandStep_;     // each band's last step and when
#endif
  long jumpedAt_ = -1000;
  bool crossing_ = false, waiting_ = false;
  float crossSpeed_ = 0;  // the speed to cross a hazard at, when crossing
  long nextHazardTap_ = 0;
  size_t pathIndex_ = 0;
  GameObject* target_ = nullptr;  // valid within the frame only; see liveTarget()
  uint64_t targetId_ = 0;
  bool retarget_ = true;
  std::set<uint64_t> taken_;
  int gotten_ = 0;
  long replanAt_ = 0, nextBoostCheck_ = 0, lastProgressFrame_ = 0;
  long stuckFrom_ = 0, bailUntil_ = 0;
  Vec3 stuckPos_{0, 0, 0}, bailDir_{0, 0, 0};
  Vec3 lastProgressPos_{0, 0, 0};
  Tally tally_;
  FrameStatsLog stats_;
};

}  // namespace

int runAutoplay(World& world, Content& content, const Options& options, bool headless) {
  (void)content;
  Autopilot bot(world, options, headless);
  return bot.run();
}

}  // namespace kv::app
