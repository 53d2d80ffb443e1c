// The UI's glyph atlas: DejaVu Sans (regular and bold) rasterised with stb_truetype into
// one coverage bitmap, glyphs added when first needed (so any letter of the game's three
// languages renders). The bitmap's version changes whenever glyphs are added.
// Code points of the Private Use Area come from the icon font (engine/ui/icon.h) when it
// has them: an icon is one glyph, as wide as it is high, standing on the baseline and
// as tall as the text's ascent, so icons sit in a line of text like capitals.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/draw_list.h"

struct stbtt_pack_context;

namespace kv {

struct Glyph {
  float x0, y0, x1, y1;      // quad relative to the pen on the baseline, bake pixels, y up
  float u0, v0, u1, v1;      // atlas uv (v = 0 at the top)
  float advance;
  bool valid = false;
};

class FontAtlas {
 public:
  static constexpr float kBakeSize = 40;  // pixel height of ascent - descent in the atlas
  FontAtlas();
  ~FontAtlas();
  bool ok() const { return ok_; }
  const UiTexture& texture() const { return tex_; }
  // The glyph of a code point (a replacement box's for missing ones), packing it first.
  const Glyph& glyph(char32_t cp, bool bold);
  float kern(char32_t a, char32_t b, bool bold) const;
  float ascent() const { return ascent_; }    // bake pixels above the baseline
  float descent() const { return descent_; }  // negative
  float lineGap() const { return lineGap_; }
  size_t glyphCount() const { return glyphs_.size(); }

 private:
  struct Face;
  bool pack(char32_t cp, bool bold, Glyph& out);
  // The face that draws a code point and its oversampling (icons are packed larger and
  // drawn smaller, so big icons stay sharp).
  Face* faceFor(char32_t cp, bool bold, int& oversample) const;
  void reset(int height);
  std::unique_ptr<Face> faces_[2];
  std::unique_ptr<Face> iconFace_;
  std::map<std::pair<char32_t, bool>, Glyph> glyphs_;
  UiTexture tex_;
  std::unique_ptr<::stbtt_pack_context> pc_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  bool ok_ = false;
};

// Decodes UTF-8 into code points (U+FFFD for malformed bytes).
std::u32string decodeUtf8(const std::string& s);

struct Sprite {
  int texture = 0;          // index in the draw list's textures
  Vec4 uv{0, 0, 1, 1};      // u0, v0 (top), u1, v1
  Vec2 size{1, 1};          // pixels
  Vec4 border{0, 0, 0, 0};  // left, bottom, right, top, pixels (9-slice)
  // Inset in pixels from every side of the central rectangle whose texels, and their
  // neighbours down the mip chain, are all opaque white; 0 when there is none. Drawing
  // that part untextured looks the same and skips the texture fetch per pixel.
  float solidInset = 0;
};

// Named sprites: built-in shapes drawn in code, and PNG files from content/textures/ui.
class SpriteBank {
 public:
  explicit SpriteBank(std::vector<const UiTexture*>& textures);
  void setContentDir(const std::string& d) { dir_ = d; }
  // nullptr for an unknown name (warned once).
  const Sprite* find(const std::string& name);
  // Sets a sprite made at run time (an account's avatar) from RGBA rows from the top;
  // a later call with the same name replaces its pixels.
  const Sprite* setPixels(const std::string& name, int width, int height, const uint8_t* rgba);

 private:
  const Sprite* add(const std::string& name, std::unique_ptr<UiTexture> tex, Vec4 border);
  std::vector<const UiTexture*>& textures_;
  std::string dir_;
  std::map<std::string, Sprite> sprites_;
  std::map<std::string, bool> missing_;
  std::vector<std::unique_ptr<UiTexture>> owned_;
};

}  // namespace kv
