#include "app/platform.h"

#include <memory>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace kv::app {
namespace {

// Counts rendered frames and has the last one written as PNG. Added before the renderer
// so its request is served by the same frame's render; a quit asked for earlier by the
// game still gets its picture.
class ScreenshotSystem final : public System {
 public:
  ScreenshotSystem(Renderer& renderer, std::string path, long frames)
      : renderer_(renderer), path_(std::move(path)), frames_(frames) {}
  void render(World& world) override {
    if (requested_) return;
    ++count_;
    if (count_ < frames_ && !world.quitRequested()) return;
    requested_ = true;
    std::string path = path_;
    World* w = &world;
    renderer_.requestCapture([path, w](Image& img) {
      std::string err;
      if (writePng(path, img, &err)) {
        logInfo("screenshot written to " + path + " (" + std::to_string(img.width) + "x" + std::to_string(img.height) + ")");
        w->requestQuit(0);
      } else {
        logError("cannot write the screenshot " + path + ": " + err);
        w->requestQuit(1);
      }
    });
  }

 private:
  Renderer& renderer_;
  std::string path_;
  long frames_;
  long count_ = 0;
  bool requested_ = false;
};

}  // namespace

void registerPlatformComponents(ComponentRegistry& registry) { registerRenderComponents(registry); }

bool installPlatform(World& world, const Options& o, bool& headless, std::string& error) {
  const bool shot = !o.screenshot.empty();
  if (shot && o.frames == 0) {
    error = "--screenshot needs at least one frame";
    return false;
  }
  Screen::width = o.width;
  Screen::height = o.height;

  std::unique_ptr<Window> window;
  if (shot) {
    Window::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.hidden = true;
    wo.offscreenWithoutDisplay = true;
    std::string err;
    window = Window::open(wo, &err);
    if (!window) {
      error = "cannot render for the screenshot: " + err;
      return false;
    }
    headless = true;
  } else if (!headless) {
    if (!Window::displayAvailable()) {
      logWarn("no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless");
      headless = true;
    } else {
      Window::Options wo;
      wo.width = o.width;
      wo.height = o.height;
      std::string err;
      window = Window::open(wo, &err);
      if (!window) {
        logWarn("no display could be opened (" + err + "); running headless");
        headless = true;
      }
    }
  }

  if (window) {
    logInfo("renderer: " + window->glDescription() + " (video driver " + Window::videoDriver() + ")");
    Renderer::Config rc;
    if (auto* content = world.service<Content>()) rc.contentDir = content->dir();
    rc.offscreen = shot;
    rc.width = o.width;
    rc.height = o.height;
    std::string err;
    auto renderer = Renderer::create(std::move(window), rc, &err);
    if (!renderer) {
      if (shot) {
        error = "cannot render for the screenshot: " + err;
        return false;
      }
      logWarn("the renderer could not start (" + err + "); running headless");
      headless = true;
    } else {
      renderer->setPumpEvents(!shot);
      if (shot) {
        long frames = o.frames > 0 ? o.frames : kDefaultScreenshotFrames;
        world.addSystem(std::make_unique<ScreenshotSystem>(*renderer, o.screenshot, frames));
      }
      world.addSystem(std::move(renderer));
    }
  }
  return true;
}

}  // namespace kv::app
