/*
 * Writes the table's text for `key` into the UiText beside it, whenever the component is enabled
 * or the language is refreshed.
 */
#include "game/shell/localized_text.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace kv {

void LocalizedText::refreshData() {
  auto* label = getComponent<UiText>();
  // Without a manager the label keeps the text it has.
  if (!LocalizationManager::instance) {
    logWarn("NO ESTÁ CARGADO EL MÓDULO DE TRADUCCIÓN!: no LocalizationManager instance (key '" + key + "')");
    return;
  }
  if (!label) return;
  if (auto text = LocalizationManager::instance->GetLocalizedValue(key))
    label->text = *text;
  else
    label->text = "<>" + label->text;
}

}  // namespace kv
