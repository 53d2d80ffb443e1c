// UI events: pointer-event data and the handler interfaces a component implements to
// receive them, and UiEvent, a list of listeners that code adds at run time and that
// content binds to component methods by name.
//
// Pointer routing (UiSystem): a press goes to the topmost raycast target under the
// pointer; from that object up through its parents, the first component implementing the
// handler for an event receives it (down, up and click go to the pressed handler; drag to
// the first drag handler). A click is sent on release when the pointer is still over the
// pressed object. Dragging starts after 10 pixels of movement.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace kv {

class Canvas;

struct PointerEventData {
  int pointerId = 0;             // the finger (the mouse is finger 0)
  int button = 0;                // 0 primary (touch or left mouse button)
  Vec2 position{0, 0};           // pixels, bottom-left origin
  Vec2 delta{0, 0};
  Vec2 pressPosition{0, 0};
  GameObject* pointerEnter = nullptr;  // topmost target under the pointer
  GameObject* pointerPress = nullptr;  // object whose handler got the press
  GameObject* pointerDrag = nullptr;
  bool dragging = false;
  int clickCount = 0;
  const Canvas* pressEventCanvas = nullptr;  // "the camera that pressed it" for conversions
};

class PointerDownHandler { public: virtual ~PointerDownHandler() = default; virtual void onPointerDown(PointerEventData&) = 0; };
class PointerUpHandler { public: virtual ~PointerUpHandler() = default; virtual void onPointerUp(PointerEventData&) = 0; };
class PointerClickHandler { public: virtual ~PointerClickHandler() = default; virtual void onPointerClick(PointerEventData&) = 0; };
class PointerEnterHandler { public: virtual ~PointerEnterHandler() = default; virtual void onPointerEnter(PointerEventData&) = 0; };
class PointerExitHandler { public: virtual ~PointerExitHandler() = default; virtual void onPointerExit(PointerEventData&) = 0; };
class BeginDragHandler { public: virtual ~BeginDragHandler() = default; virtual void onBeginDrag(PointerEventData&) = 0; };
class DragHandler { public: virtual ~DragHandler() = default; virtual void onDrag(PointerEventData&) = 0; };
class EndDragHandler { public: virtual ~EndDragHandler() = default; virtual void onEndDrag(PointerEventData&) = 0; };

// ---- bindable methods
// A method that content can bind to an event: registered once per class and name, called
// with the binding's fixed argument when it has one, else with the event's own value.
struct EventArg {
  enum Kind { None, Bool, Int, Float, String } kind = None;
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  static EventArg from(bool v) { EventArg a; a.kind = Bool; a.b = v; a.i = v; a.f = v; return a; }
  static EventArg from(int v) { EventArg a; a.kind = Int; a.i = v; a.f = float(v); a.b = v != 0; return a; }
  static EventArg from(float v) { EventArg a; a.kind = Float; a.f = v; a.i = int(v); a.b = v != 0; return a; }
  static EventArg from(std::string v) { EventArg a; a.kind = String; a.s = std::move(v); return a; }
};

class MethodTable {
 public:
  using Fn = std::function<void(Component&, const EventArg&)>;
  // registerMethod<DoorsAnimation>("closeDoors", &DoorsAnimation::closeDoors) for
  // void(), void(bool), void(int), void(float) and void(const std::string&) members.
  template <class T> static void add(const std::string& name, void (T::*m)()) {
    put(T::kClassName, name, [m](Component& c, const EventArg&) { (dynamic_cast<T&>(c).*m)(); });
  }
  template <class T> static void add(const std::string& name, void (T::*m)(bool)) {
    put(T::kClassName, name, [m](Component& c, const EventArg& a) { (dynamic_cast<T&>(c).*m)(a.b); });
  }
  template <class T> static void add(const std::string& name, void (T::*m)(int)) {
    put(T::kClassName, name, [m](Component& c, const EventArg& a) { (dynamic_cast<T&>(c).*m)(a.i); });
  }
  template <class T> static void add(const std::string& name, void (T::*m)(float)) {
    put(T::kClassName, name, [m](Component& c, const EventArg& a) { (dynamic_cast<T&>(c).*m)(a.f); });
  }
  template <class T> static void add(const std::string& name, void (T::*m)(const std::string&)) {
    put(T::kClassName, name, [m](Component& c, const EventArg& a) { (dynamic_cast<T&>(c).*m)(a.s); });
  }
  static void put(const std::string& cls, const std::string& method, Fn fn);
  static const Fn* find(const std::string& cls, const std::string& method);
  // Calls `method` on the first component of `object` (any class) that has it; false if none.
  static bool callOnObject(GameObject& object, const std::string& method, const EventArg& arg);
};
template <class T, class M> void registerMethod(const std::string& name, M T::*m) { MethodTable::add<T>(name, m); }

// One content binding: {"target": "path", "component": "ClassName", "method": "name",
// "arg": value}. Without "component" the first component of the target that has the
// method is used; without "arg" the event's value is passed.
struct EventBinding {
  GameObject* target = nullptr;
  std::string component;
  std::string method;
  bool hasArg = false;
  EventArg arg;
};

namespace detail {
void invokeBinding(const EventBinding& b, const EventArg& value);
bool readBindings(std::vector<EventBinding>& out, const Json& j, LoadContext& ctx, std::string& err);
inline EventArg makeArg() { return {}; }
inline EventArg makeArg(bool v) { return EventArg::from(v); }
inline EventArg makeArg(int v) { return EventArg::from(v); }
inline EventArg makeArg(float v) { return EventArg::from(v); }
inline EventArg makeArg(const std::string& v) { return EventArg::from(v); }
}  // namespace detail

// Listeners run in the order added: content bindings first, then run-time listeners.
template <class... A> class UiEvent {
 public:
  using Listener = std::function<void(A...)>;
  void addListener(Listener l) { listeners_.push_back(std::move(l)); }
  // Removes run-time listeners only, as scenes keep their bindings.
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  std::vector<EventBinding>& bindings() { return bindings_; }
  const std::vector<EventBinding>& bindings() const { return bindings_; }
  void invoke(A... a) {
    auto bs = bindings_;  // a handler may change the lists
    for (auto& b : bs) detail::invokeBinding(b, detail::makeArg(a...));
    auto ls = listeners_;
    for (auto& l : ls) l(a...);
  }

 private:
  std::vector<Listener> listeners_;
  std::vector<EventBinding> bindings_;
};

// Registers an event field with the content loader: reg.add<Button>() ... then
// eventField(builder, "onClick", &Button::onClick).
template <class T, class... A>
void eventField(ClassBuilder<T>& b, const char* name, UiEvent<A...> T::*member) {
  b.custom(name, [member](T& o, const Json& j, LoadContext& ctx, std::string& e) {
    return detail::readBindings((o.*member).bindings(), j, ctx, e);
  });
}

}  // namespace kv
