/*
 * Works out which screen pixels opaque overlay quads hide and what is left of a rectangle once
 * they are taken away. appendOverlayCover turns a draw's quads into whole-pixel rectangles, and
 * uncoveredPart trims a rectangle by such a list. The functions keep no state, so the caller
 * decides which draws count as later ones by what it puts in the list.
 */
#include "engine/render/overlay_occlusion.h"

#include <algorithm>
#include <cmath>

namespace kv {

// Rectangles that don't meet give an inverted result, such as x0 = 20 and x1 = 10, which empty()
// reports as empty.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void appendOverlayCover(const std::vector<OverlayVertex>& v, const std::vector<uint32_t>& idx, const OverlayDraw& draw,
                        bool plain, std::vector<PixelRect>& out) {
  if (!plain) return;
  // Clamped so that a draw reaching past the index list is not read beyond its end.
  const uint32_t end = std::min<uint32_t>(draw.firstIndex + draw.indexCount, static_cast<uint32_t>(idx.size()));
  for (uint32_t i = draw.firstIndex; i + 6 <= end; i += 6) {
    const uint32_t a = idx[i];
    // The a + 3 test must come before the vertices are read below.
    if (idx[i + 1] != a + 1 || idx[i + 2] != a + 2 || idx[i + 3] != a || idx[i + 4] != a + 2 || idx[i + 5] != a + 3 ||
        a + 3 >= v.size())
      continue;
    const OverlayVertex &tl = v[a], &tr = v[a + 1], &br = v[a + 2], &bl = v[a + 3];
    if (tl.a < 1.f || tr.a < 1.f || br.a < 1.f || bl.a < 1.f) continue;
    // Axis-aligned, corners in either winding.
    bool rowsFirst = tl.y == tr.y && bl.y == br.y && tl.x == bl.x && tr.x == br.x;
    // The same rectangle with its corners listed down the first column instead of along the first
    // row.
    bool colsFirst = tl.x == tr.x && bl.x == br.x && tl.y == bl.y && tr.y == br.y;
    if (!rowsFirst && !colsFirst) continue;
    float fx0 = std::min({tl.x, tr.x, br.x, bl.x}), fx1 = std::max({tl.x, tr.x, br.x, bl.x});
    float fy0 = std::min({tl.y, tr.y, br.y, bl.y}), fy1 = std::max({tl.y, tr.y, br.y, bl.y});
    // Written as negated comparisons because any comparison with NaN is false, so a NaN extent is
    // skipped as well.
    if (!(fx1 - fx0 < 1e7f) || !(fy1 - fy0 < 1e7f)) continue;  // NaN or absurd
    // Whole pixels only: each one's centre is then strictly inside and GL writes it.
    PixelRect r{static_cast<int>(std::ceil(fx0)), static_cast<int>(std::ceil(fy0)), static_cast<int>(std::floor(fx1)),
                static_cast<int>(std::floor(fy1))};
    if (draw.clip) r = intersect(r, {draw.clipX, draw.clipY, draw.clipX + draw.clipW, draw.clipY + draw.clipH});
    if (!r.empty()) out.push_back(r);
  }
}

PixelRect uncoveredPart(PixelRect r, const std::vector<PixelRect>& covers) {
  // Each pass trims by every cover that spans what is left; a trim can make another cover
  // span it, so repeat while something changed (bounded: each trim shrinks r).
  for (bool changed = true; changed && !r.empty();) {
    changed = false;
    for (const PixelRect& c : covers) {
      if (r.empty()) break;
      // Measured against r as trimmed so far, so a cover too short for the original r may span
      // what remains.
      bool spansY = c.y0 <= r.y0 && c.y1 >= r.y1, spansX = c.x0 <= r.x0 && c.x1 >= r.x1;
      if (spansX && spansY) return {};
      // The strict c.x1 > r.x0 makes every trim remove at least one column; a cover that merely
      // touches r would otherwise set changed forever. Full covers have returned already, so a
      // trim never empties r.
      if (spansY && c.x0 <= r.x0 && c.x1 > r.x0) r.x0 = c.x1, changed = true;
      else if (spansY && c.x1 >= r.x1 && c.x0 < r.x1) r.x1 = c.x0, changed = true;
      else if (spansX && c.y0 <= r.y0 && c.y1 > r.y0) r.y0 = c.y1, changed = true;
      else if (spansX && c.y1 >= r.y1 && c.y0 < r.y1) r.y1 = c.y0, changed = true;
    }
  }
  // An r that came in empty goes out as the default rectangle, so empty results compare equal.
  return r.empty() ? PixelRect{} : r;
}

bool overlayDrawOpaque(const std::vector<OverlayVertex>& v, const std::vector<uint32_t>& idx, const OverlayDraw& draw) {
  const uint32_t end = std::min<uint32_t>(draw.firstIndex + draw.indexCount, static_cast<uint32_t>(idx.size()));
  // Negating >= makes a NaN alpha count as not opaque. An index past the vertices also fails the
  // draw.
  for (uint32_t i = draw.firstIndex; i < end; ++i)
    if (idx[i] >= v.size() || !(v[idx[i]].a >= 1.f)) return false;
  // A draw with no indices in range covers nothing and is not called opaque.
  return end > draw.firstIndex;
}

}  // namespace kv
