// A shop entry's preview picture: the content's file when it exists, a circle of the
// entry's colour until then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/profile/profile_test_support.h"
#include "game/shop/shop_element.h"

namespace kv::testing {
namespace {

// The fixture supplies dir_, under which the test builds its own small content folder.
class ShopElementPicture : public ProfileTest {};

TEST_F(ShopElementPicture, TheFileWhenTheContentHasItElseAColouredCircle) {
  namespace fs = std::filesystem;
  // The file's body is three letters, not a real PNG image, so the result for marble_2 rests on
  // the file being there, not on its pixels.
  fs::create_directories(dir_ + "/content/ui/shop");
  { std::ofstream(dir_ + "/content/ui/shop/marble_2.png") << "png"; }
  // A saved profile has to exist first, because an entry redraws itself from a fresh load of it.
  PlayerData fresh;
  ASSERT_TRUE(SaveLoadManager::SavePrefs(fresh));

  World world;
  ComponentRegistry registry;
  Content content(world, registry, dir_ + "/content");
  world.setService(&content);

  auto make = [&](const std::string& picture, Color color) {
    GameObject* card = world.createObject("Card", nullptr, true);
    card->addComponent<UiImage>();
    GameObject* pic = world.createObject("ElementIMG", &card->transform());
    auto* img = pic->addComponent<UiImage>();
    auto* e = card->addComponent<ShopElement>();
    e->id = "x";
    e->groupId = "marble";
    e->picture = picture;
    e->pictureColor = color;
    // The fields are filled in before the build is finished, and the sprites are checked right
    // after it with no frame run.
    world.finishBuilding(*card);
    return img;
  };
  UiImage* present = make("ui/shop/marble_2", Color{1, 0, 0, 1});
  UiImage* missing = make("ui/shop/marble_3", Color{0, 1, 0, 1});
  EXPECT_EQ(present->sprite, "ui/shop/marble_2");
  // White, not the red passed in: pictureColor must not tint a real picture.
  EXPECT_EQ(present->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(missing->sprite, "circle");
  EXPECT_EQ(missing->color, (Color{0, 1, 0, 1}));
}

}  // namespace
}  // namespace kv::testing
