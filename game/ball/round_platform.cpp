#include "game/ball/round_platform.h"

#include <algorithm>
#include <map>

// Engine parts are used once they are part of the build.
#if __has_include("engine/physics/physics.h")
#include "engine/physics/physics.h"
#define KV_ROUND_HAS_PHYSICS 1
#endif

namespace kv::round {
namespace {

// What was last set on an object that carries no widget or animator of its own, so the
// round's logic can read back its own state (the shield flag lives in an animator).
struct Mirror {
  std::string text;
  float fill = 0;
  Color color{1, 1, 1, 1};
  bool interactable = true;
  std::map<std::string, bool> bools;
  float animSpeed = 1;
  bool fxPlaying = false;
};
std::map<uint64_t, Mirror>& mirrors() {
  static std::map<uint64_t, Mirror> m;
  return m;
}
Mirror* mirror(GameObject* o) { return o ? &mirrors()[o->id()] : nullptr; }

void recordSound(GameObject* bank, const std::string& what) {
  auto& s = scripted().sounds;
  if (s.size() > 4096) s.erase(s.begin(), s.begin() + 2048);
  s.push_back((bank ? bank->name : std::string("?")) + ":" + what);
}

}  // namespace

Scripted& scripted() {
  static Scripted s;
  return s;
}

// ---- physics ----
#if KV_ROUND_HAS_PHYSICS
namespace {
Rigidbody* body(GameObject& o) { return o.getComponent<Rigidbody>(); }
bool within(GameObject* hit, GameObject* root) {
  if (!hit || !root) return false;
  for (Transform* t = &hit->transform(); t; t = t->parent())
    if (&t->gameObject() == root) return true;
  return false;
}
RayHit closest(World& w, const Vec3& origin, const Vec3& dir, float maxDistance, bool triggers, GameObject* ignore) {
  RayHit out;
  Physics* ph = physics(w);
  if (!ph || maxDistance <= 0) return out;
  for (const RaycastHit& h : ph->raycastAll(origin, dir, maxDistance, triggers)) {
    if (within(h.gameObject, ignore)) continue;
    out.hit = true;
    out.distance = h.distance;
    out.point = h.point;
    out.object = h.gameObject;
    out.trigger = h.collider && h.collider->isTrigger;
    break;
  }
  return out;
}
}  // namespace
bool hasBody(GameObject& o) { return body(o) != nullptr; }
Vec3 velocity(GameObject& o) {
  auto* b = body(o);
  return b ? b->getVelocity() : Vec3(0);
}
void setVelocity(GameObject& o, const Vec3& v) {
  if (auto* b = body(o)) b->setVelocity(v);
}
void setAngularVelocity(GameObject& o, const Vec3& w) {
  if (auto* b = body(o)) b->setAngularVelocity(w);
}
void addForce(GameObject& o, const Vec3& f) {
  if (auto* b = body(o)) b->addForce(f, ForceMode::Force);
}
void setUseGravity(GameObject& o, bool on) {
  if (auto* b = body(o)) b->setUseGravity(on);
}
bool usesGravity(GameObject& o) {
  auto* b = body(o);
  return b ? b->useGravity : true;
}
float colliderHalfHeight(GameObject& o) {
  if (auto* c = o.getComponent<Collider>()) {
    Bounds b = c->worldBounds();
    if (b.max.y >= b.min.y) return 0.5f * (b.max.y - b.min.y);
    if (auto* s = dynamic_cast<SphereCollider*>(c)) return s->radius * o.transform().lossyScale().y;
  }
  return 0.5f * o.transform().lossyScale().y;
}
RayHit raycast(World& w, const Vec3& origin, const Vec3& direction, float maxDistance, bool triggers,
               GameObject* ignore) {
  float len = glm::length(direction);
  if (len < 1e-9f) return {};
  return closest(w, origin, direction / len, maxDistance, triggers, ignore);
}
RayHit linecast(World& w, const Vec3& from, const Vec3& to, bool triggers, GameObject* ignore) {
  Vec3 d = to - from;
  float len = glm::length(d);
  if (len < 1e-6f) return {};
  return closest(w, from, d / len, len, triggers, ignore);
}
void teleport(GameObject& o, const Vec3& p) {
  if (auto* b = body(o))
    b->movePosition(p);
  else
    o.transform().setPosition(p);
}
#else
bool hasBody(GameObject&) { return false; }
Vec3 velocity(GameObject&) { return Vec3(0); }
void setVelocity(GameObject&, const Vec3&) {}
void setAngularVelocity(GameObject&, const Vec3&) {}
void addForce(GameObject&, const Vec3&) {}
void setUseGravity(GameObject&, bool) {}
bool usesGravity(GameObject&) { return true; }
float colliderHalfHeight(GameObject& o) { return 0.5f * o.transform().lossyScale().y; }
RayHit raycast(World&, const Vec3&, const Vec3&, float, bool, GameObject*) { return {}; }
RayHit linecast(World&, const Vec3&, const Vec3&, bool, GameObject*) { return {}; }
void teleport(GameObject& o, const Vec3& p) { o.transform().setPosition(p); }
#endif

// ---- effects and animation ----
void playFx(GameObject* fx) {
  if (auto* m = mirror(fx)) m->fxPlaying = true;
}
void stopFx(GameObject* fx) {
  if (auto* m = mirror(fx)) m->fxPlaying = false;
}
bool fxPlaying(GameObject* fx) { return fx && mirror(fx)->fxPlaying; }
bool hasAnimator(GameObject* o) { return o != nullptr; }
void setBool(GameObject* o, const std::string& p, bool v) {
  if (auto* m = mirror(o)) m->bools[p] = v;
}
bool getBool(GameObject* o, const std::string& p) {
  if (!o) return false;
  auto& b = mirror(o)->bools;
  auto it = b.find(p);
  return it != b.end() && it->second;
}
void setAnimatorSpeed(GameObject* o, float s) {
  if (auto* m = mirror(o)) m->animSpeed = s;
}
void shakeCamera(World&, float, float, float, float) { ++scripted().shakes; }

// ---- sound ----
void play(GameObject* b, const std::string& s) { recordSound(b, s); }
void stop(GameObject* b, const std::string& s) { recordSound(b, "stop " + s); }
void playRandom(GameObject* b, const std::string& s) { recordSound(b, "random " + s); }
void playComplex(GameObject* b, const std::string& s) { recordSound(b, "complex " + s); }
void stopComplex(GameObject* b, const std::string& s) { recordSound(b, "stopComplex " + s); }
void playPauseDelayed(GameObject* b, const std::string& s) { recordSound(b, "delayed " + s); }
void changeExposedVolume(GameObject*, const std::string&, float, float) {}
void setX(GameObject*, float) {}
void transitionTo(GameObject* b, const std::string& s) { recordSound(b, "snapshot " + s); }
void audioPaused(World& w, bool paused) { recordSound(w.findWithTag("Audio"), paused ? "paused" : "unpaused"); }

// ---- UI ----
void setText(GameObject* o, const std::string& t) {
  if (auto* m = mirror(o)) m->text = t;
}
std::string text(GameObject* o) { return o ? mirror(o)->text : std::string(); }
void setFill(GameObject* o, float f) {
  if (auto* m = mirror(o)) m->fill = f;
}
float fill(GameObject* o) { return o ? mirror(o)->fill : 0.f; }
void setColor(GameObject* o, const Color& c) {
  if (auto* m = mirror(o)) m->color = c;
}
void setMaterialColor(GameObject* o, const Color& c, bool) { setColor(o, c); }
Color color(GameObject* o) { return o ? mirror(o)->color : Color{}; }
void setInteractable(GameObject* o, bool on) {
  if (auto* m = mirror(o)) m->interactable = on;
}
bool interactable(GameObject* o) { return o ? mirror(o)->interactable : false; }
std::string localized(World&, const std::string& key) { return key; }

// ---- input ----
Vec2 stick(GameObject*) { return scripted().stick; }
Vec2 accelerometer(World&) { return scripted().accelerometer; }
bool keyHeld(World&, const std::string& k) {
  auto& v = scripted().keysHeld;
  return std::find(v.begin(), v.end(), k) != v.end();
}
bool keyDown(World&, const std::string& k) {
  auto& v = scripted().keysDown;
  return std::find(v.begin(), v.end(), k) != v.end();
}
float axis(World&, const std::string& name) {
  return name == "Horizontal" ? scripted().horizontal : name == "Vertical" ? scripted().vertical : 0.f;
}
float swipe(GameObject*) { return scripted().swipe; }

// ---- device ----
void vibrate(World&) { ++scripted().vibrations; }
void keepScreenOn(World&, bool) {}

}  // namespace kv::round
