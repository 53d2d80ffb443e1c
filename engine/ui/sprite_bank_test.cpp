// Sprites from files: a plain name is a picture of textures/ui, a name with folders a
// picture at that place in the content folder, and a name that climbs out of the
// content folder is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

void writePicture(const fs::path& file, int w, int h) {
  fs::create_directories(file.parent_path());
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(size_t(w) * h * 4, 200);
  ASSERT_TRUE(writePng(file.string(), img));
}

TEST(SpriteBankFiles, NamesWithFoldersAreContentPathsThatStayInside) {
  fs::path root = fs::temp_directory_path() / ("kv-sprites-" + std::to_string(::getpid()));
  fs::remove_all(root);
  writePicture(root / "content/textures/ui/badge.png", 4, 2);
  writePicture(root / "content/ui/shop/marble_2.png", 8, 6);
  writePicture(root / "outside.png", 2, 2);

  std::vector<const UiTexture*> textures;
  SpriteBank bank(textures);
  bank.setContentDir((root / "content").string());

  const Sprite* badge = bank.find("badge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->size, Vec2(4, 2));
  const Sprite* marble = bank.find("ui/shop/marble_2");
  ASSERT_NE(marble, nullptr);
  EXPECT_EQ(marble->size, Vec2(8, 6));

  for (const char* name : {"ui/shop/marble_9", "../outside", "ui/../../outside", "/outside", "shop/marble_2"})
    EXPECT_EQ(bank.find(name), nullptr) << name;
  fs::remove_all(root);
}

}  // namespace
}  // namespace kv
