/*
 * Walks a loaded scene once and collects every broken assumption as a sentence, instead of
 * stopping at the first. It checks the page switchers, then each entry on its own while noting the
 * skills and the default skin it meets, and last what the shop as a whole must sell. Nothing in
 * the scene is changed.
 */
#include "game/shop/shop_content_check.h"

#include <charconv>
#include <set>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/shop/shop_element.h"
#include "game/shop/shop_panel_controller.h"

namespace kv {

namespace {
// The skills the round and the menu read.
constexpr int kSkillsRead[] = {1, 2, 3, 4, 5, 6, 7, 8};

// The whole string must be a number: "12" passes, while "12a", " 12" and "" fail.
// ShopElement::skillId applies the same test, so an id accepted here also works there.
bool number(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

std::vector<std::string> checkShopContent(World& world) {
  std::vector<std::string> problems;
  auto entries = world.findObjectsOfType<ShopElement>(true);
  auto shops = world.findObjectsOfType<ShopPanelController>(true);
  // Entries without a switcher, or a switcher without entries, still count as a shop and are
  // checked.
  if (entries.empty() && shops.empty()) return problems;

  if (shops.size() != 1) problems.push_back("there are " + std::to_string(shops.size()) + " shops, not one");
  for (ShopPanelController* s : shops) {
    const std::pair<const char*, GameObject*> pages[] = {
        {"mainShopPanel", s->mainShopPanel},       {"ballsShopPanel", s->ballsShopPanel},
        {"skillsShopPanel", s->skillsShopPanel},   {"effectsShopPanel", s->effectsShopPanel},
        {"extrasShopPanel", s->extrasShopPanel},   {"veilShopLayer", s->veilShopLayer}};
    for (auto& [name, page] : pages)
      if (!page) problems.push_back(std::string("the shop has no ") + name);
    if (!s->shopTitle) problems.push_back("the shop has no title");
  }

  std::set<std::pair<std::string, std::string>> seen;
  std::set<int> skills;
  bool defaultSkin = false;
  for (ShopElement* e : entries) {
    GameObject& o = e->gameObject();
    std::string who = "entry '" + o.name + "' (" + e->groupId + " " + e->id + ")";
    // The insert fails for a pair already seen, so the first entry passes and each later copy is
    // reported. The same id in two groups is no duplicate.
    if (!seen.insert({e->groupId, e->id}).second) problems.push_back(who + " is on sale twice");
    Transform* panel = o.transform().find("Panel");
    if (!panel || !panel->gameObject().getComponentInChildren<UiText>(true))
      problems.push_back(who + " has no price text under \"Panel\"");
    else if (!panel->child(1))
      problems.push_back(who + " has no coin picture as child 1 of \"Panel\"");
    for (const char* child : {"ElementIMG", "LockIMG", "Panel Title"})
      if (!o.transform().find(child)) problems.push_back(who + " has no \"" + child + "\"");
    if (!o.getComponent<UiImage>()) problems.push_back(who + " has no background image");
    if (e->price < 0) problems.push_back(who + " has a price below 0");
    if (e->isSkill()) {
      int id = 0;
      // An id that is no number is not added to the set, so the skill it was meant to sell may be
      // reported as missing too.
      if (!number(e->id, id)) problems.push_back(who + " is a skill without a numeric id");
      else skills.insert(id);
      if (!e->skillLevelText) problems.push_back(who + " has no skill level label");
      if (e->limitLevel < 1) problems.push_back(who + " has a maximum level below 1");
    }
    if (e->groupId == "marble" && e->id == "1") defaultSkin = true;
  }
  // Checked after the loop, because only then are all sold skills known.
  for (int id : kSkillsRead)
    if (!skills.count(id)) problems.push_back("no shop entry sells skill " + std::to_string(id));
  if (!defaultSkin) problems.push_back("the default ball skin (\"1\" of \"marble\") is not in the shop");
  return problems;
}

}  // namespace kv
