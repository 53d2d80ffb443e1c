// The desktop window with its OpenGL 3.3 core context. open() fails (with the reason)
// when no display is available, so callers can fall back to headless.
#pragma once
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace kv {

class Window {
 public:
  static std::unique_ptr<Window> open(const std::string& title, int width, int height, std::string* error);
  ~Window();
  int width() const { return width_; }
  int height() const { return height_; }
  void swap();
  void* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }
  void toggleFullscreen();
  void refreshSize();

 private:
  Window() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Until the renderer lands: SDL events (quit, F11) and a cleared frame.
class WindowSystem final : public System {
 public:
  explicit WindowSystem(Window& w) : window_(w) {}
  void pollInput(World& world) override;
  void render(World& world) override;

 private:
  Window& window_;
};

}  // namespace kv
