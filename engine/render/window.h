// The desktop window with its OpenGL 3.3 core context (SDL2). open() fails with the
// reason when no display or no GL is available, so callers can fall back to headless.
// A hidden window serves as the GL context for offscreen rendering (screenshots,
// benchmarks) under SDL's offscreen driver.
#pragma once
#include <memory>
#include <string>

namespace kv {

class Window {
 public:
  struct Options {
    std::string title = "Kelvora";
    int width = 1280, height = 720;
    bool hidden = false;
    bool vsync = true;
    // Without a display, use SDL's offscreen driver instead of failing (hidden windows).
    bool offscreenWithoutDisplay = false;
  };
  // True when SDL can be expected to open a visible window: a video driver was chosen
  // explicitly, or an X11 or Wayland display is set.
  static bool displayAvailable();
  static std::unique_ptr<Window> open(const Options& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Drawable size in pixels (refreshed by refreshSize()).
  int width() const { return width_; }
  int height() const { return height_; }
  bool hidden() const { return hidden_; }
  void swap();
  void makeCurrent();
  // F11: the window covers the display and back (a borderless window on X11, so it works
  // without a window manager; SDL's desktop fullscreen elsewhere). The size is read anew
  // every frame, so the picture follows as soon as the server has resized the window.
  void toggleFullscreen();
  void refreshSize();
  // The refresh rate of the display the window is on, in Hz; 0 when it does not say.
  int refreshRate() const;
  // Vertical sync was asked for and the driver accepted it.
  bool vsync() const { return vsync_; }
  void* sdlWindow() const { return window_; }
  // "GL_RENDERER / GL_VERSION" of the context.
  const std::string& glDescription() const { return glInfo_; }
  // SDL's video driver in use ("x11", "wayland", "offscreen", ...).
  static std::string videoDriver();

 private:
  Window() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
  bool hidden_ = false;
  bool vsync_ = false;
  bool borderlessFull_ = false;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
  std::string glInfo_;
};

}  // namespace kv
