/*
 * Owns the objects and drives their components through creation, frames, scene changes and
 * destruction. activateTree and deactivateTree call the enable and disable hooks, pending_ queues
 * components for onStart, and pass calls the per-frame hooks on started, enabled ones. Destruction
 * has two stages: destroy marks, and processDestroyed later calls onDestroy and frees the storage.
 * frame fixes the order of input, fixed steps, hooks, routines, rendering and cleanup, with a
 * requested scene loaded last.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"

namespace kv {
namespace {
double nowMs() {
  using namespace std::chrono;
  // Only the difference between two calls has a meaning. The steady clock does not move when the
  // system time is changed.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

World::World() = default;

World::~World() {
  // Closing the world ends every live component the way a scene unload does, so
  // class-wide instances registered in onCreate are cleared in onDestroy.
  std::vector<Component*> live = live_;
  // Every onDisable runs before the first onDestroy, so a component being disabled can still use
  // others that have not been told to end. The loop walks a copy because a hook may add to live_.
  for (auto* c : live)
    if (!c->destroyed_ && c->enableCalled_) {
      c->enableCalled_ = false;
      safeCall(c, "onDisable", [&] { c->onDisable(); });
    }
  for (auto* c : live)
    if (!c->destroyed_ && c->created_) {
      c->destroyed_ = true;
      safeCall(c, "onDestroy", [&] { c->onDestroy(); });
    }
  // Routines next: their frames may refer to components.
  routines_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_) c->destroyed_ = true;
  objects_.clear();
}

void World::reportFailure(Component* c, const char* hook, const char* what) {
  std::string who = c ? std::string(c->className()) + " on '" + c->gameObject().name + "'" : "component";
  logError(who + " failed in " + hook + ": " + what);
}

// ---- objects ----

GameObject* World::createObject(std::string name, Transform* parent, bool building) {
  // With `building` set, hooks are held back until finishBuilding. The raw pointers stay good when
  // objects_ grows, since the vector holds only the owning pointers.
  auto o = std::make_unique<GameObject>(*this, std::move(name));
  o->id_ = nextId_++;
  o->building_ = building;
  GameObject* raw = o.get();
  objects_.push_back(std::move(o));
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  }
  return raw;
}

void World::finishBuilding(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // The flag is cleared on the whole tree before any hook runs, because activateTree skips
    // objects still being built. When the root is inactive, the hooks wait until hierarchyChanged
    // sees it become active.
    o->building_ = false;
    for (auto* c : o->transform_.children_) stack.push_back(&c->gameObject());
  }
  if (root.activeInHierarchy()) activateTree(root);
}

void World::registerComponent(Component* c) {
  live_.push_back(c);
  ++liveChanges_;
}

void World::activateComponent(Component* c) {
  if (c->destroyed_) return;
  if (!c->created_) {
    // Set before the hook, so a nested activation from inside onCreate does not call it again.
    c->created_ = true;
    safeCall(c, "onCreate", [&] { c->onCreate(); });
  }
  // Checked after onCreate, which may have disabled or destroyed the component or switched off its
  // object.
  if (c->enabled_ && !c->enableCalled_ && !c->destroyed_ && c->gameObject().activeInHierarchy()) {
    c->enableCalled_ = true;
    safeCall(c, "onEnable", [&] { c->onEnable(); });
    // onStart is not called here but in the next flushStarts, so components activated together are
    // all created and enabled before the first of them starts.
    if (!c->started_) pending_.push_back(c);
  }
}

void World::activateTree(GameObject& o) {
  if (o.destroyed_ || o.building_ || !o.activeInHierarchy()) return;
  // Index loop: a hook may add components to its own object.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    // A hook of an earlier component may have switched the object off, and the rest must then stay
    // untouched.
    if (!o.activeInHierarchy()) return;
    activateComponent(o.components_[i].get());
  }
  // Copied because a hook may add, remove or move children during the walk.
  std::vector<Transform*> kids = o.transform_.children_;
  for (auto* t : kids)
    if (t->gameObject().active_) activateTree(t->gameObject());
}

void World::deactivateTree(GameObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      safeCall(c, "onDisable", [&] { c->onDisable(); });
    }
    // Deactivation ends routines for good; activating the object again does not bring them back.
    stopRoutinesOf(c);
  }
  for (auto& s : systems_) s->objectDeactivated(o);
  // Children whose own flag is off are passed over: they were inactive already and had their
  // onDisable then.
  std::vector<Transform*> kids = o.transform_.children_;
  for (auto* t : kids)
    if (t->gameObject().active_) deactivateTree(t->gameObject());
}

// The caller passes the state from before its change, and only a real switch calls hooks. A move
// from one active parent to another has true on both sides and does nothing.
void World::hierarchyChanged(GameObject& o, bool wasActive) {
  if (o.building_ || o.destroyed_) return;
  bool now = o.activeInHierarchy();
  if (wasActive && !now) deactivateTree(o);
  if (!wasActive && now) activateTree(o);
}

void World::enableComponent(Component* c) {
  if (!c->gameObject().building_ && c->gameObject().activeInHierarchy()) activateComponent(c);
}

// Unlike deactivateTree this leaves the component's routines running.
void World::disableComponent(Component* c) {
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    safeCall(c, "onDisable", [&] { c->onDisable(); });
  }
}

void World::destroy(GameObject* o) {
  if (!o || o->destroyed_) return;
  bool wasActive = o->activeInHierarchy();
  if (wasActive) deactivateTree(*o);
  // Only marks the tree. onDisable has run by now, but onDestroy and the release of storage wait
  // for processDestroyed, so pointers to the object hold until then.
  markDestroyed(*o);
}

void World::markDestroyed(GameObject& o) {
  o.destroyed_ = true;
  anyDestroyed_ = true;
  for (auto& c : o.components_) {
    stopRoutinesOf(c.get());
    c->destroyed_ = true;
  }
  for (auto* t : o.transform_.children_) markDestroyed(t->gameObject());
}

void World::destroy(Component* c) {
  if (!c || c->destroyed_) return;
  disableComponent(c);
  stopRoutinesOf(c);
  c->destroyed_ = true;
  anyDestroyed_ = true;
}

void World::keep(GameObject* o) {
  if (!o) return;
  // unloadScene spares kept roots only, so a kept child has to leave its parent or it would be
  // destroyed along with it.
  if (o->transform_.parent_) o->transform_.setParent(nullptr, true);
  o->kept_ = true;
}

void World::destroyNow(GameObject& root) {
  // Children first so no object outlives its parent's storage.
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    for (auto* t : o->transform_.children_) stack.push_back(&t->gameObject());
  }
  for (auto* o : order) {
    for (auto& c : o->components_) {
      // onDisable is not called here: enableCalled_ is still set, so the sweep below calls it just
      // before onDestroy.
      stopRoutinesOf(c.get());
      c->destroyed_ = true;
    }
    o->destroyed_ = true;
  }
  anyDestroyed_ = true;
  // This frees `root`, so the caller must not use the reference afterwards.
  processDestroyed();
}

void World::processDestroyed() {
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  // onDestroy may destroy more; loop until quiet.
  for (int round = 0; round < 8; ++round) {
    std::vector<Component*> dying;
    for (auto* c : live_)
      if (c && c->destroyed_) dying.push_back(c);
    for (auto* c : dying) {
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        safeCall(c, "onDisable", [&] { c->onDisable(); });
      }
      if (c->created_) safeCall(c, "onDestroy", [&] { c->onDestroy(); });
    }
    if (!anyDestroyed_) break;
    anyDestroyed_ = false;
  }
  // live_ and pending_ hold raw pointers, so dead entries leave them before the components are
  // freed further down.
  std::erase_if(live_, [](Component* c) { return c->destroyed_; });
  ++liveChanges_;
  std::erase_if(pending_, [](Component* c) { return c->destroyed_; });
  for (auto& o : objects_)
    if (o->destroyed_) {
      // Systems are told while the object is still whole. It is unlinked only from a parent that
      // survives; a destroyed parent goes in the same sweep.
      for (auto& s : systems_) s->objectDestroyed(*o);
      if (auto* p = o->transform_.parent_; p && !p->gameObject().destroyed_) std::erase(p->children_, &o->transform_);
    }
  for (auto& o : objects_)
    if (!o->destroyed_) std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
  // Last, because the loops above still read the transforms and parents of destroyed objects.
  std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
}

// ---- lookups ----

GameObject* World::find(std::string_view name, bool includeInactive) const {
  // Splits at the first slash: "ui/menu/start" looks for a root named "ui" and asks its transform
  // for "menu/start". Several roots may share a name, so a miss under one goes on to the next.
  size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = name.substr(0, slash);
    for (auto& o : objects_)
      if (!o->destroyed_ && !o->transform_.parent_ && o->name == rootName)
        if (Transform* t = o->transform_.find(name.substr(slash + 1)))
          if (includeInactive || t->gameObject().activeInHierarchy()) return &t->gameObject();
    return nullptr;
  }
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->building_ && o->name == name && (includeInactive || o->activeInHierarchy()))
      return o.get();
  return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
  // Objects stay in creation order, so the oldest active match wins.
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->building_ && o->tag == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->building_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::roots() const {
  // Inactive roots are included, which unloadScene relies on to clear them too.
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->transform_.parent_) out.push_back(o.get());
  return out;
}

// ---- scenes ----

void World::unloadScene() {
  // One sweep for all roots: a sweep walks every object, so one per root made unloading
  // a scene of many roots quadratic.
  for (auto* r : roots())
    if (!r->kept_) {
      if (r->activeInHierarchy()) deactivateTree(*r);
      markDestroyed(*r);
    }
  processDestroyed();
}

bool World::loadSceneNow(const std::string& name) {
  // Cleared first, so a request made by a hook or the builder during this load survives and is
  // served by a later frame.
  requestedScene_.clear();
  unloadScene();
  sceneName_ = name;
  for (auto& s : systems_) s->sceneLoading(*this, name);
  // The old scene is gone by now, so a failed build leaves only kept objects and whatever was
  // built so far. sceneLoaded is still sent, to match sceneLoading.
  bool ok = sceneBuilder_ ? sceneBuilder_(*this, name) : false;
  if (!ok) logError("scene '" + name + "' could not be loaded");
  for (auto& s : systems_) s->sceneLoaded(*this, name);
  return ok;
}

// ---- routines ----

RoutineEntry* World::startRoutine(Component* owner, Routine r) {
  if (!r.valid()) return nullptr;
  if (owner && !owner->isActiveAndEnabled()) {
    logWarn(std::string("routine not started: ") + owner->className() + " on '" + owner->gameObject().name +
            "' is inactive");
    return nullptr;
  }
  auto e = std::make_unique<RoutineEntry>();
  e->world = this;
  e->owner = owner;
  e->stack.push_back(r.release());
  RoutineEntry* raw = e.get();
  // Listed before its first step, so stopRoutine and stopRoutinesOf can find it while that step
  // runs.
  routines_.push_back(std::move(e));
  resume(raw);
  // The routine may have finished already; its entry stays allocated until the sweep at the end of
  // a resumeRoutines.
  return raw;
}

void World::resume(RoutineEntry* e) {
  if (e->cancelled || e->wait == WaitKind::Done || e->stack.empty()) return;
  RoutineEntry*& cur = detail::currentRoutine();
  // A running routine may start another one, so the outer entry has to be put back afterwards.
  RoutineEntry* saved = cur;
  cur = e;
  e->running = true;
  e->wait = WaitKind::None;
  do {
    e->transfer = false;
    // When A awaits B, B is pushed and transfer is set, so the next turn resumes B. If B then
    // waits for a frame, transfer stays false and the loop ends; if B finishes, A is resumed on
    // the following turn.
    e->stack.back().resume();
  } while (e->transfer && !e->cancelled && !e->failed && !e->stack.empty());
  e->transfer = false;
  e->running = false;
  cur = saved;
  // A routine stopped during its own step could not lose its frames while their code was running,
  // so they go now.
  if (e->cancelled || e->failed) e->destroyFrames();
}

void World::stopRoutine(RoutineEntry* e) {
  for (auto& r : routines_)
    if (r.get() == e) {
      e->cancelled = true;
      // A frame may be destroyed only while suspended; resume does it for a running one.
      if (!e->running) e->destroyFrames();
    }
}

void World::stopRoutinesOf(Component* owner) {
  for (auto& r : routines_)
    if (r->owner == owner && !r->cancelled) {
      r->cancelled = true;
      if (!r->running) r->destroyFrames();
    }
}

void World::resumeRoutines(bool endOfFrame) {
  // Routines started during this pass lie beyond n and wait for a later one. Indexing is needed
  // because a start can reallocate the vector.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->cancelled || e->running || e->stack.empty()) continue;
    bool go = false;
    switch (e->wait) {
      case WaitKind::EndOfFrame: go = endOfFrame; break;
      // A routine that began this wait in onFrame of frame 10 is passed over in frame 10's routine
      // step and goes on in frame 11.
      case WaitKind::NextFrame: go = !endOfFrame && e->suspendedFrame < time_.frameCount; break;
      // Resumes on the first frame at or past the target: with resumeAt 1.5 and frames at 1.49 and
      // 1.51, it goes on at 1.51.
      case WaitKind::GameSeconds: go = !endOfFrame && time_.time >= e->resumeAt; break;
      case WaitKind::RealSeconds: go = !endOfFrame && time_.unscaledTime >= e->resumeAt; break;
      case WaitKind::Until: {
        // await_ready has tested the condition in the frame of the wait, so the next test comes a
        // frame later.
        if (endOfFrame || e->suspendedFrame >= time_.frameCount) break;
        Component* owner = e->owner;
        try {
          go = e->until && e->until();
        } catch (const std::exception& ex) {
          reportFailure(owner, "routine condition", ex.what());
          // A throwing condition ends its own routine, and the others still get their turn.
          e->cancelled = true;
          e->destroyFrames();
        }
        break;
      }
      default: break;
    }
    if (go) resume(e);
  }
  std::erase_if(routines_, [](auto& e) {
    return !e->running && (e->cancelled || e->stack.empty() || e->wait == WaitKind::Done);
  });
}

// ---- the frame ----

void World::flushStarts() {
  if (pending_.empty()) return;
  std::vector<Component*> now;
  // Taken out first, so components activated by an onStart queue up for the next flush and do not
  // disturb this loop.
  now.swap(pending_);
  for (auto* c : now) {
    // A component disabled before its start is queued again below, and enabling it adds a second
    // entry; started_ makes the later one harmless.
    if (c->destroyed_ || c->started_) continue;
    if (!c->enableCalled_) {
      pending_.push_back(c);  // disabled before it started: starts when enabled again
      continue;
    }
    c->started_ = true;
    safeCall(c, "onStart", [&] { c->onStart(); });
  }
}

template <class F> void World::pass(const char* hook, F&& f) {
  // Components registered during the pass wait for the next one, and indexing survives a
  // reallocation of live_.
  size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (!c->started_ || !c->enableCalled_ || c->destroyed_) continue;
    safeCall(c, hook, [&] { f(c); });
  }
}

void World::fixedStep() {
  time_.inFixedStep = true;
  float savedDt = time_.deltaTime;
  double savedTime = time_.time;
  // Hooks read the ordinary deltaTime and time, so both show the fixed step's values until they
  // are restored below.
  time_.deltaTime = time_.fixedDeltaTime;
  time_.fixedTime += time_.fixedDeltaTime;
  time_.time = time_.fixedTime;
  flushStarts();
  double t0 = nowMs();
  pass("onFixedStep", [](Component* c) { c->onFixedStep(); });
  double t1 = nowMs();
  for (auto& s : systems_) s->physicsStep(*this, time_.fixedDeltaTime);
  double t2 = nowMs();
  stats_.logicMs += t1 - t0;
  stats_.physicsMs += t2 - t1;
  time_.deltaTime = savedDt;
  time_.time = savedTime;
  time_.inFixedStep = false;
}

void World::frame(double realSeconds) {
  double start = nowMs();
  stats_ = {};
  // With a maximum of 0.1, a stall of 2 s counts as 0.1 s, for unscaled time as well. A negative
  // input counts as 0.
  float unscaled = static_cast<float>(std::clamp(realSeconds, 0.0, static_cast<double>(time_.maximumDeltaTime)));
  time_.frameCount++;
  time_.unscaledDeltaTime = unscaled;
  time_.deltaTime = unscaled * std::max(0.f, time_.timeScale);
  time_.unscaledTime += unscaled;
  time_.time += time_.deltaTime;

  // 1. input
  for (auto& s : systems_) s->pollInput(*this);

  // 2. fixed steps
  accumulator_ = std::min(accumulator_ + time_.deltaTime, static_cast<double>(time_.maximumDeltaTime));
  // Set back to the time already simulated. With time 10.05, 0.05 accumulated and a step of 0.02,
  // it starts at 10.00; two steps run at 10.02 and 10.04, and 0.01 is left for the next frame.
  time_.fixedTime = time_.time - accumulator_;
  const double eps = 1e-9;
  // The small tolerance keeps a step from slipping a frame when rounding leaves the sum a hair
  // short. A fixed step of 0 turns stepping off, where the loop would otherwise not end.
  while (time_.fixedDeltaTime > 0 && accumulator_ + eps >= time_.fixedDeltaTime) {
    accumulator_ -= time_.fixedDeltaTime;
    fixedStep();
  }

  // 3. frame
  double t0 = nowMs();
  flushStarts();
  pass("onFrame", [](Component* c) { c->onFrame(); });
  // 4. routines
  resumeRoutines(false);
  // 5. animation, late frame, layout
  for (auto& s : systems_) s->animate(*this, time_.deltaTime);
  pass("onLateFrame", [](Component* c) { c->onLateFrame(); });
  for (auto& s : systems_) s->layout(*this);
  double t1 = nowMs();
  // Added to what fixedStep has already counted in this frame.
  stats_.logicMs += t1 - t0;

  // 6. render, end of frame
  for (auto& s : systems_) s->render(*this);
  double t2 = nowMs();
  stats_.renderMs = t2 - t1;
  resumeRoutines(true);

  // 7. destruction, scene change
  processDestroyed();
  if (!requestedScene_.empty()) {
    // Moved to a local because loadSceneNow clears requestedScene_ and would empty a name passed
    // by reference to it.
    std::string next = std::move(requestedScene_);
    requestedScene_.clear();
    loadSceneNow(next);
  }
  stats_.totalMs = nowMs() - start;
}

}  // namespace kv
