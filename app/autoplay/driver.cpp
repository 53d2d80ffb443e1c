#include "app/autoplay/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/input/key_bindings.h"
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
#include "game/results/result_panel.h"
#include "game/shell/control_pad.h"

namespace kv::app::autoplay {

namespace {
constexpr int kStickFinger = 0;
constexpr int kCamFinger = 2;
}  // namespace

bool RoundView::find(World& w) {
  GameObject* p = w.findWithTag("Player");
  ball = p ? p->getComponent<PlayerController>() : nullptr;
  result = w.findObjectOfType<ResultPanel>(true);
  menu = w.findObjectOfType<PauseMenu>(true);
  cam = w.findObjectOfType<CameraController>(true);
  camLeft = w.find("CamLeftButton", true);
  camRight = w.find("CamRightButton", true);
  return ball && result && menu;
}

std::vector<std::string> arrowKeys(int direction) {
  if (direction < 0) return {};
  int d = direction % 8;
  std::vector<std::string> keys;
  if (d == 7 || d == 0 || d == 1) keys.push_back("up");
  if (d >= 3 && d <= 5) keys.push_back("down");
  if (d >= 1 && d <= 3) keys.push_back("right");
  if (d >= 5 && d <= 7) keys.push_back("left");
  return keys;
}

int digitalDirection(Vec2 stick, int held, float press, float hold) {
  float m = glm::length(stick);
  if (m < (held >= 0 ? hold : press)) return -1;
  float eighths = std::atan2(stick.x, stick.y) / (3.14159265f / 4);
  return (int(std::lround(eighths)) + 8) % 8;
}

Driver::Driver(World& w, ScreenNavigator& nav, bool human) : w_(w), nav_(nav), planner_(w), human_(human) {
  const char* t = std::getenv("KV_AUTOPLAY_TRACE");
  trace_ = t != nullptr;
  traceRoute_ = trace_ && std::string(t) == "2";
}

ScriptedInput& Driver::in() { return input(w_).scripted(); }

void Driver::learnCourse() {
  graph_.build(w_);
  if (traceRoute_) graph_.dump(stderr);
}

void Driver::startRound(const RoundView& r, long frame) {
  frame_ = frame;
  planner_.reset();
  gotten_ = 0;
  deadsSeen_ = 0;
  sawDying_ = false;
  // Hazards are keyed by their objects, whose addresses a new course may reuse.
  hazards_.reset();
  nextBoostCheck_ = frame + 120;
  lastProgressPos_ = r.ball->transform().position();
  lastProgressFrame_ = frame;
  stuckPos_ = lastProgressPos_;
  stuckFrom_ = frame;
  bailUntil_ = 0;
}

void Driver::releaseStick() {
  if (stickHeld_) in().touchUp(kStickFinger);
  stickHeld_ = false;
  stickUnfelt_ = 0;
}

void Driver::releaseCam() {
  if (camHeld_) in().touchUp(kCamFinger);
  camHeld_ = false;
}

void Driver::releaseAll() {
  releaseStick();
  releaseCam();
  pressKeys({});
  seen_.clear();
  decided_ = -1;
}

void Driver::pressKeys(const KeyChord& k) {
  if (k == keys_) return;
  ScriptedInput& in = this->in();
  for (const std::string& key : arrowKeys(keys_.direction)) in.setKey(key, false);
  // The camera keys the player bound (Q and E unless changed).
  const std::string camLeft = kv::keys::bound("cameraLeft"), camRight = kv::keys::bound("cameraRight");
  if (keys_.camera) in.setKey(keys_.camera < 0 ? camLeft : camRight, false);
  for (const std::string& key : arrowKeys(k.direction)) in.setKey(key, true);
  if (k.camera) in.setKey(k.camera < 0 ? camLeft : camRight, true);
  keys_ = k;
}

// camera: -1 or +1 turn left or right, 0 stop turning, 2 leave it as it is.
void Driver::hands(const RoundView& r, Vec2 stick, int camera) {
  if (!human_) {
    steer(r.ball->leftPad, stick);
    if (camera == 1 || camera == -1)
      turnCamera(camera > 0 ? r.camRight : r.camLeft);
    else if (camera == 0)
      releaseCam();
    return;
  }
  decided_ = digitalDirection(stick, decided_);
  int cam = camera;
  if (camera == 2) cam = seen_.empty() ? keys_.camera : seen_.back().camera;
  seen_.push_back({decided_, cam});
  if (seen_.size() > size_t(kReactionFrames)) {
    pressKeys(seen_.front());
    seen_.pop_front();
  }
}

// Puts the finger on the stick where it reads `dir` (x right, y forward, length <= 1).
void Driver::steer(GameObject* pad, Vec2 dir) {
  auto* rt = pad ? pad->getComponent<RectTransform>() : nullptr;
  if (!rt || !pad->activeInHierarchy() || glm::length(dir) < 0.05f) {
    releaseStick();
    return;
  }
  Vec2 s = rt->size();
  float ox = rt->pivot.x == 1.f ? 1.f : -1.f, oy = rt->pivot.y == 1.f ? 1.f : -1.f;
  Vec2 local{(dir.x - ox) * s.x * 0.5f, (dir.y - oy) * s.y * 0.5f};
  // The round reads fingers on whole pixels (as its recording keeps them): a full tilt
  // lies on the stick's very edge, which rounding may move off it, so the finger goes on
  // the nearest whole pixel inside.
  const Rect box = rt->screenRect();
  Vec2 screen = glm::clamp(glm::round(rt->localToScreen(local)), glm::ceil(box.min()), glm::floor(box.max()));
  // A press the stick never felt (it landed on something else) is made again.
  auto* stick = pad->getComponent<ControlPad>();
  if (stickHeld_ && stick && stick->InputDirection() == Vec2(0)) {
    if (++stickUnfelt_ > 3) releaseStick();
  } else {
    stickUnfelt_ = 0;
  }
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
void Driver::turnCamera(GameObject* button) {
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

bool Driver::shieldReady() {
  const RoundView& r = *round_;
  GameObject* button = childNamed(r.menu->ControlBoosters, "ButtonShield");
  auto* bt = button ? button->getComponent<Button>() : nullptr;
  return bt && bt->isInteractable() && !r.ball->isShieldWaiting() && !r.ball->isShield() && !r.ball->IsDying();
}

void Driver::tapBooster(const char* name) {
  if (std::string(name) == "ButtonShield" && !shieldReady()) return;
  if (frame_ < nextHazardTap_) return;
  nav_.tap(childNamed(round_->menu->ControlBoosters, name));
  nextHazardTap_ = frame_ + 20;
}

void Driver::drive(const RoundView& r, long frame) {
  frame_ = frame;
  round_ = &r;
  Vec3 b = r.ball->transform().position();
  // The exact player reads the body's own velocity. A person sees only where the ball
  // is drawn: its motion over the last tenth of a second on screen (frame-to-frame
  // movement alone reads zero on frames without a physics step).
  Vec3 vel = human_ ? seenVelocity(b) : round::velocity(r.ball->gameObject());
  GameObject* target = planner_.liveTarget();
  hazards_.track(graph_, frame);
  traceDeaths(r, b);
  if (r.ball->isPaused() || r.ball->isLoadingCheckPoint() || r.ball->IsDying()) {
    releaseStick();
    if (human_) {
      pressKeys({});
      seen_.clear();
      sightings_.clear();
      decided_ = -1;
    }
    replanAt_ = 0;
    stuckFrom_ = frame;
    stuckPos_ = b;
    bailUntil_ = 0;
    hazards_.respawned();
    return;
  }
  // A gem whose pickup stays on show after it counted is still taken.
  if (r.ball->getGottenItems() > gotten_) {
    gotten_ = r.ball->getGottenItems();
    planner_.gemTaken(b);
    replanAt_ = 0;
  }
  if (frame >= replanAt_ || !target || !planner_.hasTarget()) {
    planner_.plan(graph_, &r.ball->gameObject(), b);
    replanAt_ = frame + 45;
  }
  auto& path = planner_.path;
  size_t& index = planner_.index;
  if (path.empty()) {
    releaseStick();
    if (human_) hands(r, {0, 0}, 0);
    return;
  }
  while (index + 1 < path.size() && reached(path[index], b)) ++index;
  // What of the route the player sees: a person reads the way only as far as it shows on
  // screen (the exact player knows it all).
  const size_t seenEnd = human_ ? inSight(r, path, index, b) : path.size();
  Gate g = hazards_.gate(graph_, path, index, *r.ball, b, frame, *this);
  crossing_ = g.crossing;
  const std::optional<Vec3>& gate = g.aim;
  Vec3 aim = gate ? *gate : path[index].p;
  Vec3 to = flat(aim - b);
  float dist = flatLength(to);
  Vec3 want = dist > 1e-4f ? to / dist : Vec3(0);
  // Aim for a speed that lets the ball take the next corner, and brake against drift;
  // a waiting point is approached gently, a hazard crossed briskly.
  float cruise = gate ? 3.0f : index + 1 < seenEnd ? 4.5f : 3.0f;
  float speed = std::min(cruise, 0.6f + 1.4f * dist);
  if (crossing_ && !gate) speed = g.crossSpeed > 0 ? g.crossSpeed : cruise;
  if (waiting_ = gate && !crossing_; waiting_) lastProgressFrame_ = frame;
  Vec3 control = (want * speed - flat(vel)) * 0.6f;
  if (glm::length(control) > 1) control = glm::normalize(control);
  // Wedged where pieces of the course run into each other (a one-way passage): after a
  // long while without headway, roll off the course to respawn at the checkpoint.
  if (waiting_ || glm::length(b - stuckPos_) > 1.0f) {
    stuckPos_ = b;
    stuckFrom_ = frame;
  }
  if (bailUntil_ <= frame && frame - stuckFrom_ > 60L * 8) {
    bailDir_ = wayOff(r, b, want);
    bailUntil_ = frame + 60L * 4;
    stuckFrom_ = frame;
    if (trace_) std::fprintf(stderr, "autopilot: wedged, rolling off the course to respawn\n");
  }
  if (bailUntil_ > frame) control = bailDir_;

  // Camera frame: the ball measures its input from the camera's point level with it.
  Vec3 camPos = r.cam ? r.cam->getDesiredPosition() : b - Vec3(0, 0, 5);
  Vec3 f = flat(b - camPos);
  if (flatLength(f) < 1e-3f) f = {0, 0, 1};
  f /= flatLength(f);
  Vec3 right{f.z, 0, -f.x};
  if (traceRoute_ && frame % 30 == 0) {
    int under = planner_.pieceUnder(graph_, &r.ball->gameObject(), b), via = path[index].node;
    std::fprintf(stderr,
                 "autopilot: f=%ld ball=(%.2f,%.2f,%.2f) v=(%.2f,%.2f,%.2f) on=%s aim=(%.2f,%.2f,%.2f) via=%s "
                 "point=%zu/%zu gate=%d crossing=%d gem=%llu in=(%.2f,%.2f) keys=%d\n",
                 frame, b.x, b.y, b.z, vel.x, vel.y, vel.z, under >= 0 ? graph_.nodes[under].piece->name.c_str() : "-",
                 aim.x, aim.y, aim.z, via >= 0 ? graph_.nodes[via].piece->name.c_str() : "-", index, path.size(),
                 int(bool(gate)), int(crossing_), static_cast<unsigned long long>(planner_.targetId()), r.ball->getInput().x,
                 r.ball->getInput().y, keys_.direction);
  }

  // Turn the camera toward where the ball must go when that lies well behind the view.
  float ahead = glm::dot(want, f), side = glm::dot(want, right);
  int turn = ahead < -0.3f ? (side >= 0 ? 1 : -1) : ahead > 0.3f ? 0 : 2;
  // A turn under way goes on the same way while the target is still behind: straight
  // behind, its side flips with each step of the turn, which would swap the buttons
  // every frame.
  if ((turn == 1 || turn == -1) && camHeld_ && (camButton_ == r.camRight || camButton_ == r.camLeft))
    turn = camButton_ == r.camRight ? 1 : -1;
  hands(r, {glm::dot(control, right), glm::dot(control, f)}, turn);

  // Boosters: jump out when stuck, speed on a long clear run, shield near live hazards.
  if (glm::length(b - lastProgressPos_) > 1.0f) {
    lastProgressPos_ = b;
    lastProgressFrame_ = frame;
  }
  if (frame >= nextBoostCheck_ && r.menu->ControlBoosters) {
    GameObject* boosters = r.menu->ControlBoosters;
    if (frame - lastProgressFrame_ > 150) {
      nav_.tap(childNamed(boosters, "ButtonJump"));
      nextBoostCheck_ = frame + 90;
      lastProgressFrame_ = frame;
    } else if (seenEnd - index >= 6 && ahead > 0.8f && !r.ball->isSpeedOn() && !waiting_ && !crossing_) {
      nav_.tap(childNamed(boosters, "ButtonSpeed"));
      nextBoostCheck_ = frame + 60 * 12;
    } else {
      nextBoostCheck_ = frame + 30;
    }
  }
}

Vec3 Driver::seenVelocity(const Vec3& b) {
  const double now = w_.time().time;
  sightings_.push_back({now, b});
  while (sightings_.size() > 2 && now - sightings_[1].first >= kSightWindow) sightings_.pop_front();
  const auto& [then, was] = sightings_.front();
  return now - then > 1e-6 ? (b - was) / float(now - then) : Vec3(0);
}

// The route points from `index` on up to the first one out of sight: beyond what the
// camera shows (behind it, or farther than a person makes out a piece of the course).
size_t Driver::inSight(const RoundView& r, const std::vector<Waypoint>& path, size_t index, const Vec3& b) const {
  if (!r.cam) return path.size();
  const Transform& eye = r.cam->transform();
  const Vec3 o = eye.position(), fwd = eye.forward();
  size_t end = index;
  while (end < path.size()) {
    Vec3 d = path[end].p - o;
    if (glm::dot(d, fwd) <= 0 || glm::length(path[end].p - b) > kSightRange) break;
    ++end;
  }
  return std::max(end, index + 1);
}

// The flat direction from b with no ground below within reach: to the sides of the way
// it must go first, then back; the side whose ground lies lowest if all have ground.
Vec3 Driver::wayOff(const RoundView& r, const Vec3& b, Vec3 want) {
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
void Driver::traceDeaths(const RoundView& r, const Vec3& b) {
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
    planner_.retarget();
    if (trace_)
      std::fprintf(stderr, "autopilot: respawn %d cause=%s piece=%s surface=%s shield=%d t=%.1f\n", deadsSeen_,
                   sawDying_ ? "electric" : "fall", lastPiece_.c_str(), lastSurface_.c_str(), int(r.ball->isShield()),
                   r.ball->getTimeLeft());
    sawDying_ = false;
  }
}

void Driver::traceTimeOut(const RoundView& r) {
  GameObject* target = planner_.liveTarget();
  if (trace_ && r.ball->getWayToEnd() == "time out")
    std::fprintf(stderr, "autopilot: time out on piece=%s surface=%s target=%s path=%zu/%zu\n", lastPiece_.c_str(),
                 lastSurface_.c_str(), target ? target->name.c_str() : "-", planner_.index, planner_.path.size());
}

}  // namespace kv::app::autoplay
