// RGBA8 images on the CPU: PNG files in and out, and the built-in procedural textures
// that materials can name without shipping a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGBA, rows from the top
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Writes a PNG (through a temporary file renamed into place); false with the reason.
bool writePng(const std::string& path, const Image& image, std::string* error = nullptr);
// Reads a PNG or JPEG into RGBA.
bool loadImage(const std::string& path, Image& out, std::string* error = nullptr);
// The same in memory (pictures kept in a database): PNG bytes of an image, empty when it
// cannot be encoded; and a PNG or JPEG decoded from bytes, false with the reason. A
// picture declaring more than maxPixels is refused before anything is allocated.
std::vector<uint8_t> encodePng(const Image& image);
bool decodeImage(const uint8_t* bytes, size_t size, Image& out, std::string* error = nullptr,
                 size_t maxPixels = size_t(4096) * 4096);

// Built-in textures by name: "white", "checker", "grid", "tiles", "stripes", "noise",
// "panel", "glow", "veins", "bands", "spots", and the "surface/..." recipes of
// surface_texture.h. False for other names.
bool proceduralTexture(const std::string& name, Image& out);

}  // namespace kv
