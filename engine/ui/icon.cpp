/*
 * Turns icon names or hexadecimal code points into characters of the icon font and paints one such
 * character as a single textured quad. Text (iconText) and drawing (UiIcon::draw) both resolve
 * names through iconCodepoint, and both test its result for 0, the answer for an unknown name,
 * before using it. Drawing takes the glyph from the font atlas that UiSystem holds and scales it
 * to the element's rectangle.
 */
#include "engine/ui/icon.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/log.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"

namespace kv {

namespace {

// Names as the font's ligature table spells them (read from the font with a font tool).
struct NamedIcon {
  std::string_view name;
  char32_t cp;
};
// iconNames() returns the entries in this order, so a new one belongs at its alphabetical place;
// the lookup works in any order.
constexpr NamedIcon kIcons[] = {
    {"account_circle", 0xE853}, {"add", 0xE145}, {"arrow_back", 0xE5C4}, {"arrow_forward", 0xE5C8},
    {"bar_chart", 0xE26B}, {"bolt", 0xEA0B}, {"calendar_today", 0xE935}, {"card_giftcard", 0xE8F6},
    {"check", 0xE5CA}, {"chevron_left", 0xE5CB}, {"chevron_right", 0xE5CC}, {"close", 0xE5CD},
    {"cloud", 0xE2BD}, {"cloud_done", 0xE2BF}, {"cloud_off", 0xE2C1}, {"delete_forever", 0xE92B},
    {"diamond", 0xEAD5}, {"done", 0xE876}, {"emoji_events", 0xEA23}, {"error", 0xE000},
    {"exit_to_app", 0xE879}, {"expand_less", 0xE5CE}, {"expand_more", 0xE5CF}, {"explore", 0xE87A},
    {"fast_forward", 0xE01F}, {"favorite", 0xE87D}, {"favorite_border", 0xE87E}, {"flag", 0xE153},
    {"flash_on", 0xE3E7}, {"gamepad", 0xE30F}, {"help", 0xE887}, {"home", 0xE88A},
    {"hourglass_empty", 0xE88B}, {"info", 0xE88E}, {"keyboard", 0xE312}, {"language", 0xE894},
    {"leaderboard", 0xF20C}, {"lock", 0xE897}, {"lock_open", 0xE898}, {"login", 0xEA77},
    {"logout", 0xE9BA}, {"mail", 0xE158}, {"map", 0xE55B}, {"menu", 0xE5D2},
    {"military_tech", 0xEA3F}, {"monetization_on", 0xE263}, {"mouse", 0xE323}, {"music_note", 0xE405},
    {"ondemand_video", 0xE63A}, {"paid", 0xF041}, {"pause", 0xE034}, {"person", 0xE7FD},
    {"person_add", 0xE7FE}, {"place", 0xE55F}, {"play_arrow", 0xE037}, {"policy", 0xEA17},
    {"privacy_tip", 0xF0DC}, {"public", 0xE80B}, {"redeem", 0xE8B1}, {"refresh", 0xE5D5},
    {"remove", 0xE15B}, {"replay", 0xE042}, {"restart_alt", 0xF053}, {"rocket_launch", 0xEB9B},
    {"savings", 0xE2EB}, {"schedule", 0xE8B5}, {"school", 0xE80C}, {"screen_rotation", 0xE1C1},
    {"settings", 0xE8B8}, {"share", 0xE80D}, {"shield", 0xE9E0}, {"shopping_cart", 0xE8CC},
    {"skip_next", 0xE044}, {"speed", 0xE9E4}, {"sports_esports", 0xEA28}, {"sports_score", 0xF06E},
    {"star", 0xE838}, {"star_border", 0xE83A}, {"star_half", 0xE839}, {"sync", 0xE627},
    {"thumb_up", 0xE8DC}, {"timer", 0xE425}, {"today", 0xE8DF}, {"touch_app", 0xE913},
    {"trending_up", 0xE8E5}, {"tune", 0xE429}, {"vibration", 0xE62D}, {"videogame_asset", 0xE338},
    {"visibility", 0xE8F4}, {"volume_off", 0xE04F}, {"volume_up", 0xE050}, {"warning", 0xE002},
    {"workspace_premium", 0xE7AF},
};

}  // namespace

// The first byte carries the length mark and the top bits, each later one 0x80 plus six more bits:
// 0xE838 becomes EE A0 B8. A value above 0x10FFFF gives an empty string.
std::string utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

char32_t iconCodepoint(std::string_view name) {
  // Names come before digits because "add" is also valid hexadecimal: read as 0xADD it would fall
  // outside the icon range and give 0.
  for (const auto& i : kIcons)
    if (i.name == name) return i.cp;
  std::string_view hex = name;
  // from_chars accepts no prefix in base 16 and would stop at the x of "0xE838". A bare "U+" keeps
  // its two characters and then fails to parse.
  if (hex.size() > 2 && (hex.substr(0, 2) == "U+" || hex.substr(0, 2) == "u+" || hex.substr(0, 2) == "0x")) hex.remove_prefix(2);
  // Six hexadecimal digits need 24 bits, so the number can't overflow `v`.
  if (hex.empty() || hex.size() > 6) return 0;
  unsigned v = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
  // Parsing must use up the whole string; "E838 " with its trailing space is refused.
  if (ec != std::errc() || end != hex.data() + hex.size()) return 0;
  // Only the Private Use Area holds icons; anything else is not an icon name.
  return v >= 0xE000 && v <= 0xF8FF ? char32_t(v) : 0;
}

std::string iconText(std::string_view name) {
  char32_t cp = iconCodepoint(name);
  // utf8Of(0) would be a string holding one NUL byte, not an empty one.
  return cp ? utf8Of(cp) : std::string();
}

std::vector<std::string_view> iconNames() {
  std::vector<std::string_view> out;
  for (const auto& i : kIcons) out.push_back(i.name);
  return out;
}

void UiIcon::draw(UiDrawList& list, const UiFrame& f, const Vec4& clip) {
  Color c = drawColor();
  auto* ui = world().service<UiSystem>();
  if (!ui || icon.empty() || c.a <= 0.001f) return;
  char32_t cp = iconCodepoint(icon);
  if (!cp) {
    // Remembering the name, not just a flag, stops a warning per frame yet still reports a
    // different unknown name set later.
    if (warned_ != icon) logWarn("ui: unknown icon '" + icon + "' on " + gameObject().name);
    warned_ = icon;
    return;
  }
  FontAtlas& font = ui->font();
  const Glyph& g = font.glyph(cp, false);
  // Stops at a glyph without width, and keeps the em below above zero for the division.
  if (!g.valid || g.x1 <= g.x0 || font.ascent() <= 0) return;
  // The icon's em square is as tall as the ascent and as wide as the advance.
  Rect r = f.rect;
  float em = std::max(font.ascent(), g.advance);
  float k = std::min(r.width, r.height) / em;
  // The pen is the left end of the baseline, set so that the advance by ascent box is centred in
  // the rectangle, not the glyph's own ink.
  Vec2 pen = r.center() - Vec2(g.advance, font.ascent()) * (k * 0.5f);
  Vec2 lo = pen + Vec2(g.x0, g.y0) * k, hi = pen + Vec2(g.x1, g.y1) * k;
  // Corners are transformed one by one, so a rotated element gets a rotated quad.
  auto at = [&](Vec2 p) { return Vec2(f.toScreen * glm::vec3(p, 1)); };
  UiQuad q;
  q.pos[0] = at(lo);
  q.pos[1] = at({hi.x, lo.y});
  q.pos[2] = at(hi);
  q.pos[3] = at({lo.x, hi.y});
  // v runs down the atlas while y runs up here, so the lower corners take v1 and the upper ones
  // v0.
  q.uv[0] = {g.u0, g.v1};
  q.uv[1] = {g.u1, g.v1};
  q.uv[2] = {g.u1, g.v0};
  q.uv[3] = {g.u0, g.v0};
  q.color = c;
  q.texture = UiDrawList::kFont;
  q.clip = clip;
  list.quads.push_back(q);
}

void registerIconComponents(ComponentRegistry& reg) {
  // `color` and `raycastTarget` are declared in UiGraphic, so their member pointers have that
  // class as owner; the casts turn them into pointers to members of UiIcon.
  reg.add<UiIcon>()
      .field("icon", &UiIcon::icon)
      .field("color", static_cast<Color UiIcon::*>(&UiIcon::color))
      .field("raycastTarget", static_cast<bool UiIcon::*>(&UiIcon::raycastTarget));
}

}  // namespace kv
