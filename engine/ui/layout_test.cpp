// Rows, columns, grids and fitters: where children land for padding, spacing, alignment
// and expansion, nested groups settled in one frame, and the fields from content.
#include "engine/ui/layout.h"

#include <filesystem>

#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

using Layout = uitest::UnitCanvas;

// A 400 x 600 column whose top-left corner is at screen (760, 240).
VerticalLayoutGroup* column(Layout& t, GameObject*& box) {
  // The canvas-owned object goes out through box and the group is returned, so a test can set
  // group fields and parent children to the same column. The group keeps its defaults until the
  // caller changes them.
  box = t.element("Column", {400, 600});
  auto* g = box->addComponent<VerticalLayoutGroup>();
  return g;
}

// Each case builds its own column and compares positions relative to that column's top-left
// corner, so the expected numbers don't depend on where the column sits on screen.
TEST_F(Layout, ColumnPlacesChildrenWithPaddingSpacingAndAlignment) {
  struct Case {
    TextAnchor align;
    Vec2 firstTopLeft;  // from the column's top-left corner
  };
  // Children 200x100, 150x50, 200x100 with spacing 5: the stack is 260 high and 200 wide;
  // padding left 10, right 20, top 30, bottom 40 leaves 370 x 530 inside.
  const Case cases[] = {
      {TextAnchor::UpperLeft, {10, 30}},
      {TextAnchor::MiddleCenter, {10 + (370 - 200) / 2.f, 30 + (530 - 260) / 2.f}},
      {TextAnchor::LowerRight, {10 + 370 - 200, 30 + 530 - 260}},
  };
  for (const Case& c : cases) {
    GameObject* box;
    auto* g = column(*this, box);
    // The sides are in the order left, right, top, bottom. With the 260 high stack, MiddleCenter
    // puts A at x 10 + 170 / 2 = 95 and y 30 + 270 / 2 = 165, while LowerRight puts it at 180,
    // 300.
    g->padding = {10, 20, 30, 40};
    g->spacing = 5;
    g->childAlignment = c.align;
    auto* a = element("A", {200, 100}, box);
    auto* b = element("B", {150, 50}, box);
    auto* cc = element("C", {200, 100}, box);
    frame();
    Vec2 origin = topLeft(box);
    SCOPED_TRACE(int(c.align));
    EXPECT_NEAR(topLeft(a).x - origin.x, c.firstTopLeft.x, 0.01);
    EXPECT_NEAR(topLeft(a).y - origin.y, c.firstTopLeft.y, 0.01);
    // topLeft counts y downwards, so a later child has the larger value. The step from A to B is
    // A's height plus the gap, 100 + 5; from B to C it is 50 + 5.
    EXPECT_NEAR(topLeft(b).y - topLeft(a).y, 105, 0.01);
    EXPECT_NEAR(topLeft(cc).y - topLeft(b).y, 55, 0.01);
    // Cross-axis alignment is per child: the narrower one is centred or pushed right too.
    float bx = topLeft(b).x - origin.x;
    // B is 150 wide, which leaves 220 spare across the column: x is 10 on the left, 120 in the
    // middle and 230 on the right. Aligning the 200 wide stack as one block would give 95 and 180
    // instead.
    float expectBx = c.align == TextAnchor::UpperLeft ? 10 : c.align == TextAnchor::MiddleCenter ? 10 + (370 - 150) / 2.f : 10 + 370 - 150;
    EXPECT_NEAR(bx, expectBx, 0.01);
    EXPECT_EQ(screenRectOf(b).size(), Vec2(150, 50)) << "sizes are kept without child control";
    // The next case reuses the same object names, so this column goes first and a frame runs
    // without it.
    world.destroy(box);
    frame();
  }
}

// Two passes over one row: first the spare width follows the flexible weights, then the weights
// are taken away and force-expansion shares it out. Changing the fields between frames also checks
// that the row is laid out again.
TEST_F(Layout, RowSharesSpareWidthByFlexibleWeightsOrEqually) {
  auto* row = element("Row", {1000, 100});
  auto* g = row->addComponent<HorizontalLayoutGroup>();
  // With child control on, the group sets the children's sizes. The children start at 0 x 0, so
  // the widths checked below can only come from their LayoutElement and the sharing of spare
  // space.
  g->childControlWidth = g->childControlHeight = true;
  g->childForceExpandHeight = true;
  g->spacing = 10;
  g->padding = {20, 20, 10, 10};
  auto* a = element("A", {0, 0}, row);
  auto* b = element("B", {0, 0}, row);
  auto* c = element("C", {0, 0}, row);
  for (auto* o : {a, b, c}) o->addComponent<LayoutElement>()->preferredWidth = 100;
  // The weights add up to 4: B gets 100 + 640 / 4 = 260 and C gets 100 + 640 * 3 / 4 = 580. A has
  // no weight and stays at its preferred 100.
  b->getComponent<LayoutElement>()->flexibleWidth = 1;
  c->getComponent<LayoutElement>()->flexibleWidth = 3;
  frame();
  // Inside: 960 wide, 300 preferred + 20 spacing, 640 spare split 1:3 between B and C.
  EXPECT_NEAR(screenRectOf(a).width, 100, 0.01);
  EXPECT_NEAR(screenRectOf(b).width, 260, 0.01);
  EXPECT_NEAR(screenRectOf(c).width, 580, 0.01);
  // C must end exactly at the right padding: 20 + 100 + 10 + 260 + 10 + 580 = 980 of the 1000.
  EXPECT_NEAR(screenRectOf(c).x + screenRectOf(c).width, screenRectOf(row).x + 980, 0.01);
  EXPECT_NEAR(screenRectOf(a).height, 80, 0.01) << "force-expanded height fills the row inside the padding";

  // Force-expand shares the spare space equally instead.
  g->childForceExpandWidth = true;
  // With -1 neither child claims a larger share any more, so each of the three gets 640 / 3, about
  // 213.33, on top of its 100. Together with the two gaps that fills the 960 again.
  b->getComponent<LayoutElement>()->flexibleWidth = -1;
  c->getComponent<LayoutElement>()->flexibleWidth = -1;
  frame();
  for (auto* o : {a, b, c}) EXPECT_NEAR(screenRectOf(o).width, 100 + 640 / 3.f, 0.01);
}

// Hidden and Ignored stand between A and B, so a slot wrongly kept for either would show up as a
// larger distance from A to B.
TEST_F(Layout, InactiveAndIgnoredChildrenTakeNoSlot) {
  GameObject* box;
  auto* g = column(*this, box);
  g->spacing = 10;
  auto* a = element("A", {100, 100}, box);
  auto* hidden = element("Hidden", {100, 100}, box);
  // The position is an arbitrary one that the column would not choose, which makes it visible if
  // the group moves a child that ignores layout.
  auto* ignored = element("Ignored", {100, 100}, box, {123, 45});
  ignored->addComponent<LayoutElement>()->ignoreLayout = true;
  auto* b = element("B", {100, 100}, box);
  hidden->setActive(false);
  frame();
  // One step only, A's 100 plus the gap of 10. After Hidden is shown there are two such steps,
  // 220, and Ignored still adds nothing.
  EXPECT_NEAR(topLeft(b).y - topLeft(a).y, 110, 0.01);
  EXPECT_EQ(ignored->getComponent<RectTransform>()->anchoredPosition(), Vec2(123, 45));
  hidden->setActive(true);
  frame();
  EXPECT_NEAR(topLeft(b).y - topLeft(a).y, 220, 0.01) << "shown again, it takes its slot back the same frame";
}

// Five children go into each grid, and the fifth (index 4) shows both the fill direction and the
// line length. With two fixed columns it lands at column 4 % 2 = 0, row 4 / 2 = 2; with two fixed
// rows filled vertically the two results swap.
TEST_F(Layout, GridFillsRowsOrColumnsByConstraint) {
  struct Case {
    GridLayoutGroup::Constraint constraint;
    GridLayoutGroup::Axis axis;
    int count;
    Vec2 fifthCell;  // column, row of the fifth child
    Vec2 preferred;
  };
  // Cells 100x50 with spacing 10x20 in a 350-wide grid: three columns fit.
  const Case cases[] = {
      {GridLayoutGroup::Constraint::FixedColumnCount, GridLayoutGroup::Axis::Horizontal, 2, {0, 2}, {210, 190}},
      {GridLayoutGroup::Constraint::Flexible, GridLayoutGroup::Axis::Horizontal, 0, {1, 1}, {320, 120}},
      {GridLayoutGroup::Constraint::FixedRowCount, GridLayoutGroup::Axis::Vertical, 2, {2, 0}, {320, 120}},
  };
  for (const Case& c : cases) {
    auto* box = element("Grid", {350, 400});
    auto* g = box->addComponent<GridLayoutGroup>();
    // In the flexible case (350 + 10) / (100 + 10) gives 3 whole columns, so five cells need 2
    // rows. The preferred size is then 3 * 100 + 2 * 10 = 320 by 2 * 50 + 20 = 120. Two fixed
    // columns need 3 rows: 210 by 190.
    g->cellSize = {100, 50};
    g->spacing = {10, 20};
    g->constraint = c.constraint;
    g->startAxis = c.axis;
    g->constraintCount = c.count;
    std::vector<GameObject*> cells;
    // The 7 x 7 start size must not survive: the grid gives its children the cell size, which is
    // checked below.
    for (int i = 0; i < 5; ++i) cells.push_back(element("Cell" + std::to_string(i), {7, 7}, box));
    frame();
    SCOPED_TRACE(int(c.constraint));
    Vec2 at = topLeft(cells[4]) - topLeft(box);
    // One cell further is a cell plus a gap: 100 + 10 across and 50 + 20 down.
    EXPECT_NEAR(at.x, c.fifthCell.x * 110, 0.01);
    EXPECT_NEAR(at.y, c.fifthCell.y * 70, 0.01);
    EXPECT_EQ(screenRectOf(cells[4]).size(), Vec2(100, 50));
    EXPECT_EQ(g->preferredSize(), c.preferred);
    world.destroy(box);
    frame();
  }
}

TEST_F(Layout, FittedListOfNestedRowsSettlesInOneFrame) {
  // A list anchored at the top of its parent grows downwards; each entry is a row of an
  // icon and a label that fits its own height. The rows are created before the list's
  // group so creation order cannot hide a frame of lag.
  auto* parent = element("Panel", {800, 1000});
  auto* list = world.createObject("List", &parent->transform());
  auto* lrt = list->addComponent<RectTransform>();
  // The anchors span the parent's top edge, so the width follows the parent. With the pivot on the
  // top edge as well, a change of height moves only the bottom edge.
  lrt->anchorMin = {0, 1};
  lrt->anchorMax = {1, 1};
  lrt->pivot = {0.5f, 1};
  // The height of 10 is only a start value that the fitter has to replace; a list still 10 high
  // would mean the fit came too late.
  lrt->sizeDelta = {0, 10};
  std::vector<GameObject*> rows;
  for (int i = 0; i < 3; ++i) {
    auto* r = element("Row" + std::to_string(i), {0, 0}, list);
    auto* h = r->addComponent<HorizontalLayoutGroup>();
    h->padding = {5, 5, 5, 5};
    h->spacing = 4;
    auto* f = r->addComponent<ContentSizeFitter>();
    // A row's size depends on its children, and the list's height depends on the rows, so sizes
    // have to be settled from the inside out before the list is fitted.
    f->horizontalFit = f->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    // The icons are 40, 50 and 60 high, above the label's 30, so they decide the row heights once
    // 5 + 5 padding is added. The width is 5 + 40 + 4 + 200 + 5 = 254.
    element("Icon", {40, 40 + 10.f * i}, r);
    element("Label", {200, 30}, r);
    rows.push_back(r);
  }
  auto* v = list->addComponent<VerticalLayoutGroup>();
  v->spacing = 6;
  v->padding = {0, 0, 8, 8};
  auto* fit = list->addComponent<ContentSizeFitter>();
  // Only the vertical axis is fitted. The horizontal one is left alone, which is why the width is
  // still 800 at the end.
  fit->verticalFit = ContentSizeFitter::Fit::PreferredSize;
  frame();
  // Rows: 254 wide and 50, 60, 70 high; the list 8 + 180 + 12 + 8 high.
  EXPECT_EQ(screenRectOf(rows[2]).size(), Vec2(254, 70));
  EXPECT_NEAR(screenRectOf(list).height, 208, 0.01);
  EXPECT_NEAR(topLeft(list).y, topLeft(parent).y, 0.01) << "the list keeps its top edge";
  // The third row starts below the top padding, two rows and two gaps: 130 in all.
  EXPECT_NEAR(topLeft(rows[2]).y - topLeft(list).y, 8 + 50 + 6 + 60 + 6, 0.01);
  EXPECT_NEAR(screenRectOf(list).width, 800, 0.01) << "an unconstrained axis keeps the anchors' width";

  element("Late", {100, 100}, list);
  frame();
  EXPECT_NEAR(screenRectOf(list).height, 208 + 6 + 100, 0.01) << "a row added at run time grows the list at once";
}

// Runs a scene file through the same registration and loading that content uses, then reads the
// fields back from the built components. The Bad object carries two deliberate mistakes, which
// must be reported without stopping the rest of the scene.
TEST(ViewContent, FieldsLoadByNameAndBadValuesAreReported) {
  // The process id keeps test runs at the same time out of each other's directory; whatever an
  // earlier run left under that name is removed first.
  auto dir = (std::filesystem::temp_directory_path() / ("kv-layout-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/scenes");
  ASSERT_TRUE(files::writeFileAtomic(dir + "/scenes/Views.json", R"({"objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
      {"name": "Col", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 300]},
        {"type": "VerticalLayoutGroup", "padding": [1, 2, 3, 4], "spacing": 7, "childAlignment": "MiddleCenter",
         "childControlWidth": true, "childForceExpandWidth": true},
        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]},
      {"name": "Grid", "components": [
        {"type": "RectTransform"},
        {"type": "GridLayoutGroup", "padding": {"top": 9}, "cellSize": [64, 32], "spacing": [2, 3],
         "constraint": "FixedColumnCount", "constraintCount": 4, "startAxis": "Vertical"},
        {"type": "LayoutElement", "preferredHeight": 50, "ignoreLayout": true}]},
      {"name": "View", "components": [
        {"type": "RectTransform"},
        {"type": "ScrollRect", "content": "/Canvas/View/Port/List", "viewport": "/Canvas/View/Port", "horizontal": true, "vertical": false,
         "inertia": false, "scrollSensitivity": 40}],
       "children": [{"name": "Port", "components": [{"type": "RectTransform"}],
                     "children": [{"name": "List", "components": [{"type": "RectTransform"}]}]}]},
      {"name": "Bad", "components": [
        {"type": "RectTransform"},
        {"type": "HorizontalLayoutGroup", "childAlignment": "Sideways", "padding": {"middle": 1}}]}
    ]}]})"));
  // The mistakes in Bad are expected, so log output is swallowed while the scene is built. The
  // messages are checked through content.errors() instead.
  setLogSink([](LogLevel, const std::string&) {});
  World world;
  ComponentRegistry registry;
  // Content names components by class, so the classes must be registered before the scene is
  // built.
  registerCoreComponents(registry);
  registerUiComponents(registry);
  Content content(world, registry, dir);
  ASSERT_TRUE(content.buildScene(world, "Views"));
  setLogSink(nullptr);
  auto* col = world.find("Canvas/Col")->getComponent<VerticalLayoutGroup>();
  ASSERT_TRUE(col);
  // An array of four is read as left, right, top, bottom; checking the first and the last catches
  // a wrong order.
  EXPECT_EQ(col->padding.left, 1);
  EXPECT_EQ(col->padding.bottom, 4);
  EXPECT_EQ(col->spacing, 7);
  EXPECT_EQ(col->childAlignment, TextAnchor::MiddleCenter);
  EXPECT_TRUE(col->childControlWidth && col->childForceExpandWidth);
  EXPECT_EQ(world.find("Canvas/Col")->getComponent<ContentSizeFitter>()->verticalFit,
            ContentSizeFitter::Fit::PreferredSize);
  auto* grid = world.find("Canvas/Grid")->getComponent<GridLayoutGroup>();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->padding.top, 9);
  // The object form of padding sets just the sides it names, so left keeps its 0.
  EXPECT_EQ(grid->padding.left, 0);
  EXPECT_EQ(grid->cellSize, Vec2(64, 32));
  EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(grid->startAxis, GridLayoutGroup::Axis::Vertical);
  EXPECT_TRUE(world.find("Canvas/Grid")->getComponent<LayoutElement>()->ignoreLayout);
  auto* view = world.find("Canvas/View")->getComponent<ScrollRect>();
  ASSERT_TRUE(view);
  // List is a descendant of View, so the path points at something further down the tree than the
  // component holding it. It must resolve to the RectTransform on that object.
  EXPECT_EQ(view->content, world.find("Canvas/View/Port/List")->getComponent<RectTransform>());
  EXPECT_EQ(view->viewRect(), world.find("Canvas/View/Port")->getComponent<RectTransform>());
  EXPECT_TRUE(view->horizontal);
  EXPECT_FALSE(view->vertical || view->inertia);
  EXPECT_EQ(view->scrollSensitivity, 40);
  // The errors are joined into one text, so a failed check prints everything that was reported.
  std::string all;
  for (auto& e : content.errors()) all += e + "\n";
  // The path counts from 0: Bad is the fourth child of Canvas and its layout group the second
  // component.
  EXPECT_NE(all.find("objects/0/children/3/components/1/childAlignment: unknown value"), std::string::npos) << all;
  EXPECT_NE(all.find("unknown side 'middle'"), std::string::npos) << all;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv
