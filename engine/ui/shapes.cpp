#include "engine/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace kv {

namespace {

constexpr int kSize = 128;
constexpr int kSamples = 4;  // per axis: 16 samples a pixel for the edge

// Inside test for a star with five points, in [-1, 1]^2 with y up.
bool inStar(float x, float y) {
  constexpr float outer = 0.98f, inner = 0.40f;
  Vec2 pts[10];
  for (int i = 0; i < 10; ++i) {
    float a = std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
    float r = i % 2 == 0 ? outer : inner;
    pts[i] = {r * std::cos(a), r * std::sin(a) - 0.06f};  // centred on the outline's middle
  }
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((pts[i].y > y) != (pts[j].y > y) &&
        x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
      in = !in;
  return in;
}

// The classic heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, fitted to the square.
bool inHeart(float x, float y) {
  float hx = x * 1.2f, hy = y * 1.25f + 0.15f;
  float a = hx * hx + hy * hy - 1;
  return a * a * a - hx * hx * hy * hy * hy <= 0;
}

std::unique_ptr<UiTexture> render(const std::string& name, const std::function<bool(float, float)>& inside) {
  auto t = std::make_unique<UiTexture>();
  t->name = name;
  t->width = t->height = kSize;
  t->channels = 4;
  t->pixels.assign(size_t(kSize) * kSize * 4, 255);
  t->version = 1;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          float x = ((px + (sx + 0.5f) / kSamples) / kSize) * 2 - 1;
          float y = 1 - ((py + (sy + 0.5f) / kSamples) / kSize) * 2;  // rows from the top
          hits += inside(x, y) ? 1 : 0;
        }
      t->pixels[(size_t(py) * kSize + px) * 4 + 3] = static_cast<uint8_t>(std::lround(255.f * hits / (kSamples * kSamples)));
    }
  return t;
}

}  // namespace

std::unique_ptr<UiTexture> makeShapeTexture(const std::string& name) {
  if (name == "star") return render(name, inStar);
  if (name == "heart") return render(name, inHeart);
  return nullptr;
}

}  // namespace kv
