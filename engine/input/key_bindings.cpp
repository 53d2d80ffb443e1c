/*
 * Maps each declared action to one keyboard key. The table holds actions and their defaults, while
 * preferences hold only the keys that differ from them. Lookups work out the whole mapping afresh
 * from both, so a changed preference shows at the next call. Binding a key another action holds
 * swaps the two, which keeps keys unique.
 */
#include "engine/input/key_bindings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/core/prefs.h"

namespace kv::keys {
namespace {

std::vector<Action>& table() {
  static std::vector<Action> t = {
      {"steerUp", "w"}, {"steerDown", "s"}, {"steerLeft", "a"}, {"steerRight", "d"}};
  return t;
}

// The pointer goes into the table's vector, so a later declare() that adds an action can
// invalidate it.
const Action* find(const std::string& id) {
  for (auto& a : table())
    if (a.id == id) return &a;
  return nullptr;
}

std::string prefKey(const std::string& id) { return "Key." + id; }

// A stored name that bindable() rejects counts as no stored key, so the action falls back to its
// default.
std::string storedKey(const Action& a) {
  if (!prefs().hasKey(prefKey(a.id))) return {};
  std::string k = prefs().getString(prefKey(a.id));
  return bindable(k) ? k : std::string();
}

// Every action's key. Binding keeps keys unique, but a preference file edited by hand may
// give two actions one key: the first action with a stored key keeps it, and an action
// whose key is taken falls back to its default, or to no key when that is taken too.
std::map<std::string, std::string> effective() {
  std::map<std::string, std::string> out;
  std::set<std::string> used;
  for (auto& a : table())
    if (std::string k = storedKey(a); !k.empty() && used.insert(k).second) out[a.id] = k;
  // Defaults come second so that they can't take a key stored for a later action. With only "s"
  // stored for steerUp, steerDown finds its default "s" used and is left out of the map.
  for (auto& a : table())
    if (!out.count(a.id) && used.insert(a.defaultKey).second) out[a.id] = a.defaultKey;
  return out;
}

}  // namespace

// The first declaration of an id wins; repeating it leaves the default key as it was.
void declare(const std::string& id, const std::string& defaultKey) {
  if (!find(id)) table().push_back({id, defaultKey});
}

const std::vector<Action>& declared() { return table(); }

std::string bound(const std::string& id) {
  if (!find(id)) return {};
  auto all = effective();
  auto it = all.find(id);
  return it == all.end() ? std::string() : it->second;
}

std::string actionOf(const std::string& key) {
  if (key.empty()) return {};
  for (auto& [id, k] : effective())
    if (k == key) return id;
  return {};
}

bool bind(const std::string& id, const std::string& key) {
  if (!find(id) || !bindable(key)) return false;
  // Both lookups must precede the writes, which change what they return. Binding steerUp to "s"
  // from the defaults gives old "w" and holder steerDown, so steerDown then gets "w".
  const std::string old = bound(id);
  if (old == key) return true;
  const std::string holder = actionOf(key);
  auto store = [](const std::string& action, const std::string& k) {
    const Action* a = find(action);
    // A default is kept as the absence of a preference. An empty key, from an action that had
    // none, also clears the entry.
    if (k == a->defaultKey || k.empty()) {
      if (prefs().hasKey(prefKey(action))) prefs().deleteKey(prefKey(action));
    } else {
      prefs().setString(prefKey(action), k);
    }
  };
  store(id, key);
  if (!holder.empty()) store(holder, old);
  return true;
}

void resetAll() {
  for (auto& a : table())
    if (prefs().hasKey(prefKey(a.id))) prefs().deleteKey(prefKey(a.id));
}

bool bindable(const std::string& key) {
  if (key.empty() || key == "escape" || key == "f11") return false;
  if (key.rfind("gamepad ", 0) == 0 || key.rfind("mouse ", 0) == 0) return false;
  static const char* named[] = {"left", "right", "up", "down", "space", "return", "enter", "tab",
                                "backspace", "left shift", "right shift", "left ctrl", "page up",
                                "page down", "home", "end", "=", "-", "keypad +", "keypad -"};
  if (std::find(std::begin(named), std::end(named), key) != std::end(named)) return true;
  if (key.size() == 1) return std::isalnum(static_cast<unsigned char>(key[0])) != 0;
  // The length limit keeps the number to two digits, so stoi can't overflow; a lone "f" has
  // already returned as a letter.
  if (key[0] == 'f' && key.size() <= 3) {
    const std::string n = key.substr(1);
    if (!std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return false;
    const int i = std::stoi(n);
    return i >= 1 && i <= 12;
  }
  return false;
}

std::string capLabel(const std::string& key) {
  if (!bindable(key)) return {};
  if (key.size() == 1) {
    if (key == "=") return "+";
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
  }
  if (key[0] == 'f' && std::isdigit(static_cast<unsigned char>(key[1]))) return "F" + key.substr(1);
  if (key == "keypad +") return "Num +";
  if (key == "keypad -") return "Num -";
  // Other bindable keys, such as "space", give an empty label.
  return {};
}

}  // namespace kv::keys
