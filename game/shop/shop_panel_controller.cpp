/*
 * Switches the shop between its main page and four item pages by turning objects on and off. Every
 * item page opens through one shared routine, which also redraws that page's entries. Whether the
 * main page is active decides if closing leaves the shop or only steps back.
 */
#include "game/shop/shop_panel_controller.h"

#include "engine/core/world.h"
#include "game/menus/menu_panel.h"
#include "game/shell/localization_manager.h"
#include "game/shop/shop_element.h"

namespace kv {

namespace {
void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

ShopPanelController* ShopPanelController::find(World& world) {
  return world.findObjectOfType<ShopPanelController>(true);
}

// Leaves the title alone, so callers set it themselves.
void ShopPanelController::showMainPage() {
  for (GameObject* p : {ballsShopPanel, skillsShopPanel, effectsShopPanel, extrasShopPanel}) show(p, false);
  show(mainShopPanel, true);
}

void ShopPanelController::onStart() { showMainPage(); }

// With no main page set this is true, so closing still leaves the shop.
bool ShopPanelController::onMainPage() const { return !mainShopPanel || mainShopPanel->activeSelf(); }

void ShopPanelController::openShopPanel() {
  if (auto* panel = getComponent<MenuPanel>()) panel->openPanel();
  else gameObject().setActive(true);
  showMainPage();
  show(veilShopLayer, true);
  if (shopTitle) shopTitle->text = localized("shop_sep");
}

void ShopPanelController::closeShopPanel() {
  if (onMainPage()) {
    show(veilShopLayer, false);
    if (auto* panel = getComponent<MenuPanel>()) panel->closePanel();
    else gameObject().setActive(false);
    return;
  }
  showMainPage();
  if (shopTitle) shopTitle->text = localized("shop_sep");
}

// Does not hide the other item pages; showMainPage has done that before.
void ShopPanelController::openPage(GameObject* page, const char* key) {
  show(page, true);
  show(mainShopPanel, false);
  if (shopTitle) shopTitle->text = localized("shop_sep") + " - " + localized(key);
  // Entries are checked again at each opening, since the profile may have changed meanwhile.
  if (page)
    for (ShopElement* e : page->getComponentsInChildren<ShopElement>()) e->checkShopElement();
}

void ShopPanelController::openBallsPanel() { openPage(ballsShopPanel, "shop_main_balls"); }
void ShopPanelController::openSkillsPanel() { openPage(skillsShopPanel, "shop_main_skills"); }
void ShopPanelController::openEffectsPanel() { openPage(effectsShopPanel, "shop_main_fx"); }
void ShopPanelController::openExtrasPanel() { openPage(extrasShopPanel, "shop_main_boosters"); }

}  // namespace kv
