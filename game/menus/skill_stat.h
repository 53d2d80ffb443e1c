// One skill row of the statistics panel: the skill's icon and name, a bar filled to its
// level out of the shop's maximum, and "level / maximum". The row takes the maximum, the
// minimum player level and the figures of a new skill from the shop's entry of the same
// skill; where the shop offers no such entry it falls back to its own `entry` settings
// and creates no skill (a skill record made from figures the shop does not use would
// keep them for good).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/icon.h"
#include "game/menus/menu_refreshable.h"
#include "game/profile/player_data.h"

namespace kv {

// What the row needs of a shop entry of group "skill…".
struct SkillEntry {
  int price = 0;
  std::string description;
  float value = 0;
  int minLevel = 0;
  int limitLevel = 1;
  std::string picture;  // the sprite of the entry's "ElementIMG"; empty keeps the row's icon
  std::string glyph;    // or the icon-font glyph it shows
};

class SkillStat final : public Component, public MenuRefreshable {
  KV_COMPONENT(SkillStat)
 public:
  int id = 0;
  UiImage* icon = nullptr;
  UiIcon* iconGlyph = nullptr;  // the row's glyph, given the entry's when it shows one
  UiText* description = nullptr;
  UiImage* progressBar = nullptr;
  UiText* progressDetail = nullptr;
  GameObject* shopElementsContent = nullptr;  // the shop's skills page
  SkillEntry entry;                           // used while the shop has no entry for `id`

  // Working state: the shop's entry (or `entry`), and whether it came from the shop.
  SkillEntry skillElement;
  bool fromShop = false;
  std::optional<PlayerData> playerData;

  // How the shop's entry is found: by default the first active ShopElement under
  // `content` whose group starts with "skill" and whose id is `id` in decimal; tests may
  // stand in for the shop.
  using ShopEntryFinder = std::function<std::optional<SkillEntry>(GameObject& content, int id)>;
  static inline ShopEntryFinder findShopEntry;

  void onCreate() override;
  void refreshData() override;
  // The bar's fill and the detail text of a level out of a maximum (0 / M without a skill).
  static float fillOf(int level, int limit);
  static std::string detailOf(int level, int limit);
};

}  // namespace kv
