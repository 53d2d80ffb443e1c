/*
 * Tells the content loader which shop fields a content file may set and which shop methods it may
 * bind, by pairing a text name with a member pointer. Values flow from the file into the
 * components through these names, and bound events reach the methods the same way.
 */
#include "game/shop/register.h"

#include "engine/ui/events.h"
#include "game/shell/modal_panel.h"
#include "game/shop/shop_element.h"
#include "game/shop/shop_panel_controller.h"

namespace kv {

void registerShopComponents(ComponentRegistry& reg) {
  // The strings are the names content files use, so renaming one breaks the files that use it,
  // while a C++ member can be renamed freely if its string stays. State worked out at run time,
  // such as bought or priceAux, is not registered and cannot be set from content.
  reg.add<ShopElement>()
      .field("id", &ShopElement::id)
      .field("groupId", &ShopElement::groupId)
      .field("price", &ShopElement::price)
      .field("minLevel", &ShopElement::minLevel)
      .field("description", &ShopElement::description)
      .field("descriptionKey", &ShopElement::descriptionKey)
      .field("normalPanel", &ShopElement::normalPanel)
      .field("selectedPanel", &ShopElement::selectedPanel)
      .field("normalColor", &ShopElement::normalColor)
      .field("selectedColor", &ShopElement::selectedColor)
      .field("value", &ShopElement::value)
      .field("limitLevel", &ShopElement::limitLevel)
      .field("skillLevelText", &ShopElement::skillLevelText)
      .field("modalPanel", &ShopElement::modalPanel)
      .field("picture", &ShopElement::picture)
      .field("pictureColor", &ShopElement::pictureColor);
  // buyOrSelect is the entry's press action; the other two redraw the entry, refreshData also
  // reading its picture again before it calls checkShopElement.
  registerMethod<ShopElement>("buyOrSelect", &ShopElement::buyOrSelect);
  registerMethod<ShopElement>("refreshData", &ShopElement::refreshData);
  registerMethod<ShopElement>("checkShopElement", &ShopElement::checkShopElement);

  // checkShopContent reports each of these seven references when it is left unset, so a new page
  // added here needs a line there as well.
  reg.add<ShopPanelController>()
      .field("mainShopPanel", &ShopPanelController::mainShopPanel)
      .field("ballsShopPanel", &ShopPanelController::ballsShopPanel)
      .field("skillsShopPanel", &ShopPanelController::skillsShopPanel)
      .field("effectsShopPanel", &ShopPanelController::effectsShopPanel)
      .field("extrasShopPanel", &ShopPanelController::extrasShopPanel)
      .field("veilShopLayer", &ShopPanelController::veilShopLayer)
      .field("shopTitle", &ShopPanelController::shopTitle);
  registerMethod<ShopPanelController>("openShopPanel", &ShopPanelController::openShopPanel);
  registerMethod<ShopPanelController>("closeShopPanel", &ShopPanelController::closeShopPanel);
  registerMethod<ShopPanelController>("openBallsPanel", &ShopPanelController::openBallsPanel);
  registerMethod<ShopPanelController>("openSkillsPanel", &ShopPanelController::openSkillsPanel);
  registerMethod<ShopPanelController>("openEffectsPanel", &ShopPanelController::openEffectsPanel);
  registerMethod<ShopPanelController>("openExtrasPanel", &ShopPanelController::openExtrasPanel);
}

}  // namespace kv
