// The scroll view: dragging (also from a button, which then does not click), inertia,
// clamping at both ends, the wheel under the pointer, page keys and the right stick,
// the keyboard focus scrolled into view, and clipping of what lies outside.
#include "engine/ui/scroll_view.h"

#include "engine/ui/layout.h"
#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

// A 400x300 view in the middle of the screen (x 760..1160, y 390..690) over a column of
// ten 400x100 buttons: the content is 1000 high, so it scrolls 700.
struct Scroll : uitest::UnitCanvas {
  ScrollRect* view = nullptr;
  RectTransform* content = nullptr;
  std::vector<Button*> buttons;
  int clicks = 0;
  void SetUp() override {
    UnitCanvas::SetUp();
    auto* v = element("View", {400, 300});
    view = v->addComponent<ScrollRect>();
    view->inertia = false;
    auto* c = world.createObject("Content", &v->transform());
    content = c->addComponent<RectTransform>();
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 10};
    c->addComponent<VerticalLayoutGroup>();
    c->addComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    view->content = content;
    for (int i = 0; i < 10; ++i) {
      auto* b = image("Item" + std::to_string(i), {400, 100}, c)->addComponent<Button>();
      b->onClick.addListener([this] { ++clicks; });
      buttons.push_back(b);
    }
    frame();
  }
  // How far the content has moved up from its rest position, in pixels.
  float offset() const { return content->screenRect().y + content->screenRect().height - 690; }
};

TEST_F(Scroll, DragFromAButtonScrollsWithoutClickingAndStopsAtBothEnds) {
  ASSERT_NEAR(content->screenRect().height, 1000, 0.01);
  drag({960, 600}, {960, 800});
  EXPECT_NEAR(offset(), 200, 0.01);
  EXPECT_EQ(clicks, 0) << "a drag that began on a button must not press it";
  drag({960, 450}, {960, 1050});
  EXPECT_NEAR(offset(), 700, 0.01) << "the last item stops at the bottom edge";
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, 1e-4);
  drag({960, 680}, {960, 280});
  drag({960, 680}, {960, 280});
  EXPECT_NEAR(offset(), 0, 0.01) << "and the first at the top edge";
  EXPECT_NEAR(view->verticalNormalizedPosition(), 1, 1e-4);
  // A plain tap still clicks.
  in().touchDown(0, {960, 600});
  frame();
  in().touchUp(0);
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Scroll, ReleasedFlingCoastsSlowsDownAndStaysInRange) {
  view->inertia = true;
  drag({960, 420}, {960, 520}, 2);  // 50 px a frame
  float atRelease = offset();
  frames(5);
  EXPECT_GT(offset(), atRelease + 20) << "the list keeps moving after release";
  frames(300);
  float settled = offset();
  frame();
  EXPECT_EQ(offset(), settled);
  EXPECT_EQ(view->velocity(), Vec2(0));
  EXPECT_LE(settled, 700.01f);
  // A press stops a coasting list at once.
  drag({960, 420}, {960, 450}, 1);
  in().touchDown(0, {960, 500});
  frame();
  float held = offset();
  frames(10);
  EXPECT_EQ(offset(), held);
  in().touchUp(0);
  frame();
}

TEST_F(Scroll, WheelScrollsOnlyTheViewUnderThePointer) {
  in().moveMouse({100, 100});
  in().scrollWheel({0, -2});
  frame();
  EXPECT_EQ(offset(), 0) << "pointer outside the view";
  in().moveMouse({960, 540});
  in().scrollWheel({0, -2});
  frame();
  EXPECT_NEAR(offset(), 2 * view->scrollSensitivity, 0.01);
  in().scrollWheel({0, 1});
  frame();
  EXPECT_NEAR(offset(), view->scrollSensitivity, 0.01);
  in().scrollWheel({0, 20});
  frame();
  EXPECT_NEAR(offset(), 0, 0.01);
}

TEST_F(Scroll, KeyboardFocusScrollsIntoViewAndPageKeysAndStickScroll) {
  auto* ui = uiSystem(world);
  auto inView = [&](Selectable* s) {
    Rect r = s->getComponent<RectTransform>()->screenRect();
    return r.y >= 390 - 0.01f && r.y + r.height <= 690 + 0.01f;
  };
  for (int i = 0; i < 7; ++i) {
    in().tapKey("down");
    frames(2);
  }
  ASSERT_EQ(ui->focused(), buttons[6]) << "items below the edge can take the focus";
  EXPECT_TRUE(inView(buttons[6]));
  in().tapKey("return");
  frames(2);
  EXPECT_EQ(clicks, 1);
  for (int i = 0; i < 6; ++i) {
    in().tapKey("up");
    frames(2);
  }
  EXPECT_EQ(ui->focused(), buttons[0]);
  EXPECT_NEAR(offset(), 0, 0.01);

  in().tapKey("page down");
  frames(2);
  EXPECT_NEAR(offset(), 270, 0.01);
  in().tapKey("end");
  frames(2);
  EXPECT_NEAR(offset(), 700, 0.01);
  in().tapKey("home");
  frames(2);
  EXPECT_NEAR(offset(), 0, 0.01);
  in().setRightStick({0, -1});
  frames(30);  // half a second at 1500 units a second, clamped
  in().setRightStick({0, 0});
  EXPECT_NEAR(offset(), 700, 0.01);
}

TEST_F(Scroll, WhatLiesOutsideIsClippedAndCannotBePressed) {
  const UiDrawList& list = uiDrawList(world);
  int clippedQuads = 0;
  for (const UiQuad& q : list.quads)
    if (q.pos[0].y < 390) {
      ++clippedQuads;
      EXPECT_GE(q.clip.y, 390 - 0.01f);
      EXPECT_LE(q.clip.w, 690 + 0.01f);
    }
  EXPECT_GT(clippedQuads, 0);
  // Item 3 lies at y 290..390 on screen, just under the view's lower edge.
  in().touchDown(0, {960, 340});
  frame();
  in().touchUp(0);
  frame();
  EXPECT_EQ(clicks, 0);
}

using ScrollRow = uitest::UnitCanvas;

TEST_F(ScrollRow, AHorizontalRowScrollsByDragWheelAndEndKeysFromTheLeft) {
  auto& t = *this;
  // A 300-wide view (x 810..1110) over six 100-wide cells: it scrolls 300.
  auto* v = t.element("Row", {300, 100});
  auto* view = v->addComponent<ScrollRect>();
  view->horizontal = true;
  view->vertical = false;
  view->inertia = false;
  auto* c = t.world.createObject("Cells", &v->transform());
  auto* content = c->addComponent<RectTransform>();
  content->anchorMin = {0, 0};
  content->anchorMax = {0, 1};
  content->pivot = {0, 0.5f};
  content->sizeDelta = {10, 0};
  c->addComponent<HorizontalLayoutGroup>();
  c->addComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::Fit::PreferredSize;
  view->content = content;
  for (int i = 0; i < 6; ++i) t.image("Cell" + std::to_string(i), {100, 100}, c);
  t.frame();
  auto scrolled = [&] { return 810 - content->screenRect().x; };
  EXPECT_NEAR(scrolled(), 0, 0.01);
  t.in().moveMouse({960, 540});
  t.in().scrollWheel({0, -1});  // a plain wheel scrolls a row sideways
  t.frame();
  EXPECT_NEAR(scrolled(), view->scrollSensitivity, 0.01);
  t.drag({1000, 540}, {700, 540});
  EXPECT_NEAR(scrolled(), 300, 0.01);
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 1, 1e-4);
  t.in().tapKey("home");
  t.frames(2);
  EXPECT_NEAR(scrolled(), 0, 0.01);
}

TEST_F(Scroll, FocusBehindADialogStaysOutOfTheList) {
  // A full-screen blocker over the view: the hidden items are not reachable either.
  auto* veil = image("Veil", {1920, 1080});
  auto* ok = image("Ok", {200, 80}, veil)->addComponent<Button>();
  frame();
  auto cands = uiSystem(world)->reachableSelectables();
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0], ok);
}

}  // namespace
}  // namespace kv
