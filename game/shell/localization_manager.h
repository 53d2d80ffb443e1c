// The game's text table: one long-lived manager loads the chosen language file
// (content/lang/<file>) into a key -> text map and answers lookups. The chosen file
// name is the preference "Language"; the manager survives scene loads, and a later
// copy (the one a reloaded first scene brings) removes itself.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/core/object.h"

namespace kv {

// Components whose shown texts depend on the language, refreshed after a change.
class LanguageRefreshable {
 public:
  virtual ~LanguageRefreshable() = default;
  virtual void refreshLanguage() = 0;
};

struct LocalizationItem {
  std::string key;
  std::string value;
};
struct LocalizationData {
  std::vector<LocalizationItem> items;
};

class LocalizationManager final : public Component {
  KV_COMPONENT(LocalizationManager)
 public:
  static inline const std::string ES = "localizedText_es.json";
  static inline const std::string EN = "localizedText_en.json";
  static inline const std::string LT = "localizedText_lt.json";
  static inline LocalizationManager* instance = nullptr;

  std::map<std::string, std::string> localizedText;

  void onCreate() override;
  void onDestroy() override;

  // The text of `key` in the loaded language; none when the key is missing.
  std::optional<std::string> GetLocalizedValue(const std::string& key) const;
  // Replaces the table by the named file of the shipped language folder.
  void LoadLocalizedText(const std::string& fileName);
  // Every active LocalizedText, then every other LanguageRefreshable (ToggleBtn,
  // ControlType, ...) of the scene shows the current language.
  void refreshAllLocalizations();

  // "items": [{"key", "value"}]; none (and the reason) when the text is not such a document.
  static std::optional<LocalizationData> retrieveDataFromJson(const std::string& text, std::string* error = nullptr);
  // "es", "en", "lt" -> their file names; "" for anything else.
  static std::string fileForLanguageCode(const std::string& code);
  // The folder holding the language files (the content folder's "lang").
  std::string languageFolder() const;
};

// The text of `key`, or "" when there is no manager or no such key (code callers).
std::string localized(const std::string& key);

}  // namespace kv
