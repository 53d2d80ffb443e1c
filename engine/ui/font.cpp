/*
 * Turns fonts, drawn shapes and PNG files into textures that the UI's quads sample. Text goes
 * through decodeUtf8 to code points, and glyph() looks each one up in a map or has pack()
 * rasterise it into the shared bitmap, doubling that bitmap's height when it is full. The packer
 * writes straight into the bitmap's pixels, so reset() must run before the first pack() and the
 * pixel buffer must not be resized elsewhere. SpriteBank works by name instead: the first find()
 * builds or loads a texture, add() registers it in the caller's texture list, and later calls
 * return the stored sprite.
 */
#include "engine/ui/font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/shapes.h"

namespace kv {

namespace {
const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
const char* kIconFont = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// An icon is packed at three times its drawn size, and pack() multiplies its metrics by 1/3 to
// bring them back to bake pixels.
constexpr int kIconOversample = 3;
bool privateUse(char32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }
}  // namespace

// The stbtt_fontinfo keeps a pointer into data, so data must be in its final place before
// stbtt_InitFont and stay unchanged afterwards. Holding each Face by unique_ptr keeps both at a
// fixed address.
struct FontAtlas::Face {
  std::string data;
  stbtt_fontinfo info;
  float scale = 1;
};

// Malformed input costs one U+FFFD and one byte, after which decoding tries again at the next
// byte, so one bad byte cannot swallow the valid text after it.
std::u32string decodeUtf8(const std::string& s) {
  std::u32string out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    // The top bits of the lead byte give the sequence length; 0 marks a stray continuation byte or
    // an invalid lead. For C3 A9, C3 >> 5 is 6, so the length is 2, and the value is (3 << 6) |
    // 0x29 = 0xE9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool bad = false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc >> 6) != 2) bad = true;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The three lower bounds reject overlong forms: C0 80 would decode to 0, which belongs in one
    // byte, so it yields two replacement marks.
    if (bad || cp > 0x10FFFF || (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Without a usable regular face ok_ stays false and glyph() hands out invalid, empty glyphs. The
// bold and icon faces are optional, and faceFor() falls back to the regular one.
FontAtlas::FontAtlas() {
  const char* names[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int i = 0; i < 2; ++i) {
    auto data = files::readFile(std::string(kFontDir) + names[i]);
    if (!data) {
      if (i == 0) {
        logError(std::string("ui: font not found: ") + kFontDir + names[i] + " (install fonts-dejavu-core)");
        tex_.name = "font";
        tex_.width = tex_.height = 1;
        tex_.channels = 1;
        tex_.pixels = {0};
        return;
      }
      faces_[1] = nullptr;
      continue;
    }
    auto f = std::make_unique<Face>();
    f->data = std::move(*data);
    if (!stbtt_InitFont(&f->info, reinterpret_cast<const unsigned char*>(f->data.data()), 0)) continue;
    f->scale = stbtt_ScaleForPixelHeight(&f->info, kBakeSize);
    faces_[i] = std::move(f);
  }
  if (!faces_[0]) return;
  // Line metrics come from the regular face alone, so bold text keeps the same baseline and line
  // height.
  int a, d, g;
  stbtt_GetFontVMetrics(&faces_[0]->info, &a, &d, &g);
  ascent_ = a * faces_[0]->scale;
  descent_ = d * faces_[0]->scale;
  lineGap_ = g * faces_[0]->scale;
  ok_ = true;
  if (auto icons = files::readFile(kIconFont)) {
    auto f = std::make_unique<Face>();
    f->data = std::move(*icons);
    if (stbtt_InitFont(&f->info, reinterpret_cast<const unsigned char*>(f->data.data()), 0)) {
      f->scale = stbtt_ScaleForPixelHeight(&f->info, ascent_);
      iconFace_ = std::move(f);
    }
  }
  if (!iconFace_) logWarn(std::string("ui: icon font not found: ") + kIconFont + " (install fonts-material-design-icons-iconfont)");
  reset(1024);
  // The letters every screen uses, packed up front.
  for (bool bold : {false, true}) {
    for (char32_t c = 32; c < 127; ++c) glyph(c, bold);
  }
}

// The packing context owns memory that only stbtt_PackEnd releases; the unique_ptr frees just the
// struct.
FontAtlas::~FontAtlas() {
  if (pc_) stbtt_PackEnd(pc_.get());
}

// Starts an empty bitmap. The old context is ended first, because it points into the pixels that
// are about to be replaced. Glyphs already in glyphs_ keep their old uvs, so the caller has to
// clear and repack them.
void FontAtlas::reset(int height) {
  if (pc_) stbtt_PackEnd(pc_.get());
  tex_.name = "font";
  tex_.width = 1024;
  tex_.height = height;
  tex_.channels = 1;
  tex_.pixels.assign(size_t(tex_.width) * height, 0);
  pc_ = std::make_unique<stbtt_pack_context>();
  stbtt_PackBegin(pc_.get(), tex_.pixels.data(), tex_.width, height, 0, 1, nullptr);
  stbtt_PackSetOversampling(pc_.get(), 1, 1);
  ++tex_.version;
}

FontAtlas::Face* FontAtlas::faceFor(char32_t cp, bool bold, int& oversample) const {
  oversample = 1;
  // Glyph index 0 means the font lacks the code point, so an icon the icon font does not have is
  // looked for in the text face.
  if (privateUse(cp) && iconFace_ && stbtt_FindGlyphIndex(&iconFace_->info, int(cp))) {
    oversample = kIconOversample;
    return iconFace_.get();
  }
  return faces_[bold && faces_[1] ? 1 : 0].get();
}

// False means either that the face lacks the glyph or that the bitmap has no room; glyph() checks
// the glyph index again to tell the two apart.
bool FontAtlas::pack(char32_t cp, bool bold, Glyph& g) {
  int over = 1;
  Face* f = faceFor(cp, bold, over);
  if (!f || !stbtt_FindGlyphIndex(&f->info, int(cp))) return false;
  // Icons: the em square (ascent to baseline) as tall as the text's ascent.
  float size = f == iconFace_.get() ? ascent_ * over : kBakeSize;
  stbtt_packedchar pc;
  if (!stbtt_PackFontRange(pc_.get(), reinterpret_cast<const unsigned char*>(f->data.data()), 0, size, int(cp), 1,
                           &pc))
    return false;
  const float k = 1.f / over;
  g.x0 = pc.xoff * k;
  g.x1 = pc.xoff2 * k;
  // stb_truetype measures y downwards from the baseline, so the signs flip and top and bottom
  // swap: yoff -29 and yoff2 1 become y0 = -1 and y1 = 29.
  g.y0 = -pc.yoff2 * k;  // y up
  g.y1 = -pc.yoff * k;
  g.u0 = pc.x0 / float(tex_.width);
  g.u1 = pc.x1 / float(tex_.width);
  g.v0 = pc.y0 / float(tex_.height);
  g.v1 = pc.y1 / float(tex_.height);
  g.advance = pc.xadvance * k;
  g.valid = true;
  ++tex_.version;
  return true;
}

// The reference points into glyphs_. Adding other glyphs leaves it valid, but growing the atlas
// clears the map, so callers should use or copy the glyph before asking for another.
const Glyph& FontAtlas::glyph(char32_t cp, bool bold) {
  auto key = std::make_pair(cp, bold);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g{};
  if (ok_ && !pack(cp, bold, g)) {
    int over = 1;
    Face* f = faceFor(cp, bold, over);
    if (f && stbtt_FindGlyphIndex(&f->info, int(cp)) && tex_.height < 4096) {
      // Full: grow the atlas and pack everything again.
      std::vector<std::pair<char32_t, bool>> keys;
      for (auto& [k, v] : glyphs_) keys.push_back(k);
      // Heights go 1024, 2048, 4096 and then stop. The keys are copied out beforehand, and
      // repacking is needed because both the positions and the v divisor change.
      reset(tex_.height * 2);
      glyphs_.clear();
      for (auto& k : keys) {
        Glyph h{};
        pack(k.first, k.second, h);
        glyphs_[k] = h;
      }
      pack(cp, bold, g);
    } else if (cp != 0xFFFD && cp != '?') {
      // Missing from the font: show the replacement mark rather than nothing.
      g = glyph(0xFFFD, bold);
      if (!g.valid) g = glyph('?', bold);
    }
  }
  // Failed lookups are stored too, so a missing code point is not searched for in the font again
  // on its next use.
  return glyphs_[key] = g;
}

// The result is in bake pixels, like Glyph::advance, and callers scale both by the same factor.
float FontAtlas::kern(char32_t a, char32_t b, bool bold) const {
  Face* f = faces_[bold && faces_[1] ? 1 : 0].get();
  if (!f) return 0;
  return stbtt_GetCodepointKernAdvance(&f->info, int(a), int(b)) * f->scale;
}

// ---- sprites

namespace {

float smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Coverage of a rounded rectangle of size w x h, corner radius r, at pixel centre (x, y).
float roundedCoverage(float x, float y, float w, float h, float r, float soft) {
  // Signed distance to the outline, negative inside. With w = h = 64 and r = 22, the point (32,
  // 0.5) gives qx = -10, qy = 21.5 and d = -0.5, which is about 0.94 coverage for soft = 0.7.
  float qx = std::fabs(x - w / 2) - (w / 2 - r), qy = std::fabs(y - h / 2) - (h / 2 - r);
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
  return 1 - smoothstep(-soft, soft, d);
}

// Every texel starts opaque white. The drawn shapes change only alpha, so the quad's colour tints
// them evenly and filtering brings no dark fringe in from transparent texels.
std::unique_ptr<UiTexture> makeTex(const std::string& name, int w, int h) {
  auto t = std::make_unique<UiTexture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->channels = 4;
  t->pixels.assign(size_t(w) * h * 4, 255);
  t->version = 1;
  return t;
}

void setAlpha(UiTexture& t, int x, int y, float a) {
  t.pixels[(size_t(y) * t.width + x) * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255));
}

}  // namespace

SpriteBank::SpriteBank(std::vector<const UiTexture*>& textures) : textures_(textures) {}

namespace {

// The smallest inset k such that [k, w-k) x [k, h-k), widened by a margin for bilinear
// and mip filtering, holds only opaque white texels; 0 when no such rectangle exists.
float solidInsetOf(const UiTexture& t) {
  // Tries insets from 0 upwards and adds the margin to the first that fits. The 64-pixel circle is
  // solid from k = 10, giving 13; a wholly white texture gives 3, not 0.
  constexpr int kMargin = 3;
  if (t.channels != 4 || t.width < 4 * kMargin || t.height < 4 * kMargin) return 0;
  auto white = [&](int x, int y) {
    const uint8_t* p = &t.pixels[(static_cast<size_t>(y) * t.width + x) * 4];
    return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
  };
  for (int k = 0; 2 * (k + kMargin) < std::min(t.width, t.height); ++k) {
    bool ok = true;
    for (int y = k; y < t.height - k && ok; ++y)
      for (int x = k; x < t.width - k && ok; ++x) ok = white(x, y);
    if (ok) return static_cast<float>(k + kMargin);
  }
  return 0;
}

}  // namespace

// The index is read before the push, so it is this texture's own slot. Pixels must be finished by
// now, since solidInset is computed from them. The returned pointer stays valid as more sprites
// are added, because map nodes do not move.
const Sprite* SpriteBank::add(const std::string& name, std::unique_ptr<UiTexture> tex, Vec4 border) {
  Sprite s;
  s.texture = static_cast<int>(textures_.size());
  s.size = {float(tex->width), float(tex->height)};
  s.border = border;
  s.solidInset = solidInsetOf(*tex);
  textures_.push_back(tex.get());
  owned_.push_back(std::move(tex));
  return &(sprites_[name] = s);
}

const Sprite* SpriteBank::find(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return &it->second;
  // A name that failed once is remembered, so the disk is not read and the warning not logged on
  // every frame that draws it.
  if (missing_.count(name)) return nullptr;
  const int n = 64;
  if (name == "circle" || name == "ring") {
    auto t = makeTex(name, n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float d = std::hypot(x + 0.5f - n / 2.f, y + 0.5f - n / 2.f);
        float a = 1 - smoothstep(n / 2.f - 1.5f, n / 2.f - 0.5f, d);
        // The ring is the circle with its middle faded out: full alpha lies between 25.5 and 30.5
        // pixels from the centre.
        if (name == "ring") a *= smoothstep(n / 2.f - 7.5f, n / 2.f - 6.5f, d);
        setAlpha(*t, x, y, a);
      }
    return add(name, std::move(t), {0, 0, 0, 0});
  }
  // The 24-pixel border exceeds the corner radius of 22, so the curves stay inside the corner
  // slices and do not stretch.
  if (name == "rounded") {
    auto t = makeTex(name, n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) setAlpha(*t, x, y, roundedCoverage(x + 0.5f, y + 0.5f, n, n, 22, 0.7f));
    return add(name, std::move(t), {24, 24, 24, 24});
  }
  if (name == "shadow") {
    auto t = makeTex(name, n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) setAlpha(*t, x, y, 0.6f * roundedCoverage(x + 0.5f, y + 0.5f, n, n, 30, 12));
    return add(name, std::move(t), {30, 30, 30, 30});
  }
  // Alpha falls from about 253 in the top row to 2 in the bottom one.
  if (name == "gradient") {
    auto t = makeTex(name, 4, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < 4; ++x) setAlpha(*t, x, y, 1 - (y + 0.5f) / n);
    return add(name, std::move(t), {0, 0, 0, 0});
  }
  // Shape names are tried before the content folder, so a picture with the same name as a shape is
  // not reached.
  if (auto shape = makeShapeTexture(name)) return add(name, std::move(shape), {0, 0, 0, 0});
  if (!dir_.empty()) {
    // A name with folders ("ui/shop/marble_2") is a picture at that place in the content
    // folder; one that climbs out of it is not looked up.
    bool folders = name.find('/') != std::string::npos;
    // Slashes added at both ends let one search match ".." as the first, middle or last folder,
    // while a name such as "a..b/c" still passes.
    bool outside = name.front() == '/' || ("/" + name + "/").find("/../") != std::string::npos;
    std::string path = files::join(dir_, (folders ? name : "textures/ui/" + name) + ".png");
    if (auto bytes = outside ? std::nullopt : files::readFile(path)) {
      int w, h, c;
      // The final 4 asks for RGBA whatever the file holds, which matches the four channels makeTex
      // allocates; c only reports the file's own count.
      unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                int(bytes->size()), &w, &h, &c, 4);
      if (px) {
        auto t = makeTex(name, w, h);
        std::copy(px, px + size_t(w) * h * 4, t->pixels.begin());
        stbi_image_free(px);
        return add(name, std::move(t), {0, 0, 0, 0});
      }
      logWarn("ui: cannot decode sprite " + path + ": " + stbi_failure_reason());
    }
  }
  logWarn("ui: unknown sprite '" + name + "'");
  missing_[name] = true;
  return nullptr;
}

}  // namespace kv
