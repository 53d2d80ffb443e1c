/*
 * Moves RGBA8 images between memory and encoded bytes, and paints the built-in textures pixel by
 * pixel. Both encoders have stb write the PNG into a string through appendBytes; writePng then
 * hands that string to files::writeFileAtomic, while encodePng returns it as bytes. loadImage only
 * reads the file and leaves the checks and the decoding to decodeImage. proceduralTexture picks a
 * painter by name and runs it through fill, with the noise helpers giving the same picture on
 * every run because their seeds are fixed.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "engine/core/files.h"
#include "engine/render/surface_texture.h"

namespace kv {

namespace {
// stb may call this several times for one image, so it appends to the std::string passed as ctx
// and never replaces what is there.
void appendBytes(void* ctx, void* data, int size) {
  auto* s = static_cast<std::string*>(ctx);
  s->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Mixes a lattice point and a seed into 32 bits. Unsigned arithmetic wraps on overflow, so any
// coordinates are valid input, negative ones included.
uint32_t hash2(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Blends the hashed values of the four lattice corners around (x, y). Corners wrap at period,
// which makes the noise tile: with period 4, corner 4 reads corner 0 and corner -1 reads corner 3.
// The second modulo is needed because % keeps the sign of a negative operand. period must not be
// zero.
float valueNoise(float x, float y, int period, uint32_t seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  auto v = [&](int a, int b) {
    return (hash2(((a % period) + period) % period, ((b % period) + period) % period, seed) & 0xffff) / 65535.f;
  };
  // Smoothstep weights flatten the slope at the cell borders, so the lattice does not show as
  // creases.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
  float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

// Four octaves of value noise that tile across an S-wide texture, in 0..1.
float fbm(int x, int y, int S, uint32_t seed) {
  float n = 0, amp = 0.5f;
  int period = 4;
  for (int o = 0; o < 4; ++o, amp *= 0.5f, period *= 2)
    n += amp * valueNoise(x * period / float(S), y * period / float(S), period, seed + o);
  // The amplitudes 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so the division brings the sum
  // back to 0..1.
  return n / 0.9375f;
}

// Resizes img to w x h and calls fn once per pixel. fn must set r, g and b, which arrive
// uninitialised; alpha starts at 1 and may be left alone. Channels are clamped, then rounded to
// the nearest byte: 0.72 becomes 183.6 + 0.5, stored as 184.
void fill(Image& img, int w, int h, auto&& fn) {
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float r, g, b, a = 1;
      fn(x, y, r, g, b, a);
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(std::clamp(r, 0.f, 1.f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.f, 1.f) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(b, 0.f, 1.f) * 255 + 0.5f);
      p[3] = static_cast<uint8_t>(std::clamp(a, 0.f, 1.f) * 255 + 0.5f);
    }
}
}  // namespace

bool writePng(const std::string& path, const Image& img, std::string* error) {
  // stb reads width * height * 4 bytes without knowing the vector's size, so a short pixel buffer
  // has to be turned away here.
  if (img.empty() || img.pixels.size() < static_cast<size_t>(img.width) * img.height * 4) {
    if (error) *error = "empty image";
    return false;
  }
  std::string bytes;
  if (!stbi_write_png_to_func(appendBytes, &bytes, img.width, img.height, 4, img.pixels.data(), img.width * 4)) {
    if (error) *error = "PNG encoding failed";
    return false;
  }
  auto r = files::writeFileAtomic(path, bytes);
  if (!r && error) *error = r.error;
  return r.ok;
}

std::vector<uint8_t> encodePng(const Image& img) {
  if (img.empty() || img.pixels.size() < static_cast<size_t>(img.width) * img.height * 4) return {};
  std::string bytes;
  if (!stbi_write_png_to_func(appendBytes, &bytes, img.width, img.height, 4, img.pixels.data(), img.width * 4)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Read errors and decode errors both end up in error; out is written only on success.
bool loadImage(const std::string& path, Image& out, std::string* error) {
  std::string err;
  auto bytes = files::readFile(path, &err);
  if (!bytes) {
    if (error) *error = err;
    return false;
  }
  return decodeImage(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), out, error);
}

bool decodeImage(const uint8_t* bytes, size_t size, Image& out, std::string* error, size_t maxPixels) {
  // The 64 MiB cap also keeps size within the int that stb takes.
  if (!bytes || size == 0 || size > (64u << 20)) {
    if (error) *error = "cannot decode image: no bytes or too many";
    return false;
  }
  int w = 0, h = 0, n = 0;
  // Reads only the dimensions, so the pixel limit is applied before stb allocates the decoded
  // picture.
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &n)) {
    if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
    return false;
  }
  if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > maxPixels) {
    if (error) *error = "cannot decode image: " + std::to_string(w) + "x" + std::to_string(h) + " is too large";
    return false;
  }
  // The final 4 asks stb for RGBA whatever the file holds; n still reports the file's own channel
  // count, so the copy below must use 4 and not n.
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &n, 4);
  if (!data) {
    if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

// An unknown name returns false and leaves out untouched.
bool proceduralTexture(const std::string& name, Image& out) {
  const int S = 256;
  if (name.rfind("surface/", 0) == 0) return surfaceTexture(name, out);
  if (name == "white") {
    fill(out, 4, 4, [](int, int, float& r, float& g, float& b, float&) { r = g = b = 1; });
  } else if (name == "checker") {
    // Eight squares of 32 pixels to a side; the even count keeps the pattern alternating across a
    // repeat.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      r = g = b = (((x / 32) + (y / 32)) & 1) ? 1.f : 0.72f;
    });
  } else if (name == "grid") {
    // Fine lines every 1/8 with a bolder border: reads as a metre grid on floors. Mesh
    // materials draw it analytically (the GRID shader variant): keep the two in step.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      int mx = x % 32, my = y % 32;
      bool line = mx < 2 || my < 2;
      bool border = x < 4 || y < 4 || x >= S - 4 || y >= S - 4;
      r = g = b = border ? 0.55f : line ? 0.78f : 1.f;
    });
  } else if (name == "tiles") {
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      int tx = x / 64, ty = y / 64;
      int mx = x % 64, my = y % 64;
      // One hash per 64-pixel tile gives each its own shade from 0.86 to 1. The grout takes the
      // first three rows and columns of a tile, so the next tile closes its far sides.
      float base = 0.86f + 0.14f * ((hash2(tx, ty, 7) & 255) / 255.f);
      float grout = (mx < 3 || my < 3) ? 0.6f : 1.f;
      // 256 / 8 is 32 lattice cells, equal to the period passed, so the grain tiles too.
      float n = 0.96f + 0.04f * valueNoise(x / 8.f, y / 8.f, 32, 3);
      r = g = b = base * grout * n;
    });
  } else if (name == "stripes") {
    // The diagonal pattern repeats every 64 pixels, which divides 256, so it joins up at the
    // borders.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      r = g = b = (((x + y) / 32) & 1) ? 1.f : 0.25f;
    });
  } else if (name == "noise") {
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      // The same octave sum as fbm but starting at period 8 and not normalised: n stays within
      // 0.9375, so the brightness runs from 0.7 to about 0.98.
      float n = 0, amp = 0.5f;
      int period = 8;
      for (int o = 0; o < 4; ++o, amp *= 0.5f, period *= 2)
        n += amp * valueNoise(x * period / float(S), y * period / float(S), period, 11 + o);
      r = g = b = 0.7f + 0.3f * n;
    });
  } else if (name == "panel") {
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      // Distance to the nearest edge as a share of the side: pixels 0 to 7 form the dark rim, 8 to
      // 12 the bright bevel, and the rest is the plain face.
      float d = std::min({x, y, S - 1 - x, S - 1 - y}) / float(S);
      float rivet = 1;
      for (int cx : {16, S - 17})
        for (int cy : {16, S - 17})
          if (std::hypot(float(x - cx), float(y - cy)) < 5) rivet = 0.6f;
      r = g = b = (d < 0.03f ? 0.6f : d < 0.05f ? 1.0f : 0.88f) * rivet;
    });
  } else if (name == "veins") {
    // Stone with thin dark veins winding through it.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      // The phase advances by whole turns across the texture, two along x and one along y, so the
      // veins tile; the noise bends them. A vein is darkest where the sine crosses zero and has
      // faded out once w reaches 0.18.
      float w = std::abs(std::sin(2 * 3.14159265f * (2.f * x / S + 1.f * y / S) + 7.f * fbm(x, y, S, 21)));
      float vein = 1 - std::clamp(w / 0.18f, 0.f, 1.f);
      r = g = b = (0.9f + 0.1f * fbm(x, y, S, 31)) * (1 - 0.7f * vein);
    });
  } else if (name == "bands") {
    // Wavy horizontal bands, as on a gas planet.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      // Six whole turns from top to bottom let the bands tile vertically.
      float t = 0.5f + 0.5f * std::sin(2 * 3.14159265f * 6.f * y / S + 3.f * fbm(x, y, S, 41));
      r = g = b = 0.35f + 0.65f * t;
    });
  } else if (name == "spots") {
    // Round spots on a plain ground, eight to a side.
    fill(out, S, S, [](int x, int y, float& r, float& g, float& b, float&) {
      // 15.5 is the centre of a 32-pixel cell. Brightness is 0.25 up to radius 8 and 1 from radius
      // 9, with the pixel between as a soft edge.
      float d = std::hypot(x % 32 - 15.5f, y % 32 - 15.5f);
      r = g = b = 1 - 0.75f * (1 - std::clamp(d - 8.f, 0.f, 1.f));
    });
  } else if (name == "glow") {
    fill(out, 64, 64, [](int x, int y, float& r, float& g, float& b, float& a) {
      float d = std::hypot(x - 31.5f, y - 31.5f) / 32.f;
      r = g = b = 1;
      // The max matters in the corners, where d is about 1.39: squaring the negative 1 - d would
      // make them glow again. Halfway out, alpha is 0.25.
      a = std::pow(std::max(0.f, 1 - d), 2.f);
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace kv
