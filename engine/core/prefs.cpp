#include "engine/core/prefs.h"

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {

Prefs& prefs() {
  static Prefs p;
  return p;
}

void Prefs::open(const std::string& path) {
  path_ = path;
  ints_.clear();
  floats_.clear();
  strings_.clear();
  std::string err;
  auto text = files::readFile(path, &err, 1u << 20);
  if (!text) return;  // first run: every key has its default
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    logWarn("preferences in " + path + " are unreadable; using defaults");
    return;
  }
  auto section = [&](const char* name) -> const nlohmann::json* {
    auto it = j.find(name);
    return it != j.end() && it->is_object() ? &*it : nullptr;
  };
  if (auto* s = section("int"))
    for (auto& [k, v] : s->items())
      if (v.is_number_integer()) ints_[k] = v.get<int>();
  if (auto* s = section("float"))
    for (auto& [k, v] : s->items())
      if (v.is_number()) floats_[k] = v.get<float>();
  if (auto* s = section("text"))
    for (auto& [k, v] : s->items())
      if (v.is_string()) strings_[k] = v.get<std::string>();
}

int Prefs::getInt(const std::string& key, int def) const {
  auto it = ints_.find(key);
  return it == ints_.end() ? def : it->second;
}
float Prefs::getFloat(const std::string& key, float def) const {
  auto it = floats_.find(key);
  return it == floats_.end() ? def : it->second;
}
std::string Prefs::getString(const std::string& key, const std::string& def) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? def : it->second;
}
void Prefs::setInt(const std::string& key, int v) {
  auto it = ints_.find(key);
  if (it != ints_.end() && it->second == v) return;
  ints_[key] = v;
  save();
}
void Prefs::setFloat(const std::string& key, float v) {
  auto it = floats_.find(key);
  if (it != floats_.end() && it->second == v) return;
  floats_[key] = v;
  save();
}
void Prefs::setString(const std::string& key, const std::string& v) {
  auto it = strings_.find(key);
  if (it != strings_.end() && it->second == v) return;
  strings_[key] = v;
  save();
}
bool Prefs::hasKey(const std::string& key) const {
  return ints_.count(key) || floats_.count(key) || strings_.count(key);
}
void Prefs::deleteKey(const std::string& key) {
  if (ints_.erase(key) + floats_.erase(key) + strings_.erase(key)) save();
}
void Prefs::deleteAll() {
  ints_.clear();
  floats_.clear();
  strings_.clear();
  save();
}

void Prefs::save() {
  if (path_.empty()) return;
  nlohmann::json j = {{"int", ints_}, {"float", floats_}, {"text", strings_}};
  auto r = files::writeFileAtomic(path_, j.dump(1));
  if (!r) logWarn("cannot save preferences: " + r.error);
}

}  // namespace kv
