// The shop's pages: a main page with one button per kind of entry, and four item pages
// (ball skins, skills, effects, boosters). It switches between them, keeps the title
// ("Shop", or "Shop - <page>") and goes one step back at a time: from an item page to
// the main page, from the main page out of the shop.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace kv {

class ShopPanelController final : public Component {
  KV_COMPONENT(ShopPanelController)
 public:
  GameObject* mainShopPanel = nullptr;
  GameObject* ballsShopPanel = nullptr;
  GameObject* skillsShopPanel = nullptr;
  GameObject* effectsShopPanel = nullptr;
  GameObject* extrasShopPanel = nullptr;
  GameObject* veilShopLayer = nullptr;  // the dimming layer behind the shop
  UiText* shopTitle = nullptr;

  void onStart() override;

  // Button actions. The shop is this component's object; it opens and closes through
  // the MenuPanel beside it when there is one, so the back key and the menu's buttons
  // treat it as the other menu dialogs.
  void openShopPanel();
  void closeShopPanel();
  void openBallsPanel();
  void openSkillsPanel();
  void openEffectsPanel();
  void openExtrasPanel();

  bool onMainPage() const;
  // The scene's shop (found inactive too), or null.
  static ShopPanelController* find(World& world);

 private:
  void openPage(GameObject* page, const char* key);
  void showMainPage();
};

}  // namespace kv
