/*
 * Settles a skill row's figures once in onCreate and then draws the player's level against them.
 * The figures come from the matching shop entry or the row's own settings, and a missing skill may
 * be added to the profile and saved on the way. Later refreshData calls reload the profile but
 * keep the figures and icons chosen at creation.
 */
#include "game/menus/skill_stat.h"

#include "engine/core/log.h"
#include "game/menus/stat.h"
#include "game/profile/save_load_manager.h"
#include "game/shop/shop_element.h"

namespace kv {

namespace {

// The first entry of group "skill…" and this id under the shop's skills page. The page is
// hidden until the shop opens it, so an entry counts as active when it is itself.
std::optional<SkillEntry> shopEntryOf(GameObject& content, int id) {
  for (ShopElement* e : content.getComponentsInChildren<ShopElement>(true)) {
    if (!e->gameObject().activeSelf() || !e->enabled()) continue;
    // Searching back from position 0 makes this a prefix test: "skills" passes, "myskill" does
    // not.
    if (e->groupId.rfind("skill", 0) != 0 || e->id != std::to_string(id)) continue;
    SkillEntry out{e->price, e->shownDescription(), e->value, e->minLevel, e->limitLevel, "", ""};
    if (Transform* pic = e->transform().find("ElementIMG")) {
      if (auto* img = pic->gameObject().getComponent<UiImage>()) out.picture = img->sprite;
      if (auto* glyph = pic->gameObject().getComponent<UiIcon>()) out.glyph = glyph->icon;
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace

// Level 3 of 5 fills 0.6 of the bar; a limit of 0 gives an empty bar instead of a division by
// zero.
float SkillStat::fillOf(int level, int limit) {
  return limit != 0 ? static_cast<float>(level) / static_cast<float>(limit) : 0.f;
}

std::string SkillStat::detailOf(int level, int limit) { return std::to_string(level) + " / " + std::to_string(limit); }

void SkillStat::onCreate() {
  // 1.
  std::optional<SkillEntry> shop;
  if (shopElementsContent) shop = (findShopEntry ? findShopEntry : shopEntryOf)(*shopElementsContent, id);
  fromShop = shop.has_value();
  skillElement = shop ? *shop : entry;

  // 2. Only the shop's figures make a new skill record (see the header).
  playerData = shownProfile(world());
  if (playerData && fromShop && !playerData->getSkill(id)) {
    playerData->skills.emplace_back(id, skillElement.price, skillElement.description, skillElement.value);
    // A failed save is only logged. The row still shows level 0, whether the profile reloaded by
    // refreshData has the new record or not.
    if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("SkillStat: profile not saved: " + r.error);
    logWarn("SkillStat: the profile had no skill " + std::to_string(id) + "; it starts at level 0");
  }

  // 3.
  if (playerData && playerData->getLevel() < skillElement.minLevel) {
    gameObject().setActive(false);
    return;
  }
  // 4.
  if (icon && !skillElement.picture.empty()) icon->sprite = skillElement.picture;
  if (iconGlyph && !skillElement.glyph.empty()) iconGlyph->icon = skillElement.glyph;
  // 5.
  refreshData();
}

void SkillStat::refreshData() {
  // Keeps the last copy when no profile can be had now, so the row does not drop back to level 0.
  if (auto p = shownProfile(world())) playerData = std::move(p);
  const int M = skillElement.limitLevel;
  const Skill* s = playerData ? playerData->getSkill(id) : nullptr;
  const int L = s ? s->Level() : 0;
  if (progressBar) progressBar->fillAmount = fillOf(L, M);
  if (progressDetail) progressDetail->text = detailOf(L, M);
}

}  // namespace kv
