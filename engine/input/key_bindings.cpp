#include "engine/input/key_bindings.h"

#include <algorithm>
#include <cctype>

#include "engine/core/prefs.h"

namespace kv::keys {
namespace {

std::vector<Action>& table() {
  static std::vector<Action> t = {
      {"steerUp", "w"}, {"steerDown", "s"}, {"steerLeft", "a"}, {"steerRight", "d"}};
  return t;
}

const Action* find(const std::string& id) {
  for (auto& a : table())
    if (a.id == id) return &a;
  return nullptr;
}

std::string prefKey(const std::string& id) { return "Key." + id; }

}  // namespace

void declare(const std::string& id, const std::string& defaultKey) {
  if (!find(id)) table().push_back({id, defaultKey});
}

const std::vector<Action>& declared() { return table(); }

std::string bound(const std::string& id) {
  const Action* a = find(id);
  if (!a) return {};
  std::string k = prefs().getString(prefKey(id), a->defaultKey);
  return bindable(k) ? k : a->defaultKey;
}

std::string actionOf(const std::string& key) {
  for (auto& a : table())
    if (bound(a.id) == key) return a.id;
  return {};
}

bool bind(const std::string& id, const std::string& key) {
  if (!find(id) || !bindable(key)) return false;
  const std::string old = bound(id);
  if (old == key) return true;
  const std::string holder = actionOf(key);
  auto store = [](const std::string& action, const std::string& k) {
    const Action* a = find(action);
    if (k == a->defaultKey) prefs().deleteKey(prefKey(action));
    else prefs().setString(prefKey(action), k);
  };
  if (!holder.empty()) store(holder, old);
  store(id, key);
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
  return {};
}

}  // namespace kv::keys
