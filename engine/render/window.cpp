#include "engine/render/window.h"

#include "engine/render/gl.h"

#include <cstdlib>
#include <string>

#include "engine/core/host.h"
#include "engine/core/log.h"

namespace kv {

bool Window::displayAvailable() {
  if (host::inBrowser()) return true;  // the page's canvas
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::unique_ptr<Window> Window::open(const Options& o, std::string* error) {
  if (o.offscreenWithoutDisplay && !displayAvailable()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kContextMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kContextMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kContextProfile);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!w) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    if (error) *error = std::string("no OpenGL " + std::to_string(gl::kContextMajor) + "." + std::to_string(gl::kContextMinor) + " context: ") + SDL_GetError();
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  const bool wantSync = o.vsync && !o.hidden;
  // In the browser each frame is shown at the browser's frame callback, which the frame
  // loop waits for: that is its vertical sync.
  const bool synced = host::inBrowser() ? wantSync
                                        : SDL_GL_SetSwapInterval(wantSync ? 1 : 0) == 0 && wantSync &&
                                              SDL_GL_GetSwapInterval() != 0;
  std::unique_ptr<Window> win(new Window());
  win->vsync_ = synced;
  win->window_ = w;
  win->context_ = ctx;
  win->hidden_ = o.hidden;
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  win->glInfo_ = std::string(r ? r : "?") + " / " + (v ? v : "?");
  win->refreshSize();
  if (o.hidden) {
    // A hidden window's drawable may not match the request; offscreen targets use the request.
    win->width_ = o.width;
    win->height_ = o.height;
  }
  return win;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::refreshSize() {
  if (hidden_) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  if (w != width_ || h != height_) logDebug("drawable " + std::to_string(w) + "x" + std::to_string(h));
  width_ = w;
  height_ = h;
}

void Window::swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void Window::makeCurrent() { SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)); }

// On X11 the fullscreen request is a message to the window manager; with none running
// nobody carries it out, SDL reports the desktop's size while the window keeps its old
// one, and the picture is drawn for the larger surface and cropped. A borderless window
// moved and sized over the display needs no manager, so X11 uses that; other drivers
// (Wayland) take SDL's fullscreen.
void Window::toggleFullscreen() {
  auto* w = static_cast<SDL_Window*>(window_);
  if (borderlessFull_) {
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowSize(w, windowedW_, windowedH_);
    SDL_SetWindowPosition(w, windowedX_, windowedY_);
    borderlessFull_ = false;
  } else if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_SetWindowFullscreen(w, 0);
  } else {
    SDL_Rect b;
    int display = SDL_GetWindowDisplayIndex(w);
    if (videoDriver() == "x11" && display >= 0 && SDL_GetDisplayBounds(display, &b) == 0) {
      SDL_GetWindowPosition(w, &windowedX_, &windowedY_);
      SDL_GetWindowSize(w, &windowedW_, &windowedH_);
      SDL_SetWindowBordered(w, SDL_FALSE);
      SDL_SetWindowPosition(w, b.x, b.y);
      SDL_SetWindowSize(w, b.w, b.h);
      SDL_RaiseWindow(w);
      borderlessFull_ = true;
    } else {
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }
  refreshSize();
}

int Window::refreshRate() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window_));
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

std::string Window::videoDriver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

}  // namespace kv
