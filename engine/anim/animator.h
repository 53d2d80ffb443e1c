// Animation state machines from content/anim/<controller>.json. A graph:
//   {"parameters": {"closingDoor": false, "idle": true, "step": 0},  // bool or whole number
//    "defaultState": "Closed",
//    "clips": {"open": {"length": 1.0, "loop": false,
//               "tracks": [{"path": "Left", "property": "anchoredPosition.x",
//                           "curve": "smooth", "keys": [[0, 0], [1, -960]]}],
//               "events": [{"time": 0.5, "method": "playSound", "arg": "whoosh"}]}},
//    "states": {"Closed": {"clip": "closed", "speed": 1, "behaviours": ["WindowsLoading"]}},
//    "transitions": [{"from": "Closed", "to": "Opening", "exitTime": 1.0,
//                     "conditions": [{"param": "idle", "op": "==", "value": false}]}]}
// Tracks: "path" is an object below the animator's object ("" is the object itself);
// "property" is one of position[.x|.y|.z] (local), anchoredPosition[.x|.y], slide[.x|.y]
// (the anchored position in units of the element's own width and height), sizeDelta[.x|.y],
// scale[.x|.y|.z], rotation[.x|.y|.z] (local Euler degrees), color[.r|.g|.b|.a] (UiImage,
// UiText or MeshRenderer), alpha (CanvasGroup if present, else the graphic's colour),
// fillAmount, active (on when > 0.5), or any name an Animatable component answers to.
// Keys are [time, value] or [time, [v...]] for whole vectors; "curve": "linear" (default),
// "smooth" (ease in and out), "easeIn", "easeOut", "step".
// Transitions: "from" is a state or "Any"; conditions all hold ("op" ==, !=, >, <; bools
// use == and !=); "exitTime" (normalised time of the state, e.g. 1 = the clip's end) must
// also be reached when given. A transition switches at once (no cross-fade). One
// transition is taken per frame at most, the first in the file that holds.
// Clip events call a method registered in MethodTable on the first component of the
// animator's object that has it (animation events).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

class Animator;
struct AnimGraph;

// Notified when the animator on the same object leaves a state that lists this
// component's class name under "behaviours" (the scene-flow contract: the loader).
class StateExitListener {
 public:
  virtual ~StateExitListener() = default;
  virtual void onStateExit(Animator& animator, const std::string& state) = 0;
};
class StateEnterListener {
 public:
  virtual ~StateEnterListener() = default;
  virtual void onStateEnter(Animator& animator, const std::string& state) = 0;
};

// A component that clips can animate under its own property names.
class Animatable {
 public:
  virtual ~Animatable() = default;
  virtual bool setAnimatedFloat(const std::string& property, float value) = 0;
};

class Animator final : public Component {
  KV_COMPONENT(Animator)
 public:
  std::string controller;        // content/anim/<controller>.json
  float speed = 1;
  bool unscaledTime = false;     // advance with real time (runs while paused)

  void setBool(const std::string& name, bool v);
  bool getBool(const std::string& name) const;
  void setInteger(const std::string& name, int v);
  int getInteger(const std::string& name) const;
  void setTrigger(const std::string& name);  // a bool that resets when a transition uses it
  bool hasParameter(const std::string& name) const;

  // Jumps to a state (its time from 0); false for an unknown state.
  bool play(const std::string& state);
  const std::string& currentState() const { return state_; }
  bool isInState(const std::string& state) const { return state_ == state; }
  // Time in the state divided by its clip's length (grows past 1 for non-looping clips).
  float normalizedTime() const;
  bool loaded() const { return graph_ != nullptr; }
  // Listeners for every state change: (animator, state left, state entered).
  void addStateChangeListener(std::function<void(Animator&, const std::string&, const std::string&)> fn) {
    changeListeners_.push_back(std::move(fn));
  }

  // Advances by dt seconds: takes a transition, notifies, then samples the clip.
  void advance(float dt);

  void onCreate() override;
  void onEnable() override;

 private:
  void enterState(const std::string& s);
  void sample();
  void fireEvents(float from, float to);
  std::shared_ptr<const AnimGraph> graph_;
  std::map<std::string, int> params_;
  std::map<std::string, bool> isBool_;
  std::vector<std::string> triggers_;
  std::string state_;
  float time_ = 0;
  std::vector<std::function<void(Animator&, const std::string&, const std::string&)>> changeListeners_;
};

// Loads (and caches) a graph; nullptr and a reason when the file is missing or malformed.
std::shared_ptr<const AnimGraph> loadAnimGraph(const std::string& contentDir, const std::string& name,
                                               std::string& error);

}  // namespace kv
