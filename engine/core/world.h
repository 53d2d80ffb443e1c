// The World owns the scene's objects and runs the frame. One frame, in this order
// (World::frame):
//   1. Systems poll input (SDL events or the scripted backend) and route UI pointer events.
//   2. Fixed steps: the scaled frame time is added to an accumulator capped at
//      Time::maximumDeltaTime; for each whole Time::fixedDeltaTime (0.02 s) in it: pending
//      onStart calls, onFixedStep on every active component, then the systems' physics step,
//      which dispatches the contact and trigger notifications collected during the step.
//   3. Pending onStart calls, then onFrame on every active component.
//   4. Routines waiting for the next frame, game seconds, real seconds or a condition resume.
//   5. Systems animate (state-exit notifications fire here), onLateFrame, systems lay out UI.
//   6. Systems render (window mode); routines waiting for the end of the frame resume.
//   7. Objects marked for destruction are destroyed; a requested scene is loaded.
// Lifecycle rules:
//   - onCreate runs once, when the object is first active in the hierarchy (at once when a
//     built tree is finished, parent before children); onEnable follows it and runs at every
//     later activation, onDisable at every deactivation or disabling.
//   - onStart runs once, before the component's first onFixedStep or onFrame; a component
//     created after a pass has begun is not called by that pass.
//   - Passes run over the component list as it was when the pass began and skip what was
//     destroyed, deactivated or disabled during the pass.
//   - Deactivating an object stops its components' routines; systems drop its contacts
//     without end notifications.
//   - destroy() takes effect for calls at once (onDisable runs then); onDestroy and the
//     freeing happen at the end of the frame, so pointers stay valid within the frame.
//   - A failure thrown by a component is logged with its class and object name and the
//     frame goes on.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

struct Time {
  float deltaTime = 0;          // scaled; fixedDeltaTime inside fixed steps
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 0.25f;
  double time = 0;              // game time; the fixed-step time inside fixed steps
  double unscaledTime = 0;
  double fixedTime = 0;
  long frameCount = 0;
  bool inFixedStep = false;
};

struct FrameStats {
  double logicMs = 0, physicsMs = 0, renderMs = 0, totalMs = 0;
};

// A platform service plugged into the frame (physics, input, UI, animation, rendering).
class System {
 public:
  virtual ~System() = default;
  virtual void pollInput(World&) {}
  virtual void physicsStep(World&, float dt) {}
  virtual void animate(World&, float dt) {}
  virtual void layout(World&) {}
  virtual void render(World&) {}
  virtual void objectDeactivated(GameObject&) {}
  virtual void objectDestroyed(GameObject&) {}
  // Between unloading the old scene and building the new one.
  virtual void sceneLoading(World&, const std::string& name) {}
  virtual void sceneLoaded(World&, const std::string& name) {}
};

class World {
  friend class Transform;
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const FrameStats& lastFrameStats() const { return stats_; }
  // Everything of the frame clock that carries into the next frame (the time values and
  // the fixed-step remainder): a recorded round notes it and its replay starts from it.
  struct ClockState {
    Time time;
    double accumulator = 0;
  };
  ClockState clockState() const { return {time_, accumulator_}; }
  void setClockState(const ClockState& s) {
    time_ = s.time;
    accumulator_ = s.accumulator;
  }

  // Runs one frame of `realSeconds` elapsed wall time.
  void frame(double realSeconds);

  // Objects. A `building` object gets no lifecycle calls until finishBuilding() on its root.
  GameObject* createObject(std::string name, Transform* parent = nullptr, bool building = false);
  void finishBuilding(GameObject& root);
  void destroy(GameObject* object);
  void destroy(Component* component);
  // Kept across scene loads; the object becomes a root.
  void keep(GameObject* object);
  bool isKept(const GameObject& o) const { return o.kept_; }

  // Lookups. `name` may be a path "Root/Child". Active objects only unless asked.
  GameObject* find(std::string_view name, bool includeInactive = false) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  std::vector<GameObject*> roots() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  template <class T> T* findObjectOfType(bool includeInactive = false) const {
    for (auto [c, t] : liveOfType<T>())
      if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) return static_cast<T*>(t);
    return nullptr;
  }
  template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto [c, t] : liveOfType<T>())
      if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) out.push_back(static_cast<T*>(t));
    return out;
  }

  // The program ends after the current frame.
  void requestQuit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  bool quitRequested() const { return quitRequested_; }
  int exitCode() const { return exitCode_; }

  // Scenes: a request is carried out at the end of the frame by the scene builder.
  using SceneBuilder = std::function<bool(World&, const std::string& name)>;
  void setSceneBuilder(SceneBuilder b) { sceneBuilder_ = std::move(b); }
  void loadScene(const std::string& name) { requestedScene_ = name; }
  // Unloads and builds at once (start-up, tests). False when the builder failed.
  bool loadSceneNow(const std::string& name);
  // Unloads the scene (kept objects stay) and builds nothing in its place.
  void clearScene() {
    requestedScene_.clear();
    unloadScene();
    sceneName_.clear();
  }
  const std::string& sceneName() const { return sceneName_; }
  bool sceneLoadPending() const { return !requestedScene_.empty(); }

  // Systems run in the order added; each is also reachable as a service by its type.
  template <class T> T& addSystem(std::unique_ptr<T> s) {
    T& ref = *s;
    setService<T>(&ref);
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T> void setService(T* s) { services_[typeid(T)] = s; }
  // State a layer above the engine keeps per world: made on first use, freed with the
  // world (after its objects), so it never outlives or leaks into another world.
  template <class T> T& local() {
    auto& slot = locals_[typeid(T)];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }
  template <class T> T* service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Calls a hook, logging a thrown failure with the component's class and object.
  template <class F> void safeCall(Component* c, const char* hook, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      reportFailure(c, hook, e.what());
    } catch (...) {
      reportFailure(c, hook, "unknown error");
    }
  }

  // Routines (used by Component).
  RoutineEntry* startRoutine(Component* owner, Routine r);
  void stopRoutine(RoutineEntry* e);
  void stopRoutinesOf(Component* owner);
  size_t routineCount() const { return routines_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  void registerComponent(Component* c);
  void activateComponent(Component* c);
  void hierarchyChanged(GameObject& o, bool wasActive);
  void activateTree(GameObject& o);
  void deactivateTree(GameObject& o);
  void enableComponent(Component* c);
  void disableComponent(Component* c);
  void markDestroyed(GameObject& o);
  void flushStarts();
  void fixedStep();
  template <class F> void pass(const char* hook, F&& f);
  void resumeRoutines(bool endOfFrame);
  void resume(RoutineEntry* e);
  void processDestroyed();
  void destroyNow(GameObject& o);
  void unloadScene();
  void reportFailure(Component* c, const char* hook, const char* what);

  std::map<std::type_index, std::shared_ptr<void>> locals_;  // first: freed after the objects
  Time time_;
  FrameStats stats_;
  double accumulator_ = 0;
  uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> live_;      // creation order
  // The live components of one type, in creation order, found again only after a
  // component was added or dropped (liveChanges_): the searches by type run every frame
  // and a type test on every component is costly.
  uint64_t liveChanges_ = 0;
  struct TypeList {
    uint64_t at = ~uint64_t(0);
    std::vector<std::pair<Component*, void*>> list;  // a component and it as the key's T*
  };
  mutable std::map<std::type_index, TypeList> byType_;
  template <class T> const std::vector<std::pair<Component*, void*>>& liveOfType() const {
    TypeList& e = byType_[std::type_index(typeid(T))];
    if (e.at != liveChanges_) {
      e.list.clear();
      for (auto* c : live_)
        if (T* t = c ? dynamic_cast<T*>(c) : nullptr) e.list.push_back({c, static_cast<void*>(t)});
      e.at = liveChanges_;
    }
    return e.list;  // walked by the two searches above, which run no component code
  }
  std::vector<Component*> pending_;   // enabled, waiting for onStart
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  bool anyDestroyed_ = false;
  std::vector<std::unique_ptr<System>> systems_;
  std::map<std::type_index, void*> services_;
  SceneBuilder sceneBuilder_;
  std::string requestedScene_;
  std::string sceneName_;
  bool quitRequested_ = false;
  int exitCode_ = 0;
};

}  // namespace kv
