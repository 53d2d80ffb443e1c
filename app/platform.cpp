#include "app/platform.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/register.h"
#include "engine/render/render_scale.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/core/files.h"
#include "engine/core/host.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/services/ads_service.h"
#include "engine/services/local_game_service.h"
#include "engine/services/network_game_service.h"
#include "game/online/social_utils.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/links.h"
#include "game/shell/localization_manager.h"

#include <SDL.h>

#include "engine/anim/register.h"
#include "engine/audio/register.h"
#include "engine/input/register.h"
#include "engine/ui/register.h"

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
    // The count goes up before this test, so with 30 frames the first 29 calls return here and the
    // 30th asks for the picture. A pending quit takes the picture at once.
    if (count_ < frames_ && !world.quitRequested()) return;
    requested_ = true;
    std::string path = path_;
    World* w = &world;
    // The callback holds its own copy of the path and a plain World pointer. It ends the run with
    // exit code 0 once the PNG is written and 1 when writing fails.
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

// Hands the UI's draw list (bottom-left pixels, y up) to the renderer's overlay (top-left
// pixels), uploading its textures when their version changes.
void drawUi(World& world, Renderer& renderer, OverlayFrame& f, int w, int h) {
  const UiDrawList& list = uiDrawList(world);
  if (list.quads.empty()) return;
  std::vector<std::string> names(list.textures.size());
  for (size_t i = 0; i < list.textures.size(); ++i) {
    const UiTexture* t = list.textures[i];
    if (!t || t->width <= 0 || t->height <= 0) continue;
    // One value per pixel for alpha textures, four otherwise: 64x32 needs 2048 or 8192. A shorter
    // buffer is skipped, because the upload would read past its end.
    size_t need = static_cast<size_t>(t->width) * t->height * (t->channels == 1 ? 1 : 4);
    if (t->pixels.size() < need) continue;
    // The list index is part of the name, so two textures with the same name in one list stay
    // apart.
    names[i] = "ui:" + std::to_string(i) + ":" + t->name;
    if (t->channels == 1)
      renderer.updateAlphaTexture(names[i], t->width, t->height, t->pixels.data(), t->version);
    else
      renderer.updateTexture(names[i], t->width, t->height, t->pixels.data(), t->version);
  }
  const float fh = static_cast<float>(h);
  for (const UiQuad& q : list.quads) {
    const std::string& tex = q.texture >= 0 && static_cast<size_t>(q.texture) < names.size() ? names[q.texture] : names[0];
    // The clip holds left, bottom, right and top. It is limited to one pixel beyond the screen
    // before the conversion, because a huge float does not fit an int, and rounded outward so that
    // partly covered pixels stay inside.
    int x0 = static_cast<int>(std::floor(std::max(q.clip.x, -1.f))), y0 = static_cast<int>(std::floor(std::max(q.clip.y, -1.f)));
    int x1 = static_cast<int>(std::ceil(std::min(q.clip.z, w + 1.f))), y1 = static_cast<int>(std::ceil(std::min(q.clip.w, fh + 1)));
    // A rectangle that covers the whole target counts as no clip, so such quads can share a draw
    // even when their rectangles differ.
    bool clip = x0 > 0 || y0 > 0 || x1 < w || y1 < h;
    if (x1 <= x0 || y1 <= y0) continue;
    OverlayDraw* d = f.draws.empty() ? nullptr : &f.draws.back();
    // The overlay measures from the top: with h = 720, a clip from y 100 to 300 starts at 720 -
    // 300 = 420 and is 200 high.
    int cy = h - y1;
    // Only the latest draw can be extended. Joining an earlier one with the same texture would
    // change the order in which overlapping quads are painted.
    if (!d || d->texture != tex || d->clip != clip ||
        (clip && (d->clipX != x0 || d->clipY != cy || d->clipW != x1 - x0 || d->clipH != y1 - y0))) {
      OverlayDraw nd;
      nd.texture = tex;
      nd.firstIndex = static_cast<uint32_t>(f.indices.size());
      nd.clip = clip;
      nd.clipX = x0;
      nd.clipY = cy;
      nd.clipW = x1 - x0;
      nd.clipH = y1 - y0;
      f.draws.push_back(nd);
      d = &f.draws.back();
    }
    // Indices count from the start of the frame's shared vertex list: the second quad of an empty
    // frame has base 4 and adds 4, 5, 6 and 4, 6, 7.
    uint32_t base = static_cast<uint32_t>(f.vertices.size());
    for (int k = 0; k < 4; ++k)
      f.vertices.push_back({q.pos[k].x, fh - q.pos[k].y, q.uv[k].x, q.uv[k].y, q.color.r, q.color.g, q.color.b, q.color.a});
    f.indices.insert(f.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    d->indexCount += 6;
  }
}

}  // namespace

void registerPlatformComponents(ComponentRegistry& registry) {
  registerRenderComponents(registry);
  registerUiComponents(registry);
  registerAnimComponents(registry);
  registerAudioComponents(registry);
}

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

  // Input first: every later system sees this frame's events. In a screenshot run
  // nobody plays, so the scripted backend serves.
  const bool windowed = window != nullptr && !shot;
  // Links open in the system's browser only for a player at a window; headless runs and
  // screenshots just log them. SDL starts the desktop's opener with an argument vector.
  if (windowed)
    setLinkOpener([](const std::string& url) {
      if (SDL_OpenURL(url.c_str()) == 0) return true;
      logWarn(std::string("cannot open the link: ") + SDL_GetError());
      return false;
    });
  // A shared picture is shown with the desktop's opener for files (also an argument
  // vector); the path is percent-encoded into a file address.
  // In the browser there is no file to show: the picture goes to the share sheet or
  // is downloaded.
  if (windowed && host::inBrowser())
    SocialUtils::setFileOpener([](const std::string& path) { return host::shareFile(path, "Kelvora"); });
  else if (windowed)
    SocialUtils::setFileOpener([](const std::string& path) {
      std::string url = "file://";
      for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
          url += char(c);
        } else {
          char buf[4];
          std::snprintf(buf, sizeof buf, "%%%02X", c);
          url += buf;
        }
      }
      if (SDL_OpenURL(url.c_str()) == 0) return true;
      logWarn(std::string("cannot show the shared picture: ") + SDL_GetError());
      return false;
    });
  installInput(world, windowed);
  installUi(world);
  installAnim(world);
  AdsConfig ads;
  if (auto mode = parseAdsMode(o.ads)) ads.mode = *mode;
  installAds(world, ads);
  // The network game service when an address is given; the local one otherwise.
  std::string serviceUrl = !o.service.empty() ? o.service : prefs().getString("ServiceUrl");
  if (!serviceUrl.empty()) {
    NetworkServiceConfig nc;
    nc.url = serviceUrl;
    nc.dataDir = dataDir();
    nc.readOnly = SaveLoadManager::stoppedBecauseInUse();
    auto& svc = world.addSystem(std::make_unique<NetworkGameService>(nc));
    world.setService<GameService>(&svc);
    svc.setSignInTexts([] {
      SignInTexts t;
      auto text = [](const char* key, std::string& into) {
        if (std::string v = localized(key); !v.empty()) into = v;
      };
      text("service_signin_title", t.title);
      text("service_signin_create_title", t.createTitle);
      text("service_signin_name", t.name);
      text("service_signin_email", t.email);
      text("service_signin_password", t.password);
      text("service_signin_button", t.signIn);
      text("service_signin_create", t.createAccount);
      text("service_signin_have_account", t.haveAccount);
      text("service_signin_cancel", t.cancel);
      text("service_signin_working", t.working);
      text("service_signin_failed", t.failed);
      text("service_signin_wrong", t.wrongPassword);
      text("service_signin_taken", t.emailTaken);
      text("service_signin_refused", t.refused);
      text("service_signin_missing", t.missing);
      return t;
    });
    logInfo("game service: " + serviceUrl);
    if (!o.gameServiceFault.empty() || !o.gameServiceAccount.empty() || !o.gameServiceView.empty())
      logWarn("--game-service-fault, --game-service-account and --game-service-view are for the local game service; "
              "ignored with a service address");
  } else {
    GameServiceConfig gs;
    gs.databasePath = files::join(dataDir(), "game_service.db");
    // The option wins over the preference; an unknown preference value is ignored.
    const std::string fault = !o.gameServiceFault.empty() ? o.gameServiceFault : prefs().getString("GameServiceFault");
    if (auto f = parseGsFault(fault)) gs.fault = *f;
    else logWarn("the GameServiceFault preference '" + fault + "' is not a fault; none is injected");
    // Headless or under the autopilot, nobody answers the account chooser (it would
    // cover the first-run panels the autopilot has to pass).
    gs.chooser = windowed && o.autoplay <= 0;
    if (std::string name, email, why; !o.gameServiceAccount.empty() && parseGsAccount(o.gameServiceAccount, name, email, why))
      gs.scriptedAccount = std::make_pair(name, email);
    gs.showAtStart = o.gameServiceView;
    // A second game on a folder another one owns reads the accounts and writes nothing.
    gs.readOnly = SaveLoadManager::stoppedBecauseInUse();
    if (gs.fault != GsFault::None) logInfo(std::string("game service: injected fault ") + gsFaultName(gs.fault));
    installGameService(world, gs);
  }
  installAudio(world, windowed);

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
      renderer->setPumpEvents(false);  // the input system owns the SDL event queue
      // A fixed render scale from the start (the autopilot's and the screenshot's too);
      // automatic begins at full scale and is governed by the frame loop.
      const int scale = o.renderScale ? *o.renderScale : sanitizeRenderScale(prefs().getInt(kRenderScalePref, kRenderScaleAuto));
      renderer->setRenderScale(scale == kRenderScaleAuto ? 1.f : scale / 100.f);
      Renderer* r = renderer.get();
      World* w = &world;
      renderer->setOverlayProvider([w, r](OverlayFrame& f, int width, int height) { drawUi(*w, *r, f, width, height); });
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
