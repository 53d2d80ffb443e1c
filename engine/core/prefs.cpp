/*
 * Keeps settings in three sorted maps, one per type, and mirrors them to a JSON file. open empties
 * the maps, then readText fills them; when that fails on a writable store, keepAside moves the
 * file away before a later save can replace it. A setter that changes something calls save, which
 * writes the whole text from toText. path_ and writable_ decide whether save touches the disk, so
 * a store that was never opened lives in memory.
 */
#include "engine/core/prefs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"

namespace kv {

Prefs& prefs() {
  static Prefs p;
  return p;
}

namespace {
// Copies of unreadable settings files kept beside them; past this many the file is left
// where it is and this session's changes stay in memory.
constexpr int kMaxDamagedCopies = 5;

// For prefs.json, 1 gives prefs.json.damaged and 2 gives prefs.json.damaged.2.
std::string damagedName(const std::string& path, int i) {
  return path + ".damaged" + (i == 1 ? std::string() : "." + std::to_string(i));
}
}  // namespace

void Prefs::open(const std::string& path, bool readOnly) {
  path_ = path;
  writable_ = !readOnly;
  ints_.clear();
  floats_.clear();
  strings_.clear();
  struct stat st {};
  // Only a name that does not exist counts as a first run. lstat does not follow links, so a
  // dangling link goes on to the read, fails there and is treated as unreadable.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return;  // first run: every key has its default
  std::string err;
  auto text = files::readFile(path, &err, kMaxFileBytes);
  if (!text || !readText(*text, &err)) {
    if (readOnly) logWarn("preferences in " + path_ + " are unreadable (" + err + "); using defaults");
    else keepAside(err);
  }
}

bool Prefs::readText(std::string_view text, std::string* error) {
  ints_.clear();
  floats_.clear();
  strings_.clear();
  constexpr size_t kDepth = 16;  // the file has two levels
  // Depth is checked on the raw text, before the parser builds anything from it.
  if (!jsonDepthWithin(text, kDepth)) {
    if (error) *error = jsonTooDeepMessage(kDepth);
    return false;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a settings object";
    return false;
  }
  auto section = [&](const char* name) -> const nlohmann::json* {
    auto it = j.find(name);
    return it != j.end() && it->is_object() ? &*it : nullptr;
  };
  // Entries of the wrong type or out of range are dropped one by one and the rest still load. An
  // int of 3000000000 is above 2147483647, so its key is left out and getInt returns the caller's
  // default.
  if (auto* s = section("int"))
    for (auto& [k, v] : s->items())
      if (v.is_number_integer() && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        ints_[k] = v.get<int>();
  if (auto* s = section("float"))
    for (auto& [k, v] : s->items())
      if (v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()) floats_[k] = v.get<float>();
  if (auto* s = section("text"))
    for (auto& [k, v] : s->items())
      if (v.is_string()) strings_[k] = v.get<std::string>();
  return true;
}

std::string Prefs::toText() const {
  // The maps are sorted by key, so equal contents give equal text; the fuzz target compares two
  // such texts.
  nlohmann::json j = {{"int", ints_}, {"float", floats_}, {"text", strings_}};
  // Text that is not UTF-8 (only a caller can put it there) is replaced, never a throw.
  return j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The first change would replace the file with defaults, so an unreadable file moves to
// a free "<name>.damaged[.N]" first; a name already taken is never written over.
void Prefs::keepAside(const std::string& why) {
  for (int i = 1; i <= kMaxDamagedCopies; ++i) {
    std::string dest = damagedName(path_, i);
    struct stat st {};
    // A name counts as free only when lstat says it does not exist. Any other error, such as a
    // denied lookup, is taken as occupied.
    if (::lstat(dest.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (auto r = files::renameFile(path_, dest); r) {
      logWarn("preferences in " + path_ + " are unreadable (" + why + "); kept as " + dest + ", using defaults");
      return;
    } else {
      logWarn("preferences in " + path_ + " are unreadable (" + why + ") and cannot be moved aside (" + r.error +
              "); using defaults, and changes are not saved this session");
      writable_ = false;
      return;
    }
  }
  logWarn("preferences in " + path_ + " are unreadable (" + why + ") and " + std::to_string(kMaxDamagedCopies) +
          " damaged copies are kept already; using defaults, and changes are not saved this session");
  writable_ = false;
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
  // Setting the value already stored must not cost a file write.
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
  // Added up rather than joined with ||, which would stop at the first hit: the same key may sit
  // in all three maps, and each copy has to go before the single save.
  if (ints_.erase(key) + floats_.erase(key) + strings_.erase(key)) save();
}
void Prefs::deleteAll() {
  ints_.clear();
  floats_.clear();
  strings_.clear();
  save();
}

void Prefs::save() {
  if (path_.empty() || !writable_) return;
  auto r = files::writeFileAtomic(path_, toText());
  // A failed write keeps the new value in memory, and the next change writes the whole store
  // again.
  if (!r) logWarn("cannot save preferences: " + r.error);
}

}  // namespace kv
