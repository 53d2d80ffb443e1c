// The language chooser: one button per language in chooser order (Spanish, English,
// Lithuanian); the chosen one wears `panelSel`, the others `panel`. Choosing stores the
// preference "Language", reloads the table and refreshes every text of the scene.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace kv {

class LanguagePanelSelector final : public Component {
  KV_COMPONENT(LanguagePanelSelector)
 public:
  std::vector<Button*> languagePanels;
  std::string panel;     // sprite of an unselected button
  std::string panelSel;  // sprite of the selected button

  void onStart() override;
  void setLanguage(const std::string& lang);
  int parseLangToInt(const std::string& lang) const;
  void setSelectedPanel(int lang);
};

}  // namespace kv
