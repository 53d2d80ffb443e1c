/*
 * Marks the button of the current language and switches language on request. Both paths turn a
 * language file name into a button index, which setSelectedPanel compares with each button's
 * position.
 */
#include "game/shell/language_panel_selector.h"

#include "engine/core/prefs.h"
#include "game/shell/localization_manager.h"

namespace kv {

void LanguagePanelSelector::onStart() {
  setSelectedPanel(parseLangToInt(prefs().getString("Language", LocalizationManager::ES)));
}

// Expects a file name such as LocalizationManager::EN, not a bare code: "en" matches nothing and
// gives 0, the Spanish button.
int LanguagePanelSelector::parseLangToInt(const std::string& lang) const {
  if (lang == LocalizationManager::EN) return 1;
  if (lang == LocalizationManager::LT) return 2;
  return 0;
}

void LanguagePanelSelector::setSelectedPanel(int lang) {
  for (size_t i = 0; i < languagePanels.size(); ++i) {
    Button* b = languagePanels[i];
    if (!b) continue;
    // The image on the button's own object is preferred; its target graphic is the fallback.
    auto* img = b->getComponent<UiImage>();
    if (!img) img = dynamic_cast<UiImage*>(b->targetGraphic);
    if (img) img->sprite = static_cast<int>(i) == lang ? panelSel : panel;
  }
}

void LanguagePanelSelector::setLanguage(const std::string& lang) {
  prefs().setString("Language", lang);
  // The table must be loaded before the refresh below, which makes the texts read from it.
  if (LocalizationManager::instance) LocalizationManager::instance->LoadLocalizedText(lang);
  setSelectedPanel(parseLangToInt(lang));
  if (LocalizationManager::instance) LocalizationManager::instance->refreshAllLocalizations();
}

}  // namespace kv
