/*
 * Connects events described in content to C++ methods by name. Registration fills one process-wide
 * table keyed by class and method name; readBindings() turns JSON into bindings whose targets are
 * resolved later; invokeBinding() looks the method up at the time of the event and runs it through
 * the world's safeCall. A method must therefore be registered before the event fires, or the
 * binding logs a warning and does nothing.
 */
#include "engine/ui/events.h"

#include "engine/core/log.h"

namespace kv {

namespace {
// A function-local static is built on first use, so methods can be registered during static
// initialisation whatever the order of the source files.
std::map<std::string, std::map<std::string, MethodTable::Fn>>& table() {
  static std::map<std::string, std::map<std::string, MethodTable::Fn>> t;
  return t;
}
}  // namespace

// Registering the same class and method again replaces the function. Map entries do not move, so
// pointers returned by find() stay valid as more are added.
void MethodTable::put(const std::string& cls, const std::string& method, Fn fn) { table()[cls][method] = std::move(fn); }

// Uses find rather than [], so asking for an unknown name adds no entry.
const MethodTable::Fn* MethodTable::find(const std::string& cls, const std::string& method) {
  auto it = table().find(cls);
  if (it == table().end()) return nullptr;
  auto m = it->second.find(method);
  return m == it->second.end() ? nullptr : &m->second;
}

// True means that a method was found and handed to safeCall, not that it succeeded. It returns
// right after the call, so a handler that changes the component list does not disturb the loop.
bool MethodTable::callOnObject(GameObject& o, const std::string& method, const EventArg& arg) {
  for (auto& c : o.components()) {
    if (c->destroyed()) continue;
    if (auto* fn = find(c->className(), method)) {
      Component* comp = c.get();
      o.world().safeCall(comp, method.c_str(), [&] { (*fn)(*comp, arg); });
      return true;
    }
  }
  return false;
}

namespace detail {

void invokeBinding(const EventBinding& b, const EventArg& value) {
  // A target that is unresolved or already destroyed is skipped without a warning.
  if (!b.target || b.target->destroyed()) return;
  // A fixed argument wins over the event's value: with "arg": 3, an event sending true still
  // passes 3.
  const EventArg& arg = b.hasArg ? b.arg : value;
  if (b.component.empty()) {
    if (!MethodTable::callOnObject(*b.target, b.method, arg))
      logWarn("ui: no component of '" + b.target->name + "' has the method '" + b.method + "'");
    return;
  }
  const MethodTable::Fn* fn = MethodTable::find(b.component, b.method);
  if (!fn) {
    logWarn("ui: unknown method " + b.component + "." + b.method);
    return;
  }
  // If the target has several components of the class, the first live one gets the call.
  for (auto& c : b.target->components())
    if (!c->destroyed() && b.component == c->className()) {
      Component* comp = c.get();
      b.target->world().safeCall(comp, b.method.c_str(), [&] { (*fn)(*comp, arg); });
      return;
    }
  logWarn("ui: '" + b.target->name + "' has no " + b.component);
}

// Input that is not a list leaves out unchanged, while one bad entry empties the whole list.
bool readBindings(std::vector<EventBinding>& out, const Json& j, LoadContext& ctx, std::string& err) {
  if (!j.is_array()) {
    err = "expected a list of bindings";
    return false;
  }
  out.clear();
  out.resize(j.size());  // sized first: deferred references point into it
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& b = j[i];
    if (!b.is_object() || !b.contains("method") || !b["method"].is_string()) {
      err = "[" + std::to_string(i) + "]: a binding needs \"method\"";
      out.clear();
      return false;
    }
    EventBinding& e = out[i];
    e.method = b["method"].get<std::string>();
    if (b.contains("component") && b["component"].is_string()) e.component = b["component"].get<std::string>();
    if (b.contains("arg")) {
      const Json& a = b["arg"];
      e.hasArg = true;
      // Integers are tested before numbers in general, which include them: 3 becomes Int and 3.5
      // Float. Null, a list or an object counts as no argument, so the event's value is passed.
      if (a.is_boolean()) e.arg = EventArg::from(a.get<bool>());
      else if (a.is_number_integer()) e.arg = EventArg::from(a.get<int>());
      else if (a.is_number()) e.arg = EventArg::from(a.get<float>());
      else if (a.is_string()) e.arg = EventArg::from(a.get<std::string>());
      else e.hasArg = false;
    }
    std::string path = b.value("target", std::string("."));
    // By list and index, not by address: an override read later (a template copy's
    // "overrides") refills the list before these references resolve, and a slot's
    // address would then point into freed memory. The later read's own reference for the
    // same index resolves after this one and wins.
    std::vector<EventBinding>* list = &out;
    ctx.deferRef(path, [list, i](GameObject* g, std::string& er) {
      // The list may be shorter by the time this runs, for instance emptied by a bad entry, so the
      // index is checked again. The vector object itself must still exist then.
      if (i < list->size()) (*list)[i].target = g;
      if (!g) er = "binding target not found";
      return g != nullptr;
    });
  }
  return true;
}

}  // namespace detail
}  // namespace kv
