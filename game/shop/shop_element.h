// One entry of the shop: a booster pack (groups "jump", "speed", "shield": one more
// booster per purchase), a skill upgrade (group "skill": one level per purchase up to
// limitLevel, the price growing with the level), or a collectable item (any other group:
// bought once, then tapped to select it, one selected item per group). Everything it
// shows is redrawn from a fresh load of the profile; every purchase asks first, is saved
// at once and reported to the analytics service.
//
// Children it addresses by name: "Panel" (the price: its first text descendant, a coin
// picture as its child 1, also reached as "Panel/Image"), "ElementIMG" (the entry's
// picture), "Panel Title" (its name) and "LockIMG" (shown below minLevel).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

class ModalPanel;

class ShopElement final : public Component, public MenuRefreshable {
  KV_COMPONENT(ShopElement)
 public:
  // Scene settings.
  std::string id;       // within the group; a skill's numeric id in decimal
  std::string groupId;  // "jump", "speed", "shield", "skill", or an item group ("marble", "effect")
  int price = 0;        // base price in coins
  int minLevel = 1;
  // The entry's name in the confirmation question: the text of descriptionKey in the
  // chosen language when that is set, else `description` as it stands.
  std::string description;
  std::string descriptionKey;
  // Backgrounds: not selected, and selected (items) or at the maximum level (skills).
  std::string normalPanel = "rounded";
  std::string selectedPanel = "rounded";
  Color normalColor{0.14f, 0.18f, 0.32f, 1};
  Color selectedColor{0.16f, 0.45f, 0.75f, 1};
  float value = 0;     // a skill's effect per level, given to the record it creates
  int limitLevel = 1;  // a skill's maximum level
  UiText* skillLevelText = nullptr;
  ModalPanel* modalPanel = nullptr;
  // The preview picture drawn into "ElementIMG" (a sprite path such as "ui/shop/marble_2");
  // while the content lacks the file, a circle of pictureColor stands in for it.
  std::string picture;
  Color pictureColor{1, 1, 1, 1};

  // Working state.
  int priceAux = 0;
  GameObject* pricePanel = nullptr;
  UiImage* currentPanel = nullptr;
  bool bought = false;
  std::optional<PlayerData> playerData;
  std::function<void()> yesAction, noAction;

  void onCreate() override;

  void buyOrSelect();
  void refreshData() override;
  void checkShopElement();
  void checkSkillLevel();
  void setSelected(bool selected);
  void setBought(bool b);
  const std::string& getId() const { return id; }
  bool getBought() const { return bought; }
  void yesActionFunction();

  bool isSkill() const { return groupId == "skill"; }
  bool isBooster() const { return groupId == "jump" || groupId == "speed" || groupId == "shield"; }
  bool isLocked() const { return locked_; }
  // The name as the confirmation question shows it.
  std::string shownDescription() const;

 private:
  void loadProfile();
  bool saveProfile();
  void setPriceText(const std::string& t);
  void setBackground(bool selected);
  void applyLock(bool locked);
  // The skill id, or nullopt when `id` is not a whole number.
  std::optional<int> skillId() const;

  bool locked_ = false;
  bool looksKept_ = false;
  Color buttonColor_{1, 1, 1, 1};
  Color pictureColorShown_{1, 1, 1, 1};
};

}  // namespace kv
