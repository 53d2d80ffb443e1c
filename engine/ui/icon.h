// Icons from the system's icon font (Debian's fonts-material-design-icons-iconfont),
// drawn by the text engine: an icon is a code point of the font's Private Use Area, so
// it can stand alone (UiIcon) or inside any text (iconText("favorite") + " 5").
// Procedural shapes for pictures the font lacks are UiImage sprites: "star" and "heart"
// (see shapes.h), which also fill (a half star for a rating).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/registry.h"
#include "engine/ui/graphic.h"

namespace kv {

// The code point of an icon: a name from iconNames(), or a code point written "U+E838",
// "0xE838" or "e838". 0 when unknown.
char32_t iconCodepoint(std::string_view name);
// The icon as UTF-8 text ("" when unknown).
std::string iconText(std::string_view name);
// Every icon name the game may use by name, in alphabetical order.
std::vector<std::string_view> iconNames();
// UTF-8 of one code point.
std::string utf8Of(char32_t cp);

// One icon, as large as fits in the rectangle (square, centred), in `color`.
// An unknown name draws nothing and is warned about once.
class UiIcon final : public UiGraphic {
  KV_COMPONENT(UiIcon)
 public:
  std::string icon;
  UiIcon() { raycastTarget = false; }
  void draw(UiDrawList& list, const UiFrame& frame, const Vec4& clip) override;

 private:
  std::string warned_;
};

void registerIconComponents(ComponentRegistry& registry);

}  // namespace kv
