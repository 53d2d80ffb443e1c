// The forward renderer, a System of the World. Every frame (render phase) it draws each
// active Camera in order of depth: opaque MeshFilter+MeshRenderer objects, the sky,
// transparent ones back to front, particles, then the 2D overlay (the UI) on top, and
// presents the frame. Meshes are uploaded once per Mesh; textures once per name.
// Offscreen mode draws into a framebuffer of a fixed size instead of the window (the
// screenshot and benchmark path). Nothing here is created headless, so a headless run
// pays nothing for rendering. No GL type appears in this header.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/image.h"
#include "engine/render/overlay.h"

namespace kv {

class Window;

class Renderer final : public System {
 public:
  struct Config {
    std::string contentDir;  // textures are read from <contentDir>/textures/<name>.png
    bool offscreen = false;  // draw into a framebuffer of width x height, never present
    int width = 1280, height = 720;
  };
  struct Stats {
    int cameras = 0, drawCalls = 0, culled = 0, particles = 0, overlayDraws = 0;
    long triangles = 0;
  };

  // Takes the window (its GL context must work). nullptr (and the reason) when the GL
  // resources cannot be made.
  static std::unique_ptr<Renderer> create(std::unique_ptr<Window> window, const Config& config, std::string* error);
  ~Renderer() override;

  // Only when no input system owns the SDL event queue: closing the window quits.
  void setPumpEvents(bool on) { pumpEvents_ = on; }
  void pollInput(World& world) override;
  void render(World& world) override;

  // Called during each frame's render to fill the 2D overlay (after the 3D scene).
  using OverlayProvider = std::function<void(OverlayFrame&, int width, int height)>;
  void setOverlayProvider(OverlayProvider provider);
  // Sets or replaces a named texture; re-uploaded only when `version` changes.
  void updateTexture(const std::string& name, const Image& image, uint64_t version);
  void updateTexture(const std::string& name, int width, int height, const uint8_t* rgba, uint64_t version);
  // Single-channel coverage (a font atlas) as white with that alpha.
  void updateAlphaTexture(const std::string& name, int width, int height, const uint8_t* coverage, uint64_t version);

  // The next rendered frame is read back before it is presented and handed to `done`.
  void requestCapture(std::function<void(Image&)> done);
  bool captureRequested() const;

  // The 3D view is drawn at this share of the target's pixels (0.5 to 1) and scaled up;
  // the overlay is always drawn at full resolution.
  void setRenderScale(float scale);
  float renderScale() const;
  // Seconds the last frame's present took: a swap that waits for the display is not work.
  double lastSwapSeconds() const;

  // Waits until the GPU has finished the frames drawn so far (benchmarks).
  void finish();
  int width() const;
  int height() const;
  const Stats& stats() const;
  Window& window() const;

 private:
  struct Impl;
  Renderer(std::unique_ptr<Window> window, std::unique_ptr<Impl> impl);
  std::unique_ptr<Window> window_;  // outlives impl_, whose GL objects live in its context
  std::unique_ptr<Impl> impl_;
  bool pumpEvents_ = false;
};

}  // namespace kv
