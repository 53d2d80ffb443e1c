// What the UI draws: images and texts. Both are raycast targets when raycastTarget is set
// and their object is active; a graphic's drawn colour is its colour with the alpha of
// the canvas groups above it.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace kv {

struct UiDrawList;
class Canvas;

class UiGraphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return getComponent<RectTransform>(); }
  // Selectable transitions tint through this colour without touching `color`.
  Color tint{1, 1, 1, 1};
  // The colour with the tint and the alpha of the groups above.
  Color drawColor() const;
  virtual void draw(UiDrawList& list, const UiFrame& frame, const Vec4& clip) = 0;
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

// A coloured rectangle or a sprite. Sprite names: "" (plain colour), the built-ins
// "circle", "rounded" (a rounded rectangle for 9-slicing, border 24 px), "ring",
// "gradient" (vertical, white to transparent), "shadow" (soft rounded shadow),
// or a file content/textures/ui/<name>.png; a name with folders is a file at that path in
// the content folder ("ui/shop/marble_2": content/ui/shop/marble_2.png).
// Filled images show `fillAmount` (0..1) of themselves: Horizontal from the left
// (fillOrigin 0) or right (1); Vertical from the bottom (0) or top (1); Radial360 from the
// top (fillOrigin 2; 0 bottom, 1 right, 3 left) clockwise or not.
class UiImage : public UiGraphic {
  KV_COMPONENT(UiImage)
 public:
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  float pixelsPerUnit = 1;  // border scale for sliced sprites (bigger: thinner corners)

  void draw(UiDrawList& list, const UiFrame& frame, const Vec4& clip) override;
};

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// UTF-8 text in DejaVu Sans (bold on request), wrapped at the rectangle's width unless
// wrap is off; with bestFit the size shrinks from fontSize to minSize until it fits.
class UiText : public UiGraphic {
  KV_COMPONENT(UiText)
 public:
  std::string text;
  float fontSize = 36;  // canvas units: the height of a line of capitals and descenders
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool wrap = true;
  bool bestFit = false;
  float minSize = 10;
  float lineSpacing = 1;
  Color shadowColor{0, 0, 0, 0};  // a drop shadow when alpha > 0
  Vec2 shadowOffset{2, -2};

  UiText() { raycastTarget = false; }
  void draw(UiDrawList& list, const UiFrame& frame, const Vec4& clip) override;
  // The size the text was drawn at last (after best fit) and its laid-out lines.
  float shownFontSize() const { return shownSize_; }
  int lineCount() const { return lines_; }
  // The size the whole text needs in canvas units at fontSize (no wrapping beyond width).
  Vec2 preferredSize() const;

 private:
  // The laid-out text, kept until the text, a setting, the rectangle's size or the glyph
  // atlas changes: wrapping and best fit walk every character, so doing it per frame made
  // a long text cost tens of milliseconds a frame.
  struct GlyphQuad {
    Vec2 lo, hi;  // relative to the line's pen on the baseline, local units
    Vec4 uv;
  };
  struct LaidLine {
    float width = 0;
    std::vector<GlyphQuad> quads;
  };
  struct Layout {
    std::string text;
    float fontSize = 0, minSize = 0, lineSpacing = 0, width = -1, height = -1;
    bool bold = false, wrap = false, bestFit = false;
    uint64_t atlasVersion = 0;
    bool valid = false;
    float size = 0, lineH = 0;
    std::vector<LaidLine> lines;
  };
  const Layout& layoutFor(class FontAtlas& font, const Rect& r);
  Layout layout_;
  float shownSize_ = 0;
  int lines_ = 0;
};

}  // namespace kv
