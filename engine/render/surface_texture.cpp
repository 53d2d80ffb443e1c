/*
 * Paints planet-like surfaces and ring strips from a texture name alone, with no image file. The
 * name carries a kind, a seed and three colours; surfaceTexture parses them, then colours each
 * texel with the formula for that kind. Those formulas blend the three colours by fractal noise,
 * built from an integer hash of lattice points. Nothing is kept between calls, so the same name
 * gives the same image.
 */
#include "engine/render/surface_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kv {
namespace {

struct Rgb {
  float r, g, b;
};

// Clamping t lets callers pass weights outside 0..1: a weight of 1.1 simply gives b.
Rgb mix(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Accepts six hex digits with an optional '#': "#ff8000" gives 1, 0.502, 0. Digits are checked
// first because strtoul would also take signs, spaces and "0x". On failure out is untouched.
bool parseHex(const std::string& s, Rgb& out) {
  std::string h = !s.empty() && s[0] == '#' ? s.substr(1) : s;
  if (h.size() != 6) return false;
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  unsigned long v = std::strtoul(h.c_str(), nullptr, 16);
  out = {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f};
  return true;
}

// Works in unsigned arithmetic, where overflow wraps by definition, so negative coordinates are
// fine.
uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Value noise that repeats every `period` cells in x (the texture's u wraps around the
// sphere); y never wraps.
float noise(float x, float y, int period, uint32_t seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // The double modulo keeps negative columns in range: with period 4, column 4 reads 0 and -1
  // reads 3, which closes the seam.
  auto v = [&](int a, int b) { return (hash(((a % period) + period) % period, b, seed) & 0xffff) / 65535.f; };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
  float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

// Fractal sum over octaves, 0..1; u in [0, 1) wraps, v in [0, 1].
float fbm(float u, float v, int basePeriod, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o, amp *= 0.5f, period *= 2) {
    // The period doubles along with the frequency, so every octave still wraps at u = 1. v gets
    // half the cells because planet images are twice as wide as high, which keeps cells square.
    sum += amp * noise(u * period, v * period * 0.5f, period, seed + 31 * o);
    norm += amp;
  }
  return sum / norm;
}

}  // namespace

// Takes names such as "surface/rock/7/808080/203040/ffffff". Returns false, leaving out untouched,
// for any other shape of name, a bad seed or colour, or an unknown kind.
bool surfaceTexture(const std::string& name, Image& out) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    parts.push_back(name.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.size() != 6 || parts[0] != "surface") return false;
  const std::string& kind = parts[1];
  char* end = nullptr;
  long seedValue = std::strtol(parts[2].c_str(), &end, 10);
  // An empty seed needs its own test, since strtol would stop at the terminator and look
  // successful.
  if (parts[2].empty() || *end != '\0' || seedValue < 0) return false;
  const uint32_t seed = static_cast<uint32_t>(seedValue);
  Rgb A, B, C;
  if (!parseHex(parts[3], A) || !parseHex(parts[4], B) || !parseHex(parts[5], C)) return false;

  const bool rings = kind == "rings";
  // Rings vary only along u, the radius, so a few identical rows are enough.
  const int W = rings ? 256 : 512, H = rings ? 8 : 256;
  Image img;
  img.width = W;
  img.height = H;
  img.pixels.assign(static_cast<size_t>(W) * H * 4, 255);
  // Crater centres, in texels, for "craters".
  struct Crater {
    float x, y, r;
  };
  std::vector<Crater> craters;
  if (kind == "craters")
    for (int i = 0; i < 70; ++i) {
      // One hash supplies both coordinates, x from its low bits and y from higher ones. Centres
      // keep 20 texels from the poles; the first eight radii reach nearly 29, the rest nearly 13.
      uint32_t h = hash(i, 7, seed);
      float r = 3 + (hash(i, 9, seed) % 1000) / 1000.f * (i < 8 ? 26 : 10);
      craters.push_back({static_cast<float>(h % W), 20 + static_cast<float>((h >> 12) % (H - 40)), r});
    }
  for (int y = 0; y < H; ++y) {
    const float v = (y + 0.5f) / H;
    const float lat = std::abs(v - 0.5f) * 2;  // 0 at the equator, 1 at the poles
    for (int x = 0; x < W; ++x) {
      const float u = (x + 0.5f) / W;
      Rgb c{0, 0, 0};
      float alpha = 1;
      if (kind == "bands") {
        float warp = fbm(u, v, 4, 4, seed) - 0.5f;
        // The seed picks 9 to 13 half waves from pole to pole; seed 7 gives 11.
        float band = std::sin((v + warp * 0.08f) * 3.14159f * (9 + seed % 5)) * 0.5f + 0.5f;
        float fine = fbm(u, v * 3, 8, 3, seed + 5);
        c = mix(A, B, band * 0.8f + fine * 0.3f);
        // The max comes before pow because a negative base with exponent 1.5 would give NaN.
        float streak = std::pow(std::max(0.f, fbm(u * 1, v * 6, 6, 3, seed + 9) - 0.55f) * 2.2f, 1.5f);
        c = mix(c, C, streak);
      } else if (kind == "rock") {
        float h = fbm(u, v, 4, 6, seed);
        float land = std::clamp((h - 0.5f) * 8, 0.f, 1.f);
        c = mix(A, B, land);
        c = mix(c, C, std::clamp((h - 0.68f) * 10, 0.f, 1.f));
        // Polar caps of C start near lat 0.78, and the noise term makes their edge ragged.
        c = mix(c, C, std::clamp((lat - 0.78f) * 8 + (h - 0.5f), 0.f, 1.f));
        float grain = fbm(u, v, 32, 2, seed + 3);
        c = mix(c, Rgb{c.r * 0.8f, c.g * 0.8f, c.b * 0.8f}, grain);
      } else if (kind == "craters") {
        float h = fbm(u, v, 4, 5, seed);
        c = mix(A, B, std::clamp((h - 0.42f) * 3, 0.f, 1.f));
        for (const Crater& k : craters) {
          float dx = std::abs(x - k.x);
          // Takes the shorter way around the wrap: from x 510 to a crater at 2 is 4 texels, not
          // 508.
          dx = std::min(dx, W - dx);
          // Texels near the poles cover less ground: stretch craters in x there.
          dx *= std::max(0.25f, std::sin(v * 3.14159f));
          float d = std::hypot(dx, y - k.y) / k.r;
          // d is 1 on the rim, and the rim's brightness fades to zero at exactly 1.3.
          if (d < 1.3f) {
            // A soft bowl, darker toward its middle, and a low bright rim.
            float bowl = std::clamp(1 - d, 0.f, 1.f);
            c = mix(c, Rgb{c.r * 0.8f, c.g * 0.8f, c.b * 0.8f}, std::sqrt(bowl));
            float rim = std::max(0.f, 1 - std::abs(d - 1) / 0.3f);
            c = mix(c, C, rim * rim * 0.45f);
          }
        }
      } else if (kind == "ice") {
        float h = fbm(u, v, 4, 5, seed);
        c = mix(A, B, std::clamp(h * 1.6f - 0.2f, 0.f, 1.f));
        // Noise crossing 0.5 traces thin lines, so distance from 0.5 serves as distance from a
        // crack.
        float crack = std::abs(fbm(u, v, 6, 4, seed + 7) - 0.5f);
        c = mix(c, C, std::clamp(1 - crack * 30, 0.f, 1.f) * 0.8f);
      } else if (kind == "lava") {
        float crack = std::abs(fbm(u, v, 5, 5, seed) - 0.5f);
        c = mix(B, A, std::clamp(crack * 14, 0.f, 1.f));
        float spot = fbm(u, v, 8, 3, seed + 2);
        c = mix(c, C, std::clamp((spot - 0.66f) * 6, 0.f, 1.f));
      } else if (rings) {
        float r = u;
        float band = fbm(r, 0.3f, 32, 4, seed);
        c = mix(A, B, band);
        c = mix(c, C, std::clamp((fbm(r, 0.7f, 64, 2, seed + 4) - 0.6f) * 4, 0.f, 1.f));
        float gap = fbm(r, 0.5f, 12, 3, seed + 8);
        // Gap noise below 0.35 is fully clear; from 0.6 up alpha reaches its 0.9 ceiling.
        alpha = std::clamp((gap - 0.35f) * 4, 0.f, 1.f) * 0.9f;
        // Fade in at the inner edge and out at the outer one.
        alpha *= std::clamp(r * 12, 0.f, 1.f) * std::clamp((1 - r) * 12, 0.f, 1.f);
      } else {
        // Reached on the first texel, before out is assigned.
        return false;
      }
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255 + 0.5f);
      p[3] = static_cast<uint8_t>(std::clamp(alpha, 0.f, 1.f) * 255 + 0.5f);
    }
  }
  out = std::move(img);
  return true;
}

}  // namespace kv
