// What opaque overlay pieces hide. Closing doors, full-screen panels and solid bars hide
// what is drawn before them, and on software GL every hidden pixel still costs its full
// shading and blending. The renderer draws the 3D view and each earlier overlay draw only
// inside the part that nothing later covers.
//
// Only axis-aligned quads of plain colour with every corner fully opaque count as cover.
// They are the quads `OverlayFrame::quad` writes: four vertices a, a+1, a+2, a+3 indexed
// (a, a+1, a+2, a, a+2, a+3). A textured piece may have transparent texels, so it never
// counts. Coverage is kept conservative: a pixel counts as covered only if the whole
// pixel lies inside one cover rectangle, so a quad edge never leaves a gap.
#pragma once
#include <vector>

#include "engine/render/overlay.h"

namespace kv {

// Pixels [x0, x1) x [y0, y1), top-left origin (the overlay's space).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelRect&) const = default;
};

PixelRect intersect(const PixelRect& a, const PixelRect& b);

// Appends the whole pixels that the draw's opaque plain-colour quads cover (inside its clip)
// to `out`; the draw indexes `idx`, which indexes `v`. `plain` says the draw is untextured (or its texture is opaque white).
void appendOverlayCover(const std::vector<OverlayVertex>& v, const std::vector<uint32_t>& idx, const OverlayDraw& draw,
                        bool plain, std::vector<PixelRect>& out);

// `r` with the strips that covers hide cut away: the smallest rectangle that still holds
// every pixel of `r` no cover hides (empty when one cover hides it all). A cover counts
// only where it spans `r` across, so an L of two covers trims both sides, while a small
// hole in the middle leaves `r` whole.
PixelRect uncoveredPart(PixelRect r, const std::vector<PixelRect>& covers);

// True when every vertex the draw uses has alpha 1: blended over anything, a plain-colour
// draw like that writes exactly its own colour.
bool overlayDrawOpaque(const std::vector<OverlayVertex>& v, const std::vector<uint32_t>& idx, const OverlayDraw& draw);

}  // namespace kv
