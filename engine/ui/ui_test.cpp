#include <gtest/gtest.h>

#include "engine/input/register.h"
#include "engine/ui/font.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv {
namespace {

// A headless world with a 1920x1080 canvas on a 1280x720 screen (scale 2/3).
struct UiFixture : ::testing::Test {
  World world;
  GameObject* canvas = nullptr;
  void SetUp() override {
    installInput(world, false);
    installUi(world);
    uiSystem(world)->setScreenSize(1280, 720);
    canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
  }
  GameObject* panel(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    auto* o = world.createObject(name, &(parent ? parent : canvas)->transform());
    auto* rt = o->addComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->setAnchoredPosition(pos);
    o->addComponent<UiImage>();
    return o;
  }
  Button* button(const std::string& name, Vec2 pos, int* clicks, GameObject* parent = nullptr) {
    auto* o = panel(name, pos, {300, 100}, parent);
    auto* b = o->addComponent<Button>();
    b->onClick.addListener([clicks] { ++*clicks; });
    return b;
  }
  // Canvas units (centre origin) to screen pixels.
  Vec2 px(Vec2 canvasPos) { return canvasPos * (2.f / 3.f) + Vec2(640, 360); }
  void frame() { world.frame(1.0 / 60); }
  void tap(Vec2 screen) {
    input(world).scripted().touchDown(0, screen);
    frame();
    input(world).scripted().touchUp(0);
    frame();
  }
};

TEST_F(UiFixture, RectsFollowAnchorsPivotAndCanvasScale) {
  auto* o = panel("P", {0, 0}, {200, 100});
  auto* rt = o->getComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {1, 0};
  rt->pivot = {1, 0};
  rt->setAnchoredPosition({-50, 50});
  Rect r = rt->screenRect();
  EXPECT_NEAR(r.x + r.width, 1280 - 50 * 2.f / 3, 0.01);
  EXPECT_NEAR(r.y, 50 * 2.f / 3, 0.01);
  EXPECT_NEAR(r.width, 200 * 2.f / 3, 0.01);
  // Stretched anchors follow the parent; the anchored position survives a resize.
  uiSystem(world)->setScreenSize(1920, 1080);
  frame();
  r = rt->screenRect();
  EXPECT_NEAR(r.x + r.width, 1920 - 50, 0.01);
  EXPECT_NEAR(rt->anchoredPosition().x, -50, 1e-3);
  // The stick's formula relies on local points relative to the pivot.
  Vec2 local;
  ASSERT_TRUE(screenPointToLocalPointInRectangle(*rt, {r.x, r.y}, nullptr, local));
  EXPECT_NEAR(local.x, -200, 1e-3);
  EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST_F(UiFixture, ScriptedTouchClicksTheTopmostButtonOnly) {
  int under = 0, over = 0;
  button("Under", {0, 0}, &under);
  button("Over", {0, 0}, &over);  // later sibling: drawn on top
  frame();
  tap(px({0, 0}));
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  // Releasing away from the pressed button is no click.
  input(world).scripted().touchDown(0, px({0, 0}));
  frame();
  input(world).scripted().touchMove(0, px({600, 400}));
  frame();
  input(world).scripted().touchUp(0);
  frame();
  EXPECT_EQ(over, 1);
  // A press and release within one frame still clicks (Began, then Ended).
  input(world).scripted().touchDown(0, px({0, 0}));
  input(world).scripted().touchUp(0);
  frame();
  frame();
  EXPECT_EQ(over, 2);
}

TEST_F(UiFixture, CanvasGroupThatBlocksCatchesPointerAndOneThatDoesNotLetsItThrough) {
  int clicks = 0;
  button("Play", {0, 0}, &clicks);
  auto* veil = panel("Veil", {0, 0}, {1920, 1080});
  auto* group = veil->addComponent<CanvasGroup>();
  frame();
  tap(px({0, 0}));
  EXPECT_EQ(clicks, 0) << "the veil is on top and blocks";
  group->blocksRaycasts = false;
  tap(px({0, 0}));
  EXPECT_EQ(clicks, 1);
  // A non-interactable group makes its buttons deaf but they still catch the pointer.
  int inner = 0;
  auto* box = panel("Box", {0, 0}, {400, 300});
  box->addComponent<CanvasGroup>()->interactable = false;
  button("Inner", {0, 0}, &inner, box);
  tap(px({0, 0}));
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(clicks, 1);
}

struct Pad : Component, PointerDownHandler, PointerUpHandler, DragHandler {
  KV_COMPONENT(Pad)
  std::vector<std::string> log;
  Vec2 last{0, 0};
  void onPointerDown(PointerEventData& e) override { log.push_back("down"), last = e.position; }
  void onPointerUp(PointerEventData&) override { log.push_back("up"); }
  void onDrag(PointerEventData& e) override { log.push_back("drag"), last = e.position; }
};

TEST_F(UiFixture, PointerDownUpAndDragReachHandlers) {
  auto* o = panel("Pad", {0, 0}, {400, 400});
  auto* child = panel("Knob", {0, 0}, {100, 100}, o);  // the hit lands on the child
  auto* pad = o->addComponent<Pad>();
  (void)child;
  frame();
  auto& s = input(world).scripted();
  s.touchDown(0, px({0, 0}));
  frame();
  s.touchMove(0, px({3, 0}));  // under the drag threshold
  frame();
  s.touchMove(0, px({90, 0}));
  frame();
  s.touchUp(0);
  frame();
  EXPECT_EQ(pad->log, (std::vector<std::string>{"down", "drag", "up"}));
  EXPECT_NEAR(pad->last.x, px({90, 0}).x, 1e-3);
}

TEST_F(UiFixture, KeyboardAndGamepadMoveFocusAndPressButtonsSkippingCoveredOnes) {
  int a = 0, b = 0, c = 0, hidden = 0;
  button("A", {-400, 0}, &a);
  button("B", {0, 0}, &b);
  button("C", {400, 0}, &c);
  button("Below", {0, -300}, &hidden);
  // A dialog covering the lower button.
  panel("Dialog", {0, -300}, {600, 200});
  frame();
  auto& s = input(world).scripted();
  auto* ui = uiSystem(world);
  auto names = [&] {
    std::vector<std::string> out;
    for (auto* x : ui->reachableSelectables()) out.push_back(x->name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  s.tapKey("right");  // first press focuses the first control
  frame();
  ASSERT_NE(ui->focused(), nullptr);
  EXPECT_EQ(ui->focused()->name(), "A");
  s.tapKey("right");
  frame();
  frame();  // a key must come up before it can go down again
  s.tapKey("gamepad dpad right");
  frame();
  EXPECT_EQ(ui->focused()->name(), "C");
  s.tapKey("down");  // nothing reachable below: focus stays
  frame();
  EXPECT_EQ(ui->focused()->name(), "C");
  s.tapKey("return");
  frame();
  s.tapKey("tab");
  frame();
  s.tapKey("gamepad a");
  frame();
  EXPECT_EQ(c, 1);
  EXPECT_EQ(a, 1) << "tab wraps to the first control";
  EXPECT_EQ(hidden, 0);
  // The focus frame is drawn.
  EXPECT_GE(uiDrawList(world).quads.size(), 4u);
}

TEST_F(UiFixture, FirstEnterPressesTheDefaultAndFocusFollowsTheTopDialog) {
  int play = 0, shop = 0, yes = 0, no = 0;
  button("Shop", {-400, 200}, &shop);  // first in reading order
  button("Play", {0, 0}, &play)->defaultFocus = true;
  frame();
  auto& s = input(world).scripted();
  auto* ui = uiSystem(world);
  s.tapKey("return");  // nothing focused yet: the default is pressed, not only outlined
  frame();
  EXPECT_EQ(play, 1);
  EXPECT_EQ(shop, 0);
  ASSERT_NE(ui->focused(), nullptr);
  EXPECT_EQ(ui->focused()->name(), "Play");

  // A question opens over everything; the focus left under it moves to its safe answer.
  auto* dialog = panel("Dialog", {0, 0}, {1920, 1080});
  button("Yes", {-200, 0}, &yes, dialog);
  button("No", {200, 0}, &no, dialog)->defaultFocus = true;
  frame();
  s.tapKey("return");
  frame();
  EXPECT_EQ(no, 1);
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(play, 1) << "the covered button kept the focus";
  frame();
  s.tapKey("left");
  frame();
  EXPECT_EQ(ui->focused()->name(), "Yes");

  // Navigation switched off (keys that steer): no key moves or presses anything.
  ui->setKeyboardNavigation(false);
  EXPECT_EQ(ui->focused(), nullptr);
  for (const char* k : {"right", "tab", "return", "space", "gamepad a"}) {
    s.tapKey(k);
    frame();
    frame();
  }
  EXPECT_EQ(ui->focused(), nullptr);
  EXPECT_EQ(yes + no, 1);
  ui->setKeyboardNavigation(true);
  s.tapKey("return");
  frame();
  EXPECT_EQ(no, 2);
}

TEST_F(UiFixture, ToggleAndSliderReportChanges) {
  auto* t = panel("T", {-300, 0}, {80, 80})->addComponent<Toggle>();
  std::vector<bool> seen;
  t->onValueChanged.addListener([&](bool v) { seen.push_back(v); });
  auto* so = panel("S", {300, 0}, {400, 40});
  auto* sl = so->addComponent<Slider>();
  float value = -1;
  sl->onValueChanged.addListener([&](float v) { value = v; });
  frame();
  tap(px({-300, 0}));
  EXPECT_EQ(seen, std::vector<bool>{false});
  tap(px({300 + 100, 0}));  // three quarters along
  EXPECT_NEAR(value, 0.75f, 0.01f);
  sl->select();
  input(world).scripted().tapKey("left");
  frame();
  EXPECT_NEAR(value, 0.65f, 0.01f);
}

TEST_F(UiFixture, TextInAllThreeLanguagesProducesGlyphQuads) {
  auto* o = world.createObject("Label", &canvas->transform());
  auto* rt = o->addComponent<RectTransform>();
  rt->sizeDelta = {1600, 300};
  auto* text = o->addComponent<UiText>();
  text->text = "¿Ąžuolas? ąčęėįšųūž ÑÁÉÍÓÚÜ ¡sí!";
  text->fontSize = 60;
  frame();
  const auto& list = uiDrawList(world);
  size_t glyphs = 0;
  for (auto& q : list.quads)
    if (q.texture == UiDrawList::kFont) ++glyphs;
  size_t visible = 0;
  for (char32_t ch : decodeUtf8(text->text))
    if (ch != U' ') ++visible;
  EXPECT_EQ(glyphs, visible);
  EXPECT_EQ(text->lineCount(), 1);
  auto& font = uiSystem(world)->font();
  for (char32_t ch : std::u32string(U"ąčęėįšųūžñáéíóúü¿¡ĄŽ")) EXPECT_TRUE(font.glyph(ch, false).valid) << uint32_t(ch);
  // The atlas bitmap holds ink for them and the renderer can see it changed.
  ASSERT_GT(list.textures.size(), 1u);
  EXPECT_GT(list.textures[UiDrawList::kFont]->version, 0u);
  // Wrapping and best fit.
  rt->sizeDelta = {300, 300};
  frame();
  EXPECT_GT(text->lineCount(), 1);
  text->bestFit = true;
  rt->sizeDelta = {300, 60};
  frame();
  EXPECT_LT(text->shownFontSize(), 60);
}

// Text is laid out once and kept: what is drawn must still follow every change of the
// text, its settings and the glyph atlas (which repacks every glyph when it grows).
TEST_F(UiFixture, KeptTextLayoutFollowsTextSettingsAndAtlasChanges) {
  auto* o = world.createObject("Label", &canvas->transform());
  o->addComponent<RectTransform>()->sizeDelta = {1600, 300};
  auto* text = o->addComponent<UiText>();
  text->fontSize = 50;
  auto& font = uiSystem(world)->font();
  // The label's glyph quads match the current atlas, character for character.
  auto expectDrawn = [&](const char* when) {
    SCOPED_TRACE(when);
    std::vector<const UiQuad*> quads;
    for (auto& q : uiDrawList(world).quads)
      if (q.texture == UiDrawList::kFont) quads.push_back(&q);
    std::u32string chars;
    for (char32_t ch : decodeUtf8(text->text))
      if (ch != U' ') chars += ch;
    ASSERT_GE(quads.size(), chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      const Glyph& g = font.glyph(chars[i], text->bold);
      EXPECT_FLOAT_EQ(quads[i]->uv[0].x, g.u0) << "glyph " << i;
      EXPECT_FLOAT_EQ(quads[i]->uv[2].y, g.v0) << "glyph " << i;
    }
  };
  text->text = "abc def";
  frame();
  expectDrawn("first layout");
  float width = 0;
  for (auto& q : uiDrawList(world).quads) width = std::max(width, q.pos[1].x);
  text->text = "xyz uvw";  // same length, other letters
  frame();
  expectDrawn("text changed");
  text->bold = true;
  frame();
  expectDrawn("bold");
  text->bold = false;
  text->fontSize = 100;
  frame();
  float wider = 0;
  for (auto& q : uiDrawList(world).quads) wider = std::max(wider, q.pos[1].x);
  EXPECT_GT(wider - 640, 1.5f * (width - 640)) << "a larger size is laid out again";
  // Another label brings hundreds of new letters: the atlas grows and repacks them all.
  uint64_t before = font.texture().version;
  int heightBefore = font.texture().height;
  std::string many;
  auto utf8 = [&](char32_t cp) {
    if (cp < 0x800) {
      many += char(0xC0 | (cp >> 6));
    } else {
      many += char(0xE0 | (cp >> 12));
      many += char(0x80 | ((cp >> 6) & 0x3F));
    }
    many += char(0x80 | (cp & 0x3F));
  };
  for (char32_t cp = 0x100; cp < 0x530; ++cp) utf8(cp);
  for (char32_t cp = 0x1E00; cp < 0x2300; ++cp) utf8(cp);
  for (bool bold : {false, true}) {
    auto* other = world.createObject("Other", &canvas->transform());
    other->addComponent<RectTransform>()->sizeDelta = {1600, 300};
    auto* t = other->addComponent<UiText>();
    t->text = many;
    t->bold = bold;
  }
  frame();
  EXPECT_GT(font.texture().version, before);
  EXPECT_GT(font.texture().height, heightBefore) << "the atlas did not grow: pick more letters";
  frame();
  expectDrawn("after the atlas grew");
}

TEST_F(UiFixture, FilledImagesDrawTheirShare) {
  auto* o = panel("Bar", {0, 0}, {600, 60});
  auto* img = o->getComponent<UiImage>();
  img->type = ImageType::Filled;
  img->fillAmount = 0.25f;
  frame();
  ASSERT_EQ(uiDrawList(world).quads.size(), 1u);
  const UiQuad& q = uiDrawList(world).quads[0];
  EXPECT_NEAR(q.pos[1].x - q.pos[0].x, 150 * 2.f / 3, 0.01);
  img->fillMethod = FillMethod::Radial360;
  img->fillAmount = 0.5f;
  frame();
  float area = 0;
  for (auto& t : uiDrawList(world).quads)
    area += 0.5f * std::fabs((t.pos[1].x - t.pos[0].x) * (t.pos[2].y - t.pos[0].y) -
                             (t.pos[2].x - t.pos[0].x) * (t.pos[1].y - t.pos[0].y));
  EXPECT_NEAR(area, 0.5f * 400 * 40, 1.0);
}

// A shape's solid middle is drawn untextured (cheaper per pixel on software GL), and the
// pieces still tile the whole image, with the rim's texture coordinates unchanged.
TEST_F(UiFixture, SolidMiddleOfShapesDrawsUntexturedAndTheQuadsStillTile) {
  struct Case {
    const char* sprite;
    ImageType type;
  } cases[] = {{"circle", ImageType::Simple}, {"rounded", ImageType::Sliced}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite);
    auto* shape = panel("Shape", {0, 0}, {300, 300});
    auto* img = shape->getComponent<UiImage>();
    img->sprite = c.sprite;
    img->type = c.type;
    frame();
    const auto& quads = uiDrawList(world).quads;
    ASSERT_EQ(quads.size(), 9u);
    float area = 0, whiteArea = 0;
    for (const UiQuad& q : quads) {
      float a = (q.pos[2].x - q.pos[0].x) * (q.pos[2].y - q.pos[0].y);
      area += a;
      if (q.texture == UiDrawList::kWhite) whiteArea += a;
    }
    EXPECT_NEAR(area, 200.f * 200.f, 1.0);
    EXPECT_GT(whiteArea, 0.25f * area);
    // The middle quad is the white one, and it lies inside the shape (clear of the
    // circle's edge, or of the rounded corners' band). It comes first, so the eight rim
    // pieces follow as one run of one texture (one draw).
    const UiQuad& mid = quads[0];
    EXPECT_EQ(mid.texture, UiDrawList::kWhite);
    for (size_t i = 1; i < quads.size(); ++i) EXPECT_EQ(quads[i].texture, quads[1].texture);
    EXPECT_NE(quads[1].texture, UiDrawList::kWhite);
    Vec2 centre(640, 360);
    for (const Vec2& p : mid.pos) {
      Vec2 d = glm::abs(p - centre);
      EXPECT_LT(c.type == ImageType::Simple ? glm::length(d) : std::max(d.x, d.y), 100.f - 4.f);
    }
    world.destroy(shape);
    frame();
  }
  // Shapes too small to gain stay one textured quad.
  auto* small = panel("Dot", {0, 0}, {20, 20})->getComponent<UiImage>();
  small->sprite = "circle";
  frame();
  ASSERT_EQ(uiDrawList(world).quads.size(), 1u);
  EXPECT_NE(uiDrawList(world).quads[0].texture, UiDrawList::kWhite);
}

}  // namespace
}  // namespace kv
