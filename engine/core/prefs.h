// The typed preference store: int, float and text values by key, kept as one JSON
// file in the data folder and rewritten atomically on every change. A file that cannot be
// read (damaged, too large, unreadable) is moved aside once as prefs.json.damaged (numbered
// when that name is taken), logged, and every key falls back to the caller's default.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace kv {

class Prefs {
 public:
  Prefs() = default;  // in memory only until open() is called
  static constexpr size_t kMaxFileBytes = 1u << 20;
  // Loads `path` (missing is fine); later changes are written back to it, unless
  // `readOnly` (another program owns the file): then they stay in memory.
  void open(const std::string& path, bool readOnly = false);

  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0.f) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  void setInt(const std::string& key, int v);
  void setFloat(const std::string& key, float v);
  void setString(const std::string& key, const std::string& v);
  bool hasKey(const std::string& key) const;
  void deleteKey(const std::string& key);
  void deleteAll();
  // The file's contents: readText replaces every value (false, and why, for text that is
  // not a settings file, leaving the store empty); toText is what a save writes.
  bool readText(std::string_view text, std::string* error = nullptr);
  std::string toText() const;
  const std::string& path() const { return path_; }
  // False when an unreadable file could not be moved aside: changes then stay in memory.
  bool writable() const { return writable_; }

 private:
  void save();
  void keepAside(const std::string& why);
  std::string path_;
  bool writable_ = true;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::string> strings_;
};

// The process-wide store the game's settings use.
Prefs& prefs();

}  // namespace kv
