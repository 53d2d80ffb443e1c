// The helpers that build a panel in code: where a placed and a stretched object land, the
// one-line label, and the overlay root that draws over a content panel and takes its
// presses.
#include "engine/ui/panel_builder.h"

#include "engine/ui/canvas.h"
#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

using uitest::UnitCanvas;

struct PanelBuilder : UnitCanvas {};

TEST_F(PanelBuilder, AnOverlayBuiltInCodeSitsOverTheGameAndTakesItsPresses) {
  // A button of the game's own, under where the overlay goes.
  GameObject* game = image("GameButton", {400, 200});
  game->addComponent<Button>();
  world.frame(0.02);

  GameObject* root = panel::overlayRoot(world, "Overlay", 1000, {0, 0, 0, 0.9f});
  GameObject* box = panel::child(world, "Box", root);
  panel::place(box, {600, 300}, {100, 50});
  panel::image(box, {1, 1, 1, 1}, "rounded");
  GameObject* corner = panel::child(world, "Corner", box);
  panel::place(corner, {80, 40}, {-40, -20}, {1, 1});
  GameObject* fill = panel::child(world, "Fill", box);
  panel::stretch(fill, {10, 20});
  UiText* t = panel::label(fill, "One line only", 40, true);
  world.finishBuilding(*root);
  world.frame(0.02);

  // Canvas units are pixels here, y up from the bottom-left.
  Rect b = screenRectOf(box);
  EXPECT_FLOAT_EQ(b.x, 960 + 100 - 300);
  EXPECT_FLOAT_EQ(b.y, 540 + 50 - 150);
  EXPECT_FLOAT_EQ(b.width, 600);
  Rect c = screenRectOf(corner);
  EXPECT_FLOAT_EQ(c.x + c.width / 2, b.x + b.width - 40);
  EXPECT_FLOAT_EQ(c.y + c.height / 2, b.y + b.height - 20);
  Rect f = screenRectOf(fill);
  EXPECT_FLOAT_EQ(f.x, b.x + 10);
  EXPECT_FLOAT_EQ(f.height, b.height - 40);
  EXPECT_FALSE(t->wrap);
  EXPECT_TRUE(t->bestFit);
  EXPECT_FLOAT_EQ(t->minSize, 20);
  EXPECT_EQ(box->getComponent<UiImage>()->type, ImageType::Sliced);

  // The veil is the topmost target over the game's button, even outside the box.
  UiGraphic* hit = uiSystem(world)->raycast({960 - 180, 540});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->gameObject().name, "Veil");
  EXPECT_TRUE(uiSystem(world)->reachableSelectables().empty()) << "the game's button is under the veil";
}

}  // namespace
}  // namespace kv
