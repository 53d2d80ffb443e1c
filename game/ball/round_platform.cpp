/*
 * Passes the round's calls on to engine components looked up on the scene objects at every call.
 * Setters for text, fill, colour, effects and animation first store the value in a per-world
 * mirror keyed by object id, then hand it to the component if there is one; most of the matching
 * getters read that mirror and not the component. Physics calls keep no mirror and go straight to
 * the body or collider. Sound requests are logged before the bank is looked up, and input calls
 * mix live devices with the process-wide scripted values, by rules that differ from call to call.
 */
#include "game/ball/round_platform.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/anim/animator.h"
#include "engine/anim/camera_shake.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/ball/round_platform_render.h"
#include "game/shell/audio_controller.h"
#include "game/shell/cam_control_on_screen.h"
#include "game/shell/control_pad.h"
#include "game/shell/localization_manager.h"

namespace kv::round {
namespace {

// What was last set on an object that carries no widget or animator of its own, so the
// round's logic can read back its own state (the shield flag lives in an animator).
struct Mirror {
  std::string text;
  float fill = 0;
  Color color{1, 1, 1, 1};
  // These defaults are what the getters report for an object nobody has set yet, so an untouched
  // button reads as interactable and an untouched bar as empty.
  bool interactable = true;
  std::map<std::string, bool> bools;
  float animSpeed = 1;
  bool fxPlaying = false;
};
// Per world, keyed by object id (ids are never reused within a world). Entries of
// objects that are gone are swept out once the table has grown well past the number of
// live objects, so a long run of rounds keeps it at the size of one scene.
struct Mirrors {
  std::unordered_map<uint64_t, Mirror> byId;
  std::set<std::pair<uint64_t, std::string>> told;  // missing animator parameters reported
  size_t sweepAbove = 256;

  void sweep(World& w) {
    std::unordered_set<uint64_t> live;
    live.reserve(w.objects().size());
    for (auto& o : w.objects()) live.insert(o->id());
    std::erase_if(byId, [&](auto& e) { return !live.count(e.first); });
    std::erase_if(told, [&](auto& e) { return !live.count(e.first); });
    // The limit moves with the scene: 100 live objects give 456, so the next sweep waits for an
    // insertion that brings the table to 457 entries. This keeps a full scan from running on every
    // new object.
    sweepAbove = 2 * live.size() + 256;
  }
};
// Null gives null; any other object gets an entry on first request, so even a getter can grow the
// table and set off a sweep. Use the pointer at once and don't store it, because a later sweep
// erases the entries of objects that are gone.
Mirror* mirror(GameObject* o) {
  if (!o) return nullptr;
  Mirrors& m = o->world().local<Mirrors>();
  auto [it, added] = m.byId.try_emplace(o->id());
  if (added && m.byId.size() > m.sweepAbove) {
    m.sweep(o->world());  // `o` is live, so its entry stays
    return &m.byId[o->id()];
  }
  return &it->second;
}

void recordSound(GameObject* bank, const std::string& what) {
  auto& s = scripted().sounds;
  // Trimming happens before the append: at 4097 entries the oldest 2048 go, 2049 stay and the new
  // one makes 2050. An index into the log is therefore not stable over a long run.
  if (s.size() > 4096) s.erase(s.begin(), s.begin() + 2048);
  s.push_back((bank ? bank->name : std::string("?")) + ":" + what);
}

}  // namespace

// Objects already gone still count here until the next sweep.
size_t mirroredObjects(World& w) { return w.local<Mirrors>().byId.size(); }

// One instance serves every world in the process and nothing here resets it, so values set by one
// test stay in force for the next until they are put back.
Scripted& scripted() {
  static Scripted s;
  return s;
}

// ---- physics ----
namespace {
Rigidbody* body(GameObject& o) { return o.getComponent<Rigidbody>(); }
// Climbs the parent chain from the hit object, so the root itself counts as within. A null root
// matches nothing, which is how a ray without an ignored object keeps every hit.
bool within(GameObject* hit, GameObject* root) {
  if (!hit || !root) return false;
  for (Transform* t = &hit->transform(); t; t = t->parent())
    if (&t->gameObject() == root) return true;
  return false;
}
// Needs a unit direction, so that distances come out in world units; both callers normalise first.
// The loop stops at the first hit outside the ignored tree, so it relies on raycastAll listing
// hits nearest first.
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
// Without a body the answer is true, whatever was passed to setUseGravity before.
bool usesGravity(GameObject& o) {
  auto* b = body(o);
  return b ? b->useGravity : true;
}
float colliderHalfHeight(GameObject& o) {
  if (auto* c = o.getComponent<Collider>()) {
    Bounds b = c->worldBounds();
    // Bounds whose top lies below their bottom hold no usable height. A sphere then falls back to
    // radius times vertical scale, and other shapes to half the scale: radius 0.5 at scale 2 gives
    // 1.
    if (b.max.y >= b.min.y) return 0.5f * (b.max.y - b.min.y);
    if (auto* s = dynamic_cast<SphereCollider*>(c)) return s->radius * o.transform().lossyScale().y;
  }
  return 0.5f * o.transform().lossyScale().y;
}
RayHit raycast(World& w, const Vec3& origin, const Vec3& direction, float maxDistance, bool triggers,
               GameObject* ignore) {
  float len = glm::length(direction);
  // A near-zero direction counts as a miss, since dividing by its length would give invalid
  // components.
  if (len < 1e-9f) return {};
  return closest(w, origin, direction / len, maxDistance, triggers, ignore);
}
RayHit linecast(World& w, const Vec3& from, const Vec3& to, bool triggers, GameObject* ignore) {
  Vec3 d = to - from;
  // The segment's length is also the ray's limit, so nothing beyond the end point is reported.
  // From height 5 straight down to height 2, the ray points down with a limit of 3.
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

// ---- effects and animation ----
void playFx(GameObject* fx) {
  // The flag records the request, not the particles: it stays true after a short burst has died
  // away, until stopFx is called.
  if (auto* m = mirror(fx)) m->fxPlaying = true;
  if (fx) render::playParticles(*fx, true);
}
void stopFx(GameObject* fx) {
  if (auto* m = mirror(fx)) m->fxPlaying = false;
  if (fx) render::playParticles(*fx, false);
}
bool fxPlaying(GameObject* fx) { return fx && mirror(fx)->fxPlaying; }
bool hasAnimator(GameObject* o) { return o && o->getComponent<Animator>(); }
void setBool(GameObject* o, const std::string& p, bool v) {
  Mirror* m = mirror(o);
  if (!m) return;
  // Stored before the animator is consulted, so getBool returns the value even if the animator
  // lacks the parameter or there is no animator.
  m->bools[p] = v;
  if (auto* a = o->getComponent<Animator>()) {
    if (a->hasParameter(p)) {
      a->setBool(p, v);
    } else if (a->loaded()) {
      // Some callers set it every physics step: say it once per object and parameter.
      // An animator not created yet has no graph, nothing to say about: its parameters
      // start at the graph's defaults and what was asked is kept here for getBool.
      if (o->world().local<Mirrors>().told.insert({o->id(), p}).second)
        logWarn("Animator on '" + o->name + "' has no parameter '" + p + "'");
    }
  }
}
// Reads only what setBool stored. A parameter never set through here is false, even if the
// animator's graph starts it as true.
bool getBool(GameObject* o, const std::string& p) {
  if (!o) return false;
  auto& b = mirror(o)->bools;
  auto it = b.find(p);
  return it != b.end() && it->second;
}
void setAnimatorSpeed(GameObject* o, float s) {
  if (auto* m = mirror(o)) m->animSpeed = s;
  if (o)
    if (auto* a = o->getComponent<Animator>()) a->speed = s;
}
void shakeCamera(World& w, float magnitude, float roughness, float fadeIn, float fadeOut) {
  // Counted even when the world has no camera shake to run.
  ++scripted().shakes;
  if (auto* shake = CameraShake::instance(w)) shake->shakeOnce(magnitude, roughness, fadeIn, fadeOut);
}

// ---- sound ----
namespace {
AudioController* bankOf(GameObject* b) { return b ? b->getComponent<AudioController>() : nullptr; }
}  // namespace
void play(GameObject* b, const std::string& s) {
  recordSound(b, s);
  if (auto* c = bankOf(b)) c->Play(s);
}
void stop(GameObject* b, const std::string& s) {
  recordSound(b, "stop " + s);
  if (auto* c = bankOf(b)) c->Stop(s);
}
std::string tryPlay(GameObject* b, const std::string& s) {
  recordSound(b, s);
  AudioController* c = bankOf(b);
  if (!c) return b ? "'" + b->name + "' has no sound bank" : "no object";
  // Looked up before playing so that a missing sound comes back as a reason the caller can report.
  // The request is in the log by then, so a log entry does not prove that anything was heard.
  if (!c->find(s)) return "no sound '" + s + "' in its bank";
  c->Play(s);
  return {};
}
std::string tryStop(GameObject* b, const std::string& s) {
  recordSound(b, "stop " + s);
  AudioController* c = bankOf(b);
  if (!c) return b ? "'" + b->name + "' has no sound bank" : "no object";
  if (!c->find(s)) return "no sound '" + s + "' in its bank";
  c->Stop(s);
  return {};
}
void playRandom(GameObject* b, const std::string& s) {
  recordSound(b, "random " + s);
  if (auto* c = bankOf(b)) c->PlayRandom(s);
}
void playComplex(GameObject* b, const std::string& s) {
  recordSound(b, "complex " + s);
  if (auto* c = bankOf(b)) c->PlayComplex(s);
}
void stopComplex(GameObject* b, const std::string& s) {
  recordSound(b, "stopComplex " + s);
  if (auto* c = bankOf(b)) c->StopComplex(s);
}
void playPauseDelayed(GameObject* b, const std::string& s) {
  recordSound(b, "delayed " + s);
  if (auto* c = bankOf(b)) c->PlayPauseDelayed(s);
}
void changeExposedVolume(GameObject* b, const std::string& p, float v, float rate) {
  // Volume changes, like setX below, leave no entry in the sound log.
  if (auto* c = bankOf(b)) c->ChangeExposedVolume(p, v, rate);
}
void setX(GameObject* b, float x) {
  if (auto* c = bankOf(b)) c->setX(x);
}
void transitionTo(GameObject* b, const std::string& s) {
  recordSound(b, "snapshot " + s);
  if (auto* c = bankOf(b)) c->TransitionTo(s);
}
void audioPaused(World& w, bool paused) {
  GameObject* b = w.findWithTag("Audio");
  recordSound(b, paused ? "paused" : "unpaused");
  if (auto* c = bankOf(b)) {
    const std::string& snap = paused ? c->paused : c->unpaused;
    // A bank with no snapshot named for this state keeps its current mix. Pausing and unpausing
    // each use their own transition time.
    if (!snap.empty()) c->TransitionTo(snap, paused ? c->pausedTransition : c->unPausedTransition);
  }
}

// ---- UI ----
void setText(GameObject* o, const std::string& t) {
  if (auto* m = mirror(o)) m->text = t;
  if (o)
    if (auto* u = o->getComponent<UiText>()) u->text = t;
}
// Gives the last text passed to setText, so a caption the widget got from elsewhere reads as empty
// here. Fill works the same way and reads 0 until it is set.
std::string text(GameObject* o) { return o ? mirror(o)->text : std::string(); }
void setFill(GameObject* o, float f) {
  if (auto* m = mirror(o)) m->fill = f;
  if (o)
    if (auto* u = o->getComponent<UiImage>()) u->fillAmount = f;
}
float fill(GameObject* o) { return o ? mirror(o)->fill : 0.f; }
void setColor(GameObject* o, const Color& c) {
  if (auto* m = mirror(o)) m->color = c;
  if (o)
    if (auto* u = o->getComponent<UiGraphic>()) u->color = c;
}
void setMaterialColor(GameObject* o, const Color& c, bool emission) {
  if (auto* m = mirror(o)) m->color = c;
  if (o) render::setMaterialColor(*o, c, emission);
}
Color color(GameObject* o) {
  if (!o) return Color{};
  // Unlike text and fill, colour is read live: first from the UI graphic, then from the material,
  // and from the mirror only when neither can answer. A colour changed by other code is therefore
  // seen.
  if (auto* u = o->getComponent<UiGraphic>()) return u->color;
  Color mc;
  if (render::materialColor(*o, mc)) return mc;
  return mirror(o)->color;
}
void setInteractable(GameObject* o, bool on) {
  if (auto* m = mirror(o)) m->interactable = on;
  if (o)
    if (auto* u = o->getComponent<Selectable>()) u->interactable = on;
}
bool interactable(GameObject* o) { return o ? mirror(o)->interactable : false; }
std::string localized(World&, const std::string& key) {
  if (auto* l = LocalizationManager::instance)
    if (auto v = l->GetLocalizedValue(key)) return *v;
  // With no manager or no entry for the key, the key itself is shown, so a missing translation
  // stays visible and does not leave a blank.
  return key;
}

// ---- input ----
namespace {
Input* inputOf(World& w) { return w.service<Input>(); }
}  // namespace
Vec2 stick(GameObject* pad) {
  // A real pad wins even when it rests at zero; the scripted stick counts only where there is no
  // pad.
  if (pad)
    if (auto* c = pad->getComponent<ControlPad>()) return c->InputDirection();
  return scripted().stick;
}
Vec2 accelerometer(World& w) {
  // Here the scripted value comes first, and the device is read only while that value is exactly
  // zero on both axes.
  if (scripted().accelerometer == Vec2(0))
    if (auto* in = inputOf(w)) return Vec2(in->acceleration());
  return scripted().accelerometer;
}
bool keyHeld(World& w, const std::string& k) {
  auto& v = scripted().keysHeld;
  if (std::find(v.begin(), v.end(), k) != v.end()) return true;
  if (auto* in = inputOf(w)) return in->getKey(k);
  return false;
}
bool keyDown(World& w, const std::string& k) {
  // A scripted key counts as pressed on every call for as long as it stays in the list, because
  // nothing here removes it after a frame.
  auto& v = scripted().keysDown;
  if (std::find(v.begin(), v.end(), k) != v.end()) return true;
  if (auto* in = inputOf(w)) return in->getKeyDown(k);
  return false;
}
float axis(World& w, const std::string& name) {
  // A non-zero scripted value hides the device: 0.5 on Horizontal returns 0.5 whatever the keys
  // say. Other axis names start at 0 and so go to the device.
  float v = name == "Horizontal" ? scripted().horizontal : name == "Vertical" ? scripted().vertical : 0.f;
  if (v == 0)
    if (auto* in = inputOf(w)) v = in->getAxis(name);
  return v;
}
Vec2 rightStick(World& w) {
  // An open map holds the sticks for itself.
  if (auto* in = inputOf(w)) return in->axesHeld() ? Vec2(0) : in->rightStick();
  return Vec2(0);
}
float swipe(GameObject* rig) {
  if (rig)
    if (auto* c = rig->getComponent<CamControlOnScreen>()) return c->getInputDirection() + scripted().swipe;
  return scripted().swipe;
}

// ---- device ----
void vibrate(World&) { ++scripted().vibrations; }
void keepScreenOn(World&, bool) {}

}  // namespace kv::round
