// Icons from the icon font by name or code point, drawn alone or inside text, and the
// procedural star and heart sprites.
#include "engine/ui/icon.h"

#include "engine/ui/font.h"
#include "engine/ui/shapes.h"
#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

// The refused cases each stop at a different check: "U+0041" parses but is an ordinary letter,
// "1E838" parses but lies above the range, and "E838 " leaves a character unread.
TEST(IconNames, NamesAndCodePointsResolveAndEverythingElseIsRefused) {
  const std::pair<const char*, char32_t> cases[] = {
      {"favorite", 0xE87D}, {"star", 0xE838}, {"leaderboard", 0xF20C}, {"U+E838", 0xE838}, {"u+e838", 0xE838},
      {"0xEAD5", 0xEAD5},   {"e8b8", 0xE8B8}, {"", 0},                 {"no_such_icon", 0},  {"U+0041", 0},
      {"U+ZZZZ", 0},        {"U+", 0},        {"E838 ", 0},            {"1E838", 0},
  };
  for (auto& [name, cp] : cases) EXPECT_EQ(iconCodepoint(name), cp) << name;
  // 0xE87D lies between 0x800 and 0xFFFF, so it takes three bytes.
  EXPECT_EQ(iconText("favorite"), "\xEE\xA1\xBD");
  EXPECT_EQ(iconText("nope"), "");
  // Covers the two-byte branch, which no icon reaches.
  EXPECT_EQ(utf8Of(U'ą'), "ą");
}

TEST(IconNames, EveryNamedIconHasItsOwnGlyphInTheFont) {
  FontAtlas font;
  ASSERT_TRUE(font.ok());
  // A copy, so the lookups in the loop can't change what they are compared with.
  const Glyph missing = font.glyph(0xFFFD, false);
  for (auto name : iconNames()) {
    const Glyph& g = font.glyph(iconCodepoint(name), false);
    ASSERT_TRUE(g.valid) << name;
    // Two glyphs with the same upper-left atlas corner share one picture, which shows that the
    // font had none for this name.
    EXPECT_FALSE(g.u0 == missing.u0 && g.v0 == missing.v0) << name << " fell back to the replacement mark";
    // Icons are square and stand on the baseline, as tall as the text's ascent.
    EXPECT_NEAR(g.advance, font.ascent(), 0.5) << name;
    EXPECT_GE(g.y0, -1) << name;
    EXPECT_LE(g.y1, font.ascent() + 1) << name;
  }
}

using IconDraw = uitest::UnitCanvas;

TEST_F(IconDraw, AnIconFillsTheLargestCentredSquareAndAnUnknownOneDrawsNothing) {
  // The rectangle is 300 by 120 and its centre lies at (1060, 590) on screen, the offset of (100,
  // 50) included. Being wider than high, it makes the height decide the icon's size.
  auto* o = element("Icon", {300, 120}, nullptr, {100, 50});
  auto* icon = o->addComponent<UiIcon>();
  icon->icon = "star";
  icon->color = {1, 0.8f, 0.2f, 1};
  frame();
  const UiDrawList& list = uiDrawList(world);
  ASSERT_EQ(list.quads.size(), 1u);
  const UiQuad& q = list.quads[0];
  EXPECT_EQ(q.texture, int(UiDrawList::kFont));
  EXPECT_EQ(q.color.g, 0.8f);
  // The rect spans x 910..1210 and y 530..650 on screen: the glyph stays inside the
  // centred 120-square (x 1000..1120), and a star fills most of it.
  float w = q.pos[1].x - q.pos[0].x, h = q.pos[2].y - q.pos[1].y;
  // Half a pixel of tolerance on each side of the square.
  EXPECT_GE(q.pos[0].x, 1000 - 0.5f);
  EXPECT_LE(q.pos[1].x, 1120 + 0.5f);
  EXPECT_GE(q.pos[0].y, 530 - 0.5f);
  EXPECT_LE(q.pos[2].y, 650 + 0.5f);
  EXPECT_GT(w, 80);
  EXPECT_GT(h, 80);
  // The advance box is centred rather than the ink, so the star's middle may be a little off.
  EXPECT_NEAR((q.pos[0].x + q.pos[1].x) / 2, 1060, 3) << "centred";

  // The same component is reused after a successful draw, so a quad kept from the frame before
  // would show up here.
  icon->icon = "not_an_icon";
  frame();
  EXPECT_TRUE(uiDrawList(world).quads.empty());
}

// The icon's three bytes must come out as one glyph: two quads in all, the icon first and the H
// second.
TEST_F(IconDraw, AnIconInsideTextIsOneGlyphAsTallAsCapitals) {
  auto* o = element("Label", {600, 100});
  auto* t = o->addComponent<UiText>();
  t->fontSize = 60;
  t->text = iconText("favorite") + "H";
  frame();
  const UiDrawList& list = uiDrawList(world);
  ASSERT_EQ(list.quads.size(), 2u);
  // Corners 0 and 2 lie diagonally opposite, so their y difference is the quad's height.
  float iconH = list.quads[0].pos[2].y - list.quads[0].pos[0].y;
  float capH = list.quads[1].pos[2].y - list.quads[1].pos[0].y;
  EXPECT_GT(iconH, capH * 0.8f);
  EXPECT_LT(iconH, capH * 1.4f);
  // The lower edges may differ by a quarter of the icon's height, since an icon's ink needn't
  // touch the baseline.
  EXPECT_NEAR(list.quads[0].pos[0].y, list.quads[1].pos[0].y, iconH * 0.25f) << "both stand on the baseline";
}

TEST(Shapes, StarAndHeartHaveTheirOutlines) {
  auto alphaAt = [](const UiTexture& t, float fx, float fy) {  // fractions, y from the top
    // The clamp keeps a fraction of 1 on the last pixel instead of one past it.
    int x = std::min(t.width - 1, int(fx * t.width)), y = std::min(t.height - 1, int(fy * t.height));
    // Four bytes per pixel, alpha last.
    return t.pixels[(size_t(y) * t.width + x) * 4 + 3];
  };
  auto star = makeShapeTexture("star");
  auto heart = makeShapeTexture("heart");
  ASSERT_TRUE(star && heart);
  // "rounded" is a built-in sprite name too, but this function must return nothing for it.
  EXPECT_FALSE(makeShapeTexture("rounded")) << "only shapes are made here";
  for (const UiTexture* t : {star.get(), heart.get()}) {
    EXPECT_EQ(alphaAt(*t, 0.5f, 0.55f), 255) << t->name << " centre";
    EXPECT_EQ(alphaAt(*t, 0.02f, 0.02f), 0) << t->name << " corner";
    EXPECT_EQ(alphaAt(*t, 0.98f, 0.98f), 0) << t->name << " corner";
    // Mirror images left to right.
    for (int y = 0; y < t->height; y += 9)
      for (int x = 0; x < t->width / 2; x += 7) {
        // Column 0 is compared with the last column, column 7 with the eighth from the right;
        // steps of 7 and 9 sample the picture without visiting every pixel.
        auto a = [&](int px) { return int(t->pixels[(size_t(y) * t->width + px) * 4 + 3]); };
        EXPECT_NEAR(a(x), a(t->width - 1 - x), 2) << t->name << " at " << x << "," << y;
      }
  }
  // These points tell the two outlines apart: at the top middle the star is solid and the heart
  // notched, at the bottom middle the other way round.
  EXPECT_EQ(alphaAt(*star, 0.5f, 0.1f), 255) << "the star's top point";
  EXPECT_EQ(alphaAt(*star, 0.5f, 0.85f), 0) << "the notch between the star's lower points";
  EXPECT_EQ(alphaAt(*heart, 0.5f, 0.12f), 0) << "the notch at the heart's top";
  EXPECT_EQ(alphaAt(*heart, 0.5f, 0.9f), 255) << "the heart's lower tip";
  EXPECT_EQ(alphaAt(*heart, 0.28f, 0.25f), 255) << "the heart's left lobe";
}

}  // namespace
}  // namespace kv
