/*
 * Plays keyframe clips on a game object and its children, driven by a state graph read from JSON.
 * loadAnimGraph parses a controller file once and shares the read-only graph; each Animator keeps
 * its own state, playhead and parameter values. The parameter setters only store values: advance
 * moves the playhead, fires clip events, takes at most one transition and then writes the pose
 * through sample. State changes from advance or play go through enterState, which resets the
 * playhead and tells the listeners. Without a loaded graph, play and advance do nothing.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace kv {

enum class Curve { Linear, Smooth, EaseIn, EaseOut, Step };

// times and values run in parallel, one entry per key, and each value holds width floats.
// parseGraph lets no track through without a key; sampleTrack relies on that and on times in
// ascending order.
struct AnimTrack {
  std::string path, property;
  Curve curve = Curve::Linear;
  int width = 1;  // values per key
  std::vector<float> times;
  std::vector<std::vector<float>> values;
};
// time is in seconds from the start of the clip. Without hasArg the method is called with a
// default EventArg.
struct AnimEvent {
  float time;
  std::string method;
  bool hasArg = false;
  EventArg arg;
};
struct AnimClip {
  float length = 1;
  bool loop = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;
};
// Bools are compared as 0 and 1, so one integer value serves both kinds of parameter.
struct AnimCondition {
  std::string param, op;
  int value = 0;
};
// All conditions must hold, and the exit time too if there is one. A from of "Any" matches
// whichever state is current, except the target itself.
struct AnimTransition {
  std::string from, to;
  bool hasExit = false;
  float exitTime = 1;
  std::vector<AnimCondition> conditions;
};
// clip may be empty: such a state writes no pose and only keeps time. behaviours holds class names
// of components on the animator's object that want to hear of entering or leaving.
struct AnimState {
  std::string clip;
  float speed = 1;
  std::vector<std::string> behaviours;
};
// Shared between animators through the cache, so it must not change after parsing. The order of
// transitions is their priority.
struct AnimGraph {
  std::map<std::string, std::pair<int, bool>> params;  // default, isBool
  std::string defaultState;
  std::map<std::string, AnimClip> clips;
  std::map<std::string, AnimState> states;
  std::vector<AnimTransition> transitions;
};

namespace {

// Fills g section by section, and the order matters: states are checked against clips, transitions
// against states, and conditions against parameters. On failure it returns false with the reason
// in err, and g is left half filled.
bool parseGraph(const Json& j, AnimGraph& g, std::string& err) {
  if (!j.is_object()) return err = "not an object", false;
  if (auto it = j.find("parameters"); it != j.end() && it->is_object())
    for (auto& [k, v] : it->items()) {
      if (v.is_boolean()) g.params[k] = {v.get<bool>() ? 1 : 0, true};
      else if (v.is_number_integer()) g.params[k] = {v.get<int>(), false};
      else return err = "parameter '" + k + "' must be a bool or a whole number", false;
    }
  if (auto it = j.find("clips"); it != j.end() && it->is_object())
    for (auto& [name, c] : it->items()) {
      AnimClip clip;
      // The length is a divisor in normalizedTime and the step of the loop in fireEvents, so it
      // must never be zero.
      clip.length = std::max(1e-4f, c.value("length", 1.f));
      clip.loop = c.value("loop", false);
      for (auto& t : c.value("tracks", Json::array())) {
        AnimTrack tr;
        tr.path = t.value("path", "");
        tr.property = t.value("property", "");
        std::string cv = t.value("curve", "linear");
        tr.curve = cv == "smooth" ? Curve::Smooth : cv == "easeIn" ? Curve::EaseIn : cv == "easeOut" ? Curve::EaseOut
                   : cv == "step" ? Curve::Step : Curve::Linear;
        for (auto& k : t.value("keys", Json::array())) {
          if (!k.is_array() || k.size() != 2 || !k[0].is_number()) return err = "clip '" + name + "': bad key", false;
          std::vector<float> v;
          if (k[1].is_array())
            for (auto& x : k[1]) v.push_back(x.get<float>());
          else if (k[1].is_boolean()) v.push_back(k[1].get<bool>() ? 1.f : 0.f);
          else v.push_back(k[1].get<float>());
          // sampleTrack mixes neighbouring keys number by number, which needs the same count in
          // each.
          if (!tr.values.empty() && v.size() != tr.values[0].size())
            return err = "clip '" + name + "': keys of one track differ in size", false;
          tr.times.push_back(k[0].get<float>());
          tr.values.push_back(std::move(v));
        }
        if (tr.values.empty()) return err = "clip '" + name + "': track without keys", false;
        tr.width = int(tr.values[0].size());
        clip.tracks.push_back(std::move(tr));
      }
      for (auto& e : c.value("events", Json::array())) {
        AnimEvent ev;
        ev.time = e.value("time", 0.f);
        ev.method = e.value("method", "");
        if (e.contains("arg")) {
          ev.hasArg = true;
          auto& a = e["arg"];
          // Whole numbers are tested before numbers in general, because both tests accept them: 3
          // arrives as an int, 3.5 as a float.
          if (a.is_string()) ev.arg = EventArg::from(a.get<std::string>());
          else if (a.is_boolean()) ev.arg = EventArg::from(a.get<bool>());
          else if (a.is_number_integer()) ev.arg = EventArg::from(a.get<int>());
          else if (a.is_number()) ev.arg = EventArg::from(a.get<float>());
        }
        clip.events.push_back(ev);
      }
      g.clips[name] = std::move(clip);
    }
  if (auto it = j.find("states"); it != j.end() && it->is_object())
    for (auto& [name, s] : it->items()) {
      AnimState st;
      st.clip = s.value("clip", "");
      st.speed = s.value("speed", 1.f);
      for (auto& b : s.value("behaviours", Json::array())) st.behaviours.push_back(b.get<std::string>());
      if (!st.clip.empty() && !g.clips.count(st.clip)) return err = "state '" + name + "': unknown clip '" + st.clip + "'", false;
      g.states[name] = st;
    }
  // Without defaultState the first state by name is used, since the map is sorted: of Open and
  // Closed it is Closed. A graph with no states fails the next check.
  g.defaultState = j.value("defaultState", g.states.empty() ? "" : g.states.begin()->first);
  if (!g.states.count(g.defaultState)) return err = "unknown default state '" + g.defaultState + "'", false;
  for (auto& t : j.value("transitions", Json::array())) {
    AnimTransition tr;
    tr.from = t.value("from", "Any");
    tr.to = t.value("to", "");
    if (!g.states.count(tr.to) || (tr.from != "Any" && !g.states.count(tr.from)))
      return err = "transition " + tr.from + " -> " + tr.to + ": unknown state", false;
    // Without a numeric exitTime the transition depends on its conditions alone.
    if (t.contains("exitTime") && t["exitTime"].is_number()) {
      tr.hasExit = true;
      tr.exitTime = t["exitTime"].get<float>();
    }
    for (auto& c : t.value("conditions", Json::array())) {
      AnimCondition cd;
      cd.param = c.value("param", "");
      cd.op = c.value("op", "==");
      auto& v = c["value"];
      // A missing value counts as 1, so a condition with only a param means that the parameter is
      // true.
      cd.value = v.is_boolean() ? (v.get<bool>() ? 1 : 0) : v.is_number() ? v.get<int>() : 1;
      if (!g.params.count(cd.param)) return err = "condition on unknown parameter '" + cd.param + "'", false;
      tr.conditions.push_back(cd);
    }
    g.transitions.push_back(tr);
  }
  return true;
}

// Maps progress between two keys, 0 to 1, to the share of the way to the next value. At 0.5 EaseIn
// gives 0.25 and EaseOut 0.75; Step stays at 0 until the next key is reached.
float ease(Curve c, float t) {
  switch (c) {
    case Curve::Smooth: return t * t * (3 - 2 * t);
    case Curve::EaseIn: return t * t;
    case Curve::EaseOut: return 1 - (1 - t) * (1 - t);
    case Curve::Step: return t >= 1 ? 1.f : 0.f;
    default: return t;
  }
}

// Holds the first value before the first key and the last value after the last key. With keys 0 at
// 0 s and 10 at 1 s, EaseIn at 0.5 s gives 0 + 10 * 0.25 = 2.5.
std::vector<float> sampleTrack(const AnimTrack& t, float time) {
  if (time <= t.times.front()) return t.values.front();
  if (time >= t.times.back()) return t.values.back();
  size_t i = 1;
  while (i < t.times.size() && t.times[i] < time) ++i;
  float span = t.times[i] - t.times[i - 1];
  float u = span > 0 ? ease(t.curve, (time - t.times[i - 1]) / span) : 1.f;
  std::vector<float> out(t.width);
  for (int k = 0; k < t.width; ++k) out[k] = t.values[i - 1][k] + (t.values[i][k] - t.values[i - 1][k]) * u;
  return out;
}

// Index of a vector or colour component, or -1 for none, which setVec takes to mean the whole
// vector.
int component(const std::string& suffix) {
  if (suffix == "x" || suffix == "r") return 0;
  if (suffix == "y" || suffix == "g") return 1;
  if (suffix == "z" || suffix == "b") return 2;
  if (suffix == "a" || suffix == "w") return 3;
  return -1;
}

// Writes one sampled value to the object. The current vector is read first so that "position.y"
// changes y and keeps x and z. If the object lacks the component a property needs, nothing
// happens.
void applyProperty(GameObject& o, const std::string& prop, const std::vector<float>& v) {
  std::string base = prop, suffix;
  if (auto dot = prop.find('.'); dot != std::string::npos) base = prop.substr(0, dot), suffix = prop.substr(dot + 1);
  int ci = component(suffix);
  // Treats dst as n floats in a row. A component beyond n is ignored, as are surplus values.
  auto setVec = [&](float* dst, int n) {
    if (ci >= 0) {
      if (ci < n) dst[ci] = v[0];
    } else {
      for (int i = 0; i < n && i < int(v.size()); ++i) dst[i] = v[i];
    }
  };
  Transform& t = o.transform();
  if (base == "position") {
    Vec3 p = t.localPosition();
    setVec(&p.x, 3);
    t.setLocalPosition(p);
  } else if (base == "scale") {
    Vec3 s = t.localScale();
    setVec(&s.x, 3);
    t.setLocalScale(s);
  } else if (base == "rotation") {
    Vec3 e = t.localEulerAngles();
    setVec(&e.x, 3);
    t.setLocalEulerAngles(e);
  } else if (base == "anchoredPosition") {
    if (auto* rt = o.getComponent<RectTransform>()) {
      Vec2 p = rt->anchoredPosition();
      setVec(&p.x, 2);
      rt->setAnchoredPosition(p);
    }
  } else if (base == "slide") {
    // The anchored position in units of the element's own size: a panel slid by -1 is
    // out of its place by exactly its width, whatever the screen's shape.
    if (auto* rt = o.getComponent<RectTransform>()) {
      Vec2 size = rt->size();
      Vec2 p = rt->anchoredPosition();
      // The floor keeps an element of zero size from dividing by zero.
      Vec2 units = p / glm::max(size, Vec2(1e-6f));
      setVec(&units.x, 2);
      // Only the animated axis is written back: on an element with no width, the trip through
      // units would turn p.x into 0. With a width of 800, a slide of -1 gives x = -800.
      if (ci == 0 || ci < 0) p.x = units.x * size.x;
      if (ci == 1 || ci < 0) p.y = units.y * size.y;
      rt->setAnchoredPosition(p);
    }
  } else if (base == "sizeDelta") {
    if (auto* rt = o.getComponent<RectTransform>()) setVec(&rt->sizeDelta.x, 2);
  } else if (base == "color") {
    if (auto* g = o.getComponent<UiGraphic>()) setVec(&g->color.r, 4);
    else if (auto* m = o.getComponent<MeshRenderer>()) setVec(&m->material.color.r, 4);
  } else if (base == "alpha") {
    if (auto* cg = o.getComponent<CanvasGroup>()) cg->alpha = v[0];
    else if (auto* g = o.getComponent<UiGraphic>()) g->color.a = v[0];
  } else if (base == "fillAmount") {
    if (auto* im = o.getComponent<UiImage>()) im->fillAmount = v[0];
  } else if (base == "active") {
    // Bool keys are stored as 0 and 1, so a linear track between them switches once it is past the
    // middle. setActive is called only on a change, because the pose is written again on each
    // step.
    bool on = v[0] > 0.5f;
    if (o.activeSelf() != on) o.setActive(on);
  } else {
    // Unknown names go to the object's Animatable components with the full name, suffix included;
    // the first to accept it ends the search.
    for (auto* a : o.getComponents<Animatable>())
      if (a->setAnimatedFloat(prop, v[0])) return;
  }
}

std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<const AnimGraph>> cache;

}  // namespace

// Returns null and sets error on failure. Only successes are cached, so a failed file is tried
// again on the next call, while a loaded one is not read again. The lock is held through reading
// and parsing, so two threads asking for one path do not both parse it.
std::shared_ptr<const AnimGraph> loadAnimGraph(const std::string& dir, const std::string& name, std::string& error) {
  std::string path = files::join(dir, "anim/" + name + ".json");
  std::lock_guard lock(cacheMutex);
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto text = files::readFile(path, &error);
  if (!text) return nullptr;
  Json j = parseJsonWithComments(*text, &error);
  if (j.is_discarded()) return nullptr;
  auto g = std::make_shared<AnimGraph>();
  if (!parseGraph(j, *g, error)) {
    error = path + ": " + error;
    return nullptr;
  }
  cache[path] = g;
  return g;
}

// The folder comes from the Content service if the world has one, otherwise from KV_CONTENT_DIR.
// If loading fails, graph_ stays null and the other methods test for that.
void Animator::onCreate() {
  std::string dir;
  if (auto* c = world().service<Content>()) dir = c->dir();
  else if (const char* e = std::getenv("KV_CONTENT_DIR")) dir = e;
  std::string err;
  graph_ = controller.empty() ? nullptr : loadAnimGraph(dir, controller, err);
  if (!graph_) {
    if (!controller.empty()) logWarn("Animator on '" + name() + "': " + err);
    return;
  }
  // Defaults are copied because the graph is shared while the values belong to this animator.
  for (auto& [k, v] : graph_->params) {
    params_[k] = v.first;
    isBool_[k] = v.second;
  }
  // The default state is set directly and not through enterState, so no listener hears of it.
  // Sampling at once puts the object in its first pose before time moves.
  state_ = graph_->defaultState;
  time_ = 0;
  sample();
}

void Animator::onEnable() {}

// Only parameters declared by the graph are accepted. The effect on the state comes with the next
// advance.
void Animator::setBool(const std::string& n, bool v) {
  if (!params_.count(n)) {
    logWarn("Animator on '" + name() + "': no parameter '" + n + "'");
    return;
  }
  params_[n] = v ? 1 : 0;
}
bool Animator::getBool(const std::string& n) const {
  auto it = params_.find(n);
  return it != params_.end() && it->second != 0;
}
void Animator::setInteger(const std::string& n, int v) {
  if (!params_.count(n)) {
    logWarn("Animator on '" + name() + "': no parameter '" + n + "'");
    return;
  }
  params_[n] = v;
}
int Animator::getInteger(const std::string& n) const {
  auto it = params_.find(n);
  return it == params_.end() ? 0 : it->second;
}
// A trigger is a bool parameter whose name is also noted in triggers_; advance sets it back to 0
// when a transition that tests it is taken.
void Animator::setTrigger(const std::string& n) {
  setBool(n, true);
  if (std::find(triggers_.begin(), triggers_.end(), n) == triggers_.end()) triggers_.push_back(n);
}
bool Animator::hasParameter(const std::string& n) const { return params_.count(n) != 0; }

// Playhead in clip lengths, which goes above 1 for a loop: 1.25 s of a 0.5 s clip is 2.5. A state
// without a clip gives plain seconds, so its exit times are in seconds too.
float Animator::normalizedTime() const {
  if (!graph_) return 0;
  auto& st = graph_->states.at(state_);
  if (st.clip.empty()) return time_;
  return time_ / graph_->clips.at(st.clip).length;
}

// Jumps to a state whatever the transitions say. Playing the current state restarts it and
// notifies its listeners as for a change.
bool Animator::play(const std::string& s) {
  if (!graph_ || !graph_->states.count(s)) return false;
  enterState(s);
  sample();
  return true;
}

// Exit listeners run first, then enter listeners, then the change listeners. state_ already names
// the new state when the exit listeners run, so the old name is copied and passed to them.
void Animator::enterState(const std::string& next) {
  std::string left = state_;
  const AnimState& old = graph_->states.at(left);
  auto g = graph_;  // listeners may replace nothing, but keep the graph alive
  state_ = next;
  time_ = 0;
  for (auto& b : old.behaviours)
    for (auto& c : gameObject().components())
      if (!c->destroyed() && b == c->className())
        if (auto* l = dynamic_cast<StateExitListener*>(c.get()))
          world().safeCall(c.get(), "onStateExit", [&] { l->onStateExit(*this, left); });
  const AnimState& now = graph_->states.at(next);
  for (auto& b : now.behaviours)
    for (auto& c : gameObject().components())
      if (!c->destroyed() && b == c->className())
        if (auto* l = dynamic_cast<StateEnterListener*>(c.get()))
          world().safeCall(c.get(), "onStateEnter", [&] { l->onStateEnter(*this, next); });
  // Works on a copy, so a callback may change the list while it is being walked.
  auto ls = changeListeners_;
  for (auto& fn : ls) fn(*this, left, next);
}

// Fires the events in the half-open span (from, to], so an event on the border of two steps is
// called once. A looping 1 s clip stepped from 0.9 to 1.3 reaches an event at 0.25 in its second
// round, at 1.25.
void Animator::fireEvents(float from, float to) {
  auto& st = graph_->states.at(state_);
  if (st.clip.empty()) return;
  const AnimClip& clip = graph_->clips.at(st.clip);
  for (auto& e : clip.events) {
    bool hit = false;
    if (clip.loop) {
      // Times wrap: an event fires every time the playhead passes it.
      float a = from, b = to;
      for (float base = std::floor(a / clip.length) * clip.length; base <= b; base += clip.length) {
        float t = base + e.time;
        if (t > a && t <= b) hit = true;
        // An event at time 0 fails the test t > a on the very first step, so it is let through
        // here.
        if (from == 0 && t == 0 && base == 0) hit = true;
      }
    } else {
      hit = (e.time > from && e.time <= to) || (from == 0 && e.time == 0 && to >= 0);
    }
    // A handler may change the state through play; the remaining events of the old clip are still
    // checked.
    if (hit && !MethodTable::callOnObject(gameObject(), e.method, e.hasArg ? e.arg : EventArg{}))
      logWarn("Animator on '" + name() + "': no component has the event method '" + e.method + "'");
  }
}

void Animator::advance(float dt) {
  // A paused game clock stops game-time animators entirely, transitions included.
  if (!graph_ || !isActiveAndEnabled() || dt <= 0) return;
  const AnimState& st = graph_->states.at(state_);
  float before = time_;
  time_ += dt * speed * st.speed;
  fireEvents(before, time_);
  // An event handler may have switched the object off, in which case no transition is taken.
  if (!isActiveAndEnabled()) return;
  for (auto& tr : graph_->transitions) {
    if (tr.from != "Any" && tr.from != state_) continue;
    // Otherwise a condition that stays true would restart the target state on each step.
    if (tr.from == "Any" && tr.to == state_) continue;
    if (tr.hasExit && normalizedTime() < tr.exitTime) continue;
    bool ok = true;
    for (auto& c : tr.conditions) {
      int v = params_[c.param];
      if (c.op == "==") ok = v == c.value;
      else if (c.op == "!=") ok = v != c.value;
      else if (c.op == ">") ok = v > c.value;
      else if (c.op == "<") ok = v < c.value;
      else ok = false;
      if (!ok) break;
    }
    if (!ok) continue;
    // Triggers are cleared before enterState, so one that a listener sets again survives for the
    // next step.
    for (auto& c : tr.conditions)
      if (std::find(triggers_.begin(), triggers_.end(), c.param) != triggers_.end()) params_[c.param] = 0;
    enterState(tr.to);
    // One transition a step at most. Time past the exit point is dropped, since enterState starts
    // the new state at 0.
    break;
  }
  if (!destroyed()) sample();
}

// Needs a loaded graph, which its callers check. A state without a clip leaves the object as the
// last pose put it.
void Animator::sample() {
  auto& st = graph_->states.at(state_);
  if (st.clip.empty()) return;
  const AnimClip& clip = graph_->clips.at(st.clip);
  // At 1.2 s a looping 0.5 s clip is sampled at 0.2 s, while one that does not loop holds its pose
  // at 0.5 s.
  float t = clip.loop ? std::fmod(time_, clip.length) : std::min(time_, clip.length);
  for (auto& tr : clip.tracks) {
    // An empty path means the animator's own object. Children are looked up on each sample, and a
    // track whose child is not found is passed over.
    Transform* target = tr.path.empty() ? &transform() : transform().find(tr.path);
    if (!target) continue;
    applyProperty(target->gameObject(), tr.property, sampleTrack(tr, t));
  }
}

}  // namespace kv
