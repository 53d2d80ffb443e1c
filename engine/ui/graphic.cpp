/*
 * Turns images and texts into quads appended to a draw list: shapes are worked out in the
 * element's local units with y up, and the frame's toScreen matrix is applied as each quad is
 * pushed. Image drawing picks one path (whole, nine slices, cropped bar or radial fan) after
 * settling the sprite and the rectangle. Text goes through two stages: a cached layout holds glyph
 * quads relative to each line's pen, then drawing aligns the lines and pushes them, once more for
 * a shadow. Sprites and the font atlas come from the world's UiSystem, which may be absent, so
 * callers check for null.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"

namespace kv {

namespace {

Vec2 apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1)); }

// A quad from a local rectangle and a uv rectangle (u0, v0 top, u1, v1 bottom).
void pushRect(UiDrawList& l, const glm::mat3& m, Vec2 lo, Vec2 hi, Vec4 uv, Color c, int tex, const Vec4& clip) {
  // Empty or inverted rectangles add nothing, so callers can pass slices whose width or height has
  // shrunk to zero.
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  UiQuad q;
  q.pos[0] = apply(m, lo);
  q.pos[1] = apply(m, {hi.x, lo.y});
  q.pos[2] = apply(m, hi);
  q.pos[3] = apply(m, {lo.x, hi.y});
  // Positions run counterclockwise from the bottom left while v grows downwards, so the lower
  // corners take uv.w and the upper ones uv.y.
  q.uv[0] = {uv.x, uv.w};
  q.uv[1] = {uv.z, uv.w};
  q.uv[2] = {uv.z, uv.y};
  q.uv[3] = {uv.x, uv.y};
  q.color = c;
  q.texture = tex;
  q.clip = clip;
  l.quads.push_back(q);
}

// The list holds only quads, so a triangle repeats its third corner as the fourth, leaving the
// second half with no area.
void pushTri(UiDrawList& l, const glm::mat3& m, const Vec2 p[3], const Vec2 uv[3], Color c, int tex, const Vec4& clip) {
  UiQuad q;
  for (int i = 0; i < 3; ++i) {
    q.pos[i] = apply(m, p[i]);
    q.uv[i] = uv[i];
  }
  q.pos[3] = q.pos[2];
  q.uv[3] = q.uv[2];
  q.color = c;
  q.texture = tex;
  q.clip = clip;
  l.quads.push_back(q);
}

// A sprite drawn whole over lo..hi: its solid centre as plain colour, the rim textured.
void pushSprite(UiDrawList& l, const glm::mat3& m, Vec2 lo, Vec2 hi, Vec4 uv, Color c, const Sprite* sp,
                const Vec4& clip) {
  int tex = sp ? sp->texture : UiDrawList::kWhite;
  float k = sp ? sp->solidInset : 0;
  Vec2 size = hi - lo;
  // Small images gain nothing from nine quads.
  if (k <= 0 || size.x < 24 || size.y < 24) return pushRect(l, m, lo, hi, uv, c, tex, clip);
  // Cut positions as fractions of the sprite. A 64 px sprite with an inset of 16 gives 0, 0.25,
  // 0.75, 1, and the same fractions divide both the rectangle and the uv range.
  float fx[4] = {0, k / sp->size.x, 1 - k / sp->size.x, 1}, fy[4] = {0, k / sp->size.y, 1 - k / sp->size.y, 1};
  // Centre first, then the rim: the rim stays one run of one texture.
  for (int n = -1; n < 9; ++n) {
    // Index 4 is column 1, row 1: the centre, already pushed by the n = -1 round.
    if (n == 4) continue;
    int i = n < 0 ? 1 : n % 3, j = n < 0 ? 1 : n / 3;  // column from the left, row from the top
    // Rows count from the top to follow v, so y is measured down from hi.y: row j spans fy[j] to
    // fy[j + 1] below the top edge.
    Vec2 a{lo.x + fx[i] * size.x, hi.y - fy[j + 1] * size.y}, b{lo.x + fx[i + 1] * size.x, hi.y - fy[j] * size.y};
    Vec4 u{uv.x + fx[i] * (uv.z - uv.x), uv.y + fy[j] * (uv.w - uv.y), uv.x + fx[i + 1] * (uv.z - uv.x),
           uv.y + fy[j + 1] * (uv.w - uv.y)};
    pushRect(l, m, a, b, u, c, i == 1 && j == 1 ? UiDrawList::kWhite : tex, clip);
  }
}

UiSystem* ui(const Component& c) { return c.world().service<UiSystem>(); }

}  // namespace

Color UiGraphic::drawColor() const {
  Color c = color;
  c.r *= tint.r;
  c.g *= tint.g;
  c.b *= tint.b;
  // Alpha multiplies through colour, tint and canvas groups, so a zero in one of them hides the
  // graphic and lets draw() return early.
  c.a *= tint.a * groupStateOf(gameObject()).alpha;
  return c;
}

void UiImage::draw(UiDrawList& list, const UiFrame& f, const Vec4& clip) {
  Color c = drawColor();
  if (c.a <= 0.001f) return;
  const Sprite* sp = nullptr;
  if (UiSystem* s = ui(*this)) sp = s->sprites().find(sprite);
  int tex = sp ? sp->texture : UiDrawList::kWhite;
  Vec4 uv = sp ? sp->uv : Vec4(0, 0, 1, 1);
  Rect r = f.rect;
  Vec2 lo = r.min(), hi = r.max();
  if (preserveAspect && sp && sp->size.y > 0 && r.height > 0) {
    float aspect = sp->size.x / sp->size.y;
    Vec2 size = r.size();
    // Shrinks the side that is too long and never enlarges. A square sprite in a 200 by 100
    // rectangle has aspect 1 against 2, so the width drops to 100 and the image stays centred.
    if (size.x / size.y > aspect) size.x = size.y * aspect;
    else size.y = size.x / aspect;
    Vec2 c0 = r.center();
    lo = c0 - size * 0.5f;
    hi = c0 + size * 0.5f;
  }
  if (type == ImageType::Sliced && sp && sp->border != Vec4(0)) {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    Vec4 b = sp->border / ppu;  // left, bottom, right, top in units
    // Borders that would overlap are squeezed in proportion. With 24 left and 24 right on a width
    // of 24, sx is 0.5 and each takes 12, leaving no centre. The 1e-3 floor avoids dividing by
    // zero when an axis has no border.
    float sx = std::min(1.f, (hi.x - lo.x) / std::max(1e-3f, b.x + b.z));
    float sy = std::min(1.f, (hi.y - lo.y) / std::max(1e-3f, b.y + b.w));
    b.x *= sx; b.z *= sx; b.y *= sy; b.w *= sy;
    float xs[4] = {lo.x, lo.x + b.x, hi.x - b.z, hi.x};
    float ys[4] = {lo.y, lo.y + b.y, hi.y - b.w, hi.y};
    // The uv cuts use the border in sprite pixels, not the scaled one, so a squeezed corner still
    // shows its whole picture.
    float us[4] = {uv.x, uv.x + sp->border.x / sp->size.x * (uv.z - uv.x), uv.z - sp->border.z / sp->size.x * (uv.z - uv.x), uv.z};
    // v grows downwards: bottom of the sprite is v1.
    float vs[4] = {uv.w, uv.w - sp->border.y / sp->size.y * (uv.w - uv.y), uv.y + sp->border.w / sp->size.y * (uv.w - uv.y), uv.y};
    // The centre slice is plain colour when it lies in the sprite's solid part.
    bool solidCentre = sp->solidInset > 0 && std::min(sp->border.x, sp->border.z) >= sp->solidInset &&
                       std::min(sp->border.y, sp->border.w) >= sp->solidInset;
    // The centre goes first so the eight rim pieces (disjoint from it) stay one run of one
    // texture: two draws a panel instead of three.
    for (int n = -1; n < 9; ++n) {
      if (n == 4) continue;
      // Here j counts rows from the bottom, the reverse of pushSprite, because ys and vs are both
      // listed bottom first; vs[j + 1] is therefore the piece's upper v.
      int i = n < 0 ? 1 : n % 3, j = n < 0 ? 1 : n / 3;
      pushRect(list, f.toScreen, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j + 1], us[i + 1], vs[j]}, c,
               i == 1 && j == 1 && solidCentre ? UiDrawList::kWhite : tex, clip);
    }
    return;
  }
  // A sliced image without a sprite or border also ends up here and is stretched whole.
  if (type != ImageType::Filled || fillAmount >= 1) {
    pushSprite(list, f.toScreen, lo, hi, uv, c, sp, clip);
    return;
  }
  float amount = std::clamp(fillAmount, 0.f, 1.f);
  if (amount <= 0) return;
  // Maps a local point to its place in the sprite, so a partial fill crops the picture instead of
  // squashing it. The floor on the size guards against a flat rectangle.
  auto uvAt = [&](Vec2 p) {
    Vec2 t = (p - lo) / glm::max(hi - lo, Vec2(1e-6f));
    return Vec2(uv.x + (uv.z - uv.x) * t.x, uv.w + (uv.y - uv.w) * t.y);
  };
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Vec2 a = lo, b = hi;
    if (fillMethod == FillMethod::Horizontal) {
      // From the right the left edge moves: with x from 0 to 200 and amount 0.25, a.x becomes 150.
      if (fillOrigin == 1) a.x = hi.x - (hi.x - lo.x) * amount;
      else b.x = lo.x + (hi.x - lo.x) * amount;
    } else {
      if (fillOrigin == 1) a.y = hi.y - (hi.y - lo.y) * amount;
      else b.y = lo.y + (hi.y - lo.y) * amount;
    }
    Vec2 ua = uvAt(a), ub = uvAt(b);
    pushRect(list, f.toScreen, a, b, {ua.x, ub.y, ub.x, ua.y}, c, tex, clip);
    return;
  }
  // Radial: a fan from the centre; the sweep's break points include the corners so the
  // triangles follow the rectangle exactly.
  Vec2 ctr = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // Angles are in degrees counterclockwise from the right, y up. Any origin other than 0, 1 or 3
  // starts at the top.
  float startDeg = fillOrigin == 0 ? 270 : fillOrigin == 1 ? 0 : fillOrigin == 3 ? 180 : 90;  // bottom, right, top, left
  float dir = fillClockwise ? -1 : 1;
  // Casts a ray to the border of a square reaching 1 each way, then scales by half the rectangle.
  // At 45 degrees t is about 1.414, which lands on the corner; corners thus stay at 45, 135, 225
  // and 315 whatever the aspect.
  auto edgePoint = [&](float deg) {
    float r = glm::radians(deg);
    Vec2 d(std::cos(r), std::sin(r));
    float t = std::min(std::fabs(d.x) > 1e-6f ? 1 / std::fabs(d.x) : 1e9f, std::fabs(d.y) > 1e-6f ? 1 / std::fabs(d.y) : 1e9f);
    return ctr + d * t * half;
  };
  std::vector<float> angles{0};
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    // Offset of the corner from the start, along the sweep direction.
    float off = std::fmod(dir * (corner - startDeg) + 720.f, 360.f);
    // Keeps only corners strictly inside the sweep. Clockwise from the top with amount 0.5, the
    // offsets are 45, 315, 225 and 135; those under 180 stay, giving break points 0, 45, 135, 180
    // and three triangles.
    if (off > 0 && off < amount * 360) angles.push_back(off);
  }
  // Corners were visited by angle, not by sweep offset, so they need sorting; the end of the sweep
  // exceeds them all and can be appended afterwards.
  std::sort(angles.begin(), angles.end());
  angles.push_back(amount * 360);
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    Vec2 p[3] = {ctr, edgePoint(startDeg + dir * angles[i]), edgePoint(startDeg + dir * angles[i + 1])};
    Vec2 u[3] = {uvAt(p[0]), uvAt(p[1]), uvAt(p[2])};
    pushTri(list, f.toScreen, p, u, c, tex, clip);
  }
}

// ---- text

namespace {

struct Line {
  std::u32string text;
  float width = 0;
};

// Width of characters a up to, not including, b. Kerning counts only between pairs inside the
// range, and k turns bake pixels into local units. Asking for a glyph may pack it, so even
// measuring can change the atlas version.
float measure(FontAtlas& font, const std::u32string& s, size_t a, size_t b, bool bold, float k) {
  float w = 0;
  for (size_t i = a; i < b; ++i) {
    w += font.glyph(s[i], bold).advance * k;
    if (i + 1 < b) w += font.kern(s[i], s[i + 1], bold) * k;
  }
  return w;
}

std::vector<Line> layoutLines(FontAtlas& font, const std::u32string& s, bool bold, float k, float maxWidth, bool wrap) {
  std::vector<Line> lines;
  size_t start = 0;
  // Trailing spaces are dropped before measuring, so they don't shift centred or right-aligned
  // lines.
  auto emit = [&](size_t a, size_t b) {
    while (b > a && s[b - 1] == U' ') --b;
    Line l;
    l.text = s.substr(a, b - a);
    l.width = measure(font, s, a, b, bold, k);
    lines.push_back(std::move(l));
  };
  // The bound includes s.size() so that empty text, or text ending in a newline, still yields a
  // final empty line.
  while (start <= s.size()) {
    size_t nl = s.find(U'\n', start);
    size_t end = nl == std::u32string::npos ? s.size() : nl;
    if (!wrap || maxWidth <= 0) {
      emit(start, end);
    } else {
      size_t a = start;
      while (true) {
        // Longest run from a that fits, broken after a space when possible.
        float w = 0;
        size_t i = a, lastSpace = std::u32string::npos;
        while (i < end) {
          float adv = font.glyph(s[i], bold).advance * k;
          // The i > a test lets the first character through even when it is wider than the line;
          // without it the loop would never advance.
          if (w + adv > maxWidth + 0.01f && i > a) break;
          if (s[i] == U' ') lastSpace = i;
          w += adv;
          ++i;
        }
        if (i >= end) {
          emit(a, end);
          break;
        }
        // Cuts at the last space seen, or inside the word when there is none. If five characters
        // of "one two" fit, the cut is at 3: "one" is emitted and the next line starts at "two".
        size_t cut = (lastSpace != std::u32string::npos && lastSpace > a) ? lastSpace : i;
        emit(a, cut);
        a = cut;
        while (a < end && s[a] == U' ') ++a;
        // Only spaces were left, so no empty line is added for them.
        if (a >= end) break;
      }
    }
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// Measures without wrapping or best fit and doesn't use the cached layout, so each call lays the
// text out again.
Vec2 UiText::preferredSize() const {
  UiSystem* s = ui(*this);
  if (!s) return {0, 0};
  FontAtlas& font = s->font();
  float k = fontSize / FontAtlas::kBakeSize;
  auto lines = layoutLines(font, decodeUtf8(text), bold, k, 0, false);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  // Descent is negative, so subtracting it adds the depth below the baseline.
  float lh = (font.ascent() - font.descent() + font.lineGap()) * k * lineSpacing;
  return {w, lh * lines.size()};
}

const UiText::Layout& UiText::layoutFor(FontAtlas& font, const Rect& r) {
  Layout& c = layout_;
  // Everything the result depends on is compared, including the atlas version, since the cached
  // quads hold atlas uvs. A new setting that affects layout must be added here and to the
  // assignments at the end.
  if (c.valid && c.text == text && c.fontSize == fontSize && c.minSize == minSize && c.lineSpacing == lineSpacing &&
      c.width == r.width && c.height == r.height && c.bold == bold && c.wrap == wrap && c.bestFit == bestFit &&
      c.atlasVersion == font.texture().version)
    return c;
  std::u32string str = decodeUtf8(text);
  float size = fontSize;
  std::vector<Line> lines;
  float lineH = 0;
  for (;;) {
    float k = size / FontAtlas::kBakeSize;
    lines = layoutLines(font, str, bold, k, r.width, wrap);
    lineH = (font.ascent() - font.descent() + font.lineGap()) * k * lineSpacing;
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.width);
    bool fits = lineH * lines.size() <= r.height + 0.5f && (widest <= r.width + 0.5f);
    // Best fit retries one unit smaller, wrapping afresh each time: 36, 35, 34 and so on. At
    // minSize it stops even if the text still overflows.
    if (!bestFit || fits || size <= minSize) break;
    size = std::max(minSize, size - 1);
  }
  float k = size / FontAtlas::kBakeSize;
  c.lines.clear();
  c.lines.reserve(lines.size());
  for (auto& l : lines) {
    LaidLine out;
    out.width = l.width;
    out.quads.reserve(l.text.size());
    float x = 0;
    for (size_t i = 0; i < l.text.size(); ++i) {
      const Glyph& g = font.glyph(l.text[i], bold);
      // Blank glyphs such as spaces produce no quad but still advance the pen.
      if (g.valid && g.x1 > g.x0)
        out.quads.push_back({Vec2(x, 0) + Vec2(g.x0, g.y0) * k, Vec2(x, 0) + Vec2(g.x1, g.y1) * k,
                             {g.u0, g.v0, g.u1, g.v1}});
      x += g.advance * k;
      if (i + 1 < l.text.size()) x += font.kern(l.text[i], l.text[i + 1], bold) * k;
    }
    c.lines.push_back(std::move(out));
  }
  c.text = text;
  c.fontSize = fontSize;
  c.minSize = minSize;
  c.lineSpacing = lineSpacing;
  c.width = r.width;
  c.height = r.height;
  c.bold = bold;
  c.wrap = wrap;
  c.bestFit = bestFit;
  // The size actually chosen is kept apart from the requested fontSize, which is the cache key; a
  // shrunken text therefore still matches next frame.
  c.size = size;
  c.lineH = lineH;
  // Laying out may have packed new glyphs; what is cached matches the atlas as it is now.
  c.atlasVersion = font.texture().version;
  c.valid = true;
  return c;
}

void UiText::draw(UiDrawList& list, const UiFrame& f, const Vec4& clip) {
  UiSystem* s = ui(*this);
  Color c = drawColor();
  if (!s || text.empty() || c.a <= 0.001f) {
    // Resets what lineCount() and shownFontSize() report, so they don't keep values from an
    // earlier draw.
    lines_ = 0;
    shownSize_ = fontSize;
    return;
  }
  FontAtlas& font = s->font();
  Rect r = f.rect;
  const Layout& lay = layoutFor(font, r);
  shownSize_ = lay.size;
  lines_ = static_cast<int>(lay.lines.size());
  float k = lay.size / FontAtlas::kBakeSize;
  float lineH = lay.lineH;
  float blockH = lineH * lay.lines.size();
  // TextAnchor runs row by row, three to a row: MiddleRight is 5, giving column 2 and row 1.
  int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // Top edge of the text block, y up. For a rectangle at y 0, 100 high, with a 40 high block, it
  // is 100, 70 or 40 for upper, middle and lower.
  float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + blockH) / 2 : r.y + blockH;
  // Baseline of the first line: the ascent below the top, with the line gap split.
  float baseline = top - (font.ascent() + font.lineGap() * 0.5f) * k * lineSpacing;
  // Scale of one local unit in pixels, to snap glyph origins to whole pixels.
  float px = std::sqrt(std::fabs(glm::determinant(glm::mat2(f.toScreen))));
  // Snapping is limited to unrotated text, where glyph edges line up with the pixel grid.
  bool axisAligned = std::fabs(f.toScreen[0][1]) < 1e-4f && std::fabs(f.toScreen[1][0]) < 1e-4f;
  auto drawPass = [&](Vec2 offset, Color col4) {
    float y = baseline;
    for (auto& l : lay.lines) {
      float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - l.width) / 2 : r.x + r.width - l.width;
      Vec2 pen(x + offset.x, y + offset.y);
      if (axisAligned && px > 0) {
        Vec2 sp = Vec2(f.toScreen * glm::vec3(pen, 1));
        Vec2 snapped = glm::round(sp);
        // The shift is found in pixels and divided by px to return to local units: at 2 pixels a
        // unit, 100.6 rounds to 101 and the pen moves 0.2. The whole line moves together, so glyph
        // spacing is unchanged.
        pen += (snapped - sp) / px;
      }
      for (const GlyphQuad& q : l.quads)
        pushRect(list, f.toScreen, pen + q.lo, pen + q.hi, q.uv, col4, UiDrawList::kFont, clip);
      y -= lineH;
    }
  };
  // The shadow goes first so the text covers it, and its alpha is multiplied by the text's so both
  // fade together.
  if (shadowColor.a > 0) {
    Color sc = shadowColor;
    sc.a *= c.a;
    drawPass(shadowOffset, sc);
  }
  drawPass({0, 0}, c);
}

}  // namespace kv
