/*
 * Declares the game's default keys and turns a bound key into a readable name, trying the key's
 * cap label first, then the language table.
 */
#include "game/shell/key_names.h"

#include "engine/input/key_bindings.h"
#include "game/shell/localization_manager.h"

namespace kv {

void declareGameKeys() {
  for (auto& [id, key] : {std::pair{"cameraLeft", "q"}, {"cameraRight", "e"}, {"jump", "space"},
                          {"speed", "left shift"}, {"shield", "f"}, {"pause", "p"}, {"map", "m"}})
    keys::declare(id, key);
}

std::string keyDisplayName(const std::string& key) {
  if (std::string cap = keys::capLabel(key); !cap.empty()) return cap;
  // Named keys have a text each: "key_" + the name with spaces as underscores.
  std::string textKey = "key_" + key;
  // For example "left shift" becomes "key_left_shift", the form looked up in the table.
  for (char& c : textKey)
    if (c == ' ') c = '_';
  std::string text = localized(textKey);
  return text.empty() ? key : text;
}

std::string boundKeyName(const std::string& action) {
  std::string key = keys::bound(action);
  // An action with no key gives "" and skips the lookup.
  return key.empty() ? std::string() : keyDisplayName(key);
}

}  // namespace kv
