/*
 * Picks the language at start, loads its file into the key table and makes the scene's texts
 * redraw from it. The stored choice, the device's language and Spanish are tried in that order.
 * Loading and redrawing are separate steps, so a caller that changes the language must load first
 * and then call refreshAllLocalizations. Components read the table through `instance`, either
 * directly or through localized().
 */
#include "game/shell/localization_manager.h"

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/locale.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"

namespace kv {

void LocalizationManager::onCreate() {
  if (!instance) {
    instance = this;
  } else if (instance != this) {
    world().destroy(&gameObject());
  }
  world().keep(&gameObject());
  // No choice yet: the device's language when the game has it, else Spanish.
  std::string lang = prefs().getString("Language", "");
  // A device set to "en" yields "en", which is turned into the file name and stored below. For an
  // unsupported code such as "fr" the Spanish file name is used but not stored, so the device is
  // asked again at the next start.
  if (lang.empty()) {
    std::string sys = systemLanguageCode();
    lang = fileForLanguageCode(sys).empty() ? ES : sys;
  }
  // The command line (--lang es|en|lt) stores the bare code; the preference holds file names.
  if (std::string file = fileForLanguageCode(lang); !file.empty()) {
    // A value that is already a file name gives "" from fileForLanguageCode and is left as it
    // stands.
    lang = file;
    prefs().setString("Language", lang);
  }
  LoadLocalizedText(lang);
  refreshAllLocalizations();
}

void LocalizationManager::onDestroy() {
  // Only the recorded manager clears the pointer; a copy going away must leave it alone.
  if (instance == this) instance = nullptr;
}

std::optional<std::string> LocalizationManager::GetLocalizedValue(const std::string& key) const {
  auto it = localizedText.find(key);
  if (it == localizedText.end()) return std::nullopt;
  return it->second;
}

std::string LocalizationManager::fileForLanguageCode(const std::string& code) {
  if (code == "es") return ES;
  if (code == "en") return EN;
  if (code == "lt") return LT;
  return "";
}

std::string LocalizationManager::languageFolder() const {
  if (auto* c = world().service<Content>()) return files::join(c->dir(), "lang");
  return "lang";
}

std::optional<LocalizationData> LocalizationManager::retrieveDataFromJson(const std::string& text,
                                                                          std::string* error) {
  // Nesting depth is checked before the parser sees the text.
  if (!jsonDepthWithin(text)) {
    if (error) *error = jsonTooDeepMessage();
    return std::nullopt;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  auto items = doc.find("items");
  if (items == doc.end() || !items->is_array()) {
    if (error) *error = "no \"items\" list";
    return std::nullopt;
  }
  LocalizationData data;
  for (const auto& it : *items) {
    // A faulty entry is dropped by itself, so one bad line does not cost the whole language.
    if (!it.is_object()) continue;
    auto k = it.find("key");
    auto v = it.find("value");
    if (k == it.end() || v == it.end() || !k->is_string() || !v->is_string()) continue;
    data.items.push_back({k->get<std::string>(), v->get<std::string>()});
  }
  return data;
}

void LocalizationManager::LoadLocalizedText(const std::string& fileName) {
  // Cleared before anything can fail: after a failed load the table is empty, and no text of the
  // former language remains.
  localizedText.clear();
  // The preference is untrusted: only a plain file name inside the language folder.
  bool plainName = !fileName.empty() && fileName.find('/') == std::string::npos &&
                   fileName.find('\\') == std::string::npos && fileName != "." && fileName != "..";
  std::optional<std::string> text;
  if (plainName) text = files::readFile(files::join(languageFolder(), fileName), nullptr, 4u << 20);
  if (!text) {
    logError("Cannot find file!");
    return;
  }
  std::string err;
  auto data = retrieveDataFromJson(*text, &err);
  if (!data) {
    logError("Cannot read language file " + fileName + ": " + err);
    return;
  }
  for (auto& item : data->items)
    if (!localizedText.emplace(item.key, item.value).second)
      logWarn("Language file " + fileName + ": key '" + item.key + "' appears twice; the first is kept");
  logInfo("Data loaded, dictionary contains: " + std::to_string(localizedText.size()) + " entries");
}

void LocalizationManager::refreshAllLocalizations() {
  // Static texts first, then the labels that components compose (toggles, control buttons).
  auto all = world().findObjectsOfType<LanguageRefreshable>();
  // An object with both a LocalizedText and a composing component ends up with the composed text,
  // because that one writes second.
  for (int pass = 0; pass < 2; ++pass)
    for (auto* r : all) {
      // LanguageRefreshable is not a Component, so a cross-cast is needed to ask for the destroyed
      // state and class name.
      auto* c = dynamic_cast<Component*>(r);
      if (!c || c->destroyed() || (std::string_view(c->className()) == "LocalizedText") != (pass == 0)) continue;
      world().safeCall(c, "refreshLanguage", [r] { r->refreshLanguage(); });
    }
}

std::string localized(const std::string& key) {
  if (!LocalizationManager::instance) return "";
  return LocalizationManager::instance->GetLocalizedValue(key).value_or("");
}

}  // namespace kv
