// The shop's content check on a small hand-built shop: what a broken entry is reported
// for, and that a complete one passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/shop/shop_content_check.h"
#include "game/shop/shop_element.h"
#include "game/shop/shop_panel_controller.h"

namespace kv {
namespace {

// Builds a shop that passes the check before each test, so a test only has to add or spoil one
// thing and look for its message.
class ShopContentCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inactive, so nothing runs: the check only reads the settings and the tree.
    root = world.createObject("Shop");
    root->setActive(false);
    auto* shop = root->addComponent<ShopPanelController>();
    // The array holds the addresses of the members, so each page is created and stored in one
    // pass.
    for (GameObject** page : {&shop->mainShopPanel, &shop->ballsShopPanel, &shop->skillsShopPanel,
                              &shop->effectsShopPanel, &shop->extrasShopPanel, &shop->veilShopLayer})
      *page = world.createObject("Page", &root->transform());
    shop->shopTitle = world.createObject("Title", &root->transform())->addComponent<UiText>();
    entry("marble", "1");
    // Ids 1 to 8 are exactly the skills the check asks for.
    for (int id = 1; id <= 8; ++id) entry("skill", std::to_string(id));
  }
  // Makes an entry with everything the check looks for. The text is created before the image,
  // which makes the image child 1 of "Panel"; with coin false there is no child 1.
  ShopElement* entry(const std::string& group, const std::string& id, bool coin = true) {
    GameObject* o = world.createObject("Entry", &root->transform());
    o->addComponent<UiImage>();
    GameObject* panel = world.createObject("Panel", &o->transform());
    world.createObject("Text", &panel->transform())->addComponent<UiText>();
    if (coin) world.createObject("Image", &panel->transform());
    for (const char* n : {"ElementIMG", "LockIMG", "Panel Title"}) world.createObject(n, &o->transform());
    auto* e = o->addComponent<ShopElement>();
    e->groupId = group;
    e->id = id;
    if (group == "skill") e->skillLevelText = world.createObject("Level", &o->transform())->addComponent<UiText>();
    return e;
  }
  // Runs the check afresh on each call and matches a part of a message, so tests do not depend on
  // the full wording or the order.
  bool reports(const std::string& part) {
    auto p = checkShopContent(world);
    return std::any_of(p.begin(), p.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }
  World world;
  GameObject* root = nullptr;
};

// Comparing with an empty list, rather than testing for emptiness, makes a failure print the
// problems found.
TEST_F(ShopContentCheck, ACompleteShopPasses) { EXPECT_EQ(checkShopContent(world), std::vector<std::string>{}); }

TEST_F(ShopContentCheck, EachBrokenPromiseIsReported) {
  entry("skill", "x");
  entry("effect", "a");
  entry("effect", "a");
  entry("jump", "1", false);
  // Skill 9 is outside the required ids, so its maximum level of 0 is the only thing wrong with
  // it.
  ShopElement* full = entry("skill", "9");
  full->limitLevel = 0;
  // Moving entry 7 to the group "skills" takes skill 7 off sale although the entry is still there.
  for (ShopElement* e : world.findObjectsOfType<ShopElement>(true))
    if (e->id == "7") e->groupId = "skills";
  EXPECT_TRUE(reports("is a skill without a numeric id"));
  EXPECT_TRUE(reports("(effect a) is on sale twice"));
  EXPECT_TRUE(reports("no coin picture"));
  EXPECT_TRUE(reports("maximum level below 1"));
  EXPECT_TRUE(reports("no shop entry sells skill 7"));
  // Entry 8 was left alone: neither a missing skill 8 nor a fault of the entry "(skill 8)" may
  // appear.
  EXPECT_FALSE(reports("skill 8"));
}

}  // namespace
}  // namespace kv
