/*
 * Draws a PNG with transparency for each shop skin and each effect of the round's ball, using the
 * game's own content and renderer offscreen. The command checks its arguments, points the data
 * folder at a scratch directory, and only then builds the world, the content and the renderer. A
 * Stage holds a cut-down ball, a sun and a camera in that world; every shot resets the stage,
 * poses it and captures it. A shot that fails is reported and counted while the rest go on, and
 * the exit code tells the outcome.
 */
#include "app/previews_command.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/app.h"
#include "app/options.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "game/ball/ball_effects.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform_render.h"
#include "game/profile/save_load_manager.h"

namespace kv::app {
namespace {

constexpr const char* kUsage = "usage: kelvora previews [--out DIR] [--size N] [--content-dir DIR]\n";

// Returns the exit code for a bad command line, so that a caller can report and leave in one
// statement.
int usageError(const std::string& msg) {
  std::fprintf(stderr, "kelvora previews: %s\n%s", msg.c_str(), kUsage);
  return 2;
}

// A data folder of its own: the ball reads a profile when it is made, never the player's.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    // create_directory returns false for a folder that already exists, so one left by an earlier
    // process with the same id is passed over, not adopted. If all 100 names fail, path stays
    // empty and the command stops.
    for (int i = 0; i < 100 && path.empty(); ++i) {
      auto p = base / ("kelvora-previews-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      if (std::filesystem::create_directory(p, ec)) path = p.string();
    }
  }
  ~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The round's ball as a stage prop: its look, its skin lists and its effects, without
// its body, sounds or screen references (and with its round rules switched off).
Json stageBall(const Json& ball) {
  Json out = {{"name", ball.value("name", "Player")}, {"components", Json::array()}, {"children", Json::array()}};
  for (const Json& c : ball.value("components", Json::array())) {
    std::string type = c.value("type", "");
    if (type == "MeshFilter" || type == "MeshRenderer" || type == "BallEffects") {
      out["components"].push_back(c);
    } else if (type == "PlayerController") {
      // The controller stays, disabled, because skin() takes its material and mesh lists from it.
      Json pc = {{"type", type}, {"enabled", false}};
      for (const char* k : {"materials", "meshes"})
        if (c.contains(k)) pc[k] = c[k];
      out["components"].push_back(pc);
    }
  }
  // The effects' trails are the children the ball's effect entries name.
  std::vector<std::string> trails;
  // A trail is named inside an effect entry but lives as a child object, so the names are gathered
  // first and the children picked by them below. Other children are left out of the picture.
  for (const Json& c : out["components"])
    if (c.value("type", "") == "BallEffects")
      for (const Json& e : c.value("effects", Json::array()))
        if (e.contains("trail") && e["trail"].is_string()) trails.push_back(e["trail"].get<std::string>());
  for (const Json& child : ball.value("children", Json::array()))
    if (std::find(trails.begin(), trails.end(), child.value("name", "")) != trails.end()) out["children"].push_back(child);
  return out;
}

// Poses the ball and photographs it. build() must have succeeded before any other method is
// called, because they use the object and component pointers without checking them. The world and
// renderer are borrowed and must outlive the stage.
class Stage {
 public:
  Stage(World& world, Renderer& renderer, int size) : world_(world), renderer_(renderer), size_(size) {}

  bool build(Content& content, std::string& error) {
    const Blueprint* bp = content.blueprint("round/Ball");
    if (!bp) {
      error = "the content has no round/Ball";
      return false;
    }
    // The round's sun, from the camera's side.
    Json sun = {{"name", "Sun"},
                {"rotation", {50, -30, 0}},
                {"components", {{{"type", "Light"}, {"lightType", "directional"}, {"color", "#fff4e0"}, {"intensity", 1.05}}}}};
    // The camera clears to a plain colour because capture() works by changing that colour between
    // two frames.
    Json cam = {{"name", "Camera"},
                {"components", {{{"type", "Camera"}, {"fieldOfView", 30}, {"clearFlags", "color"}, {"nearClipPlane", 0.05}}}}};
    Json scene = {{"objects", {sun, cam, stageBall(bp->root)}}};
    if (!content.buildSceneFromText(world_, "previews stage", scene.dump())) {
      error = "cannot build the preview stage";
      return false;
    }
    camera_ = world_.find("Camera");
    // The fallback name must match the one in stageBall(), or a ball without a name would not be
    // found.
    ball_ = world_.find(bp->root.value("name", "Player"));
    controller_ = ball_ ? ball_->getComponent<PlayerController>() : nullptr;
    effects_ = ball_ ? ball_->getComponent<BallEffects>() : nullptr;
    if (!camera_ || !controller_ || !effects_) {
      error = "the round's ball lacks its skins or its effects";
      return false;
    }
    // Kept as first built, so that reset() can undo the look that skin() applies.
    sceneMaterial_ = ball_->getComponent<MeshRenderer>()->material;
    sceneMesh_ = ball_->getComponent<MeshFilter>()->mesh;
    return true;
  }

  std::vector<std::string> effectIds() const {
    std::vector<std::string> ids;
    for (auto& e : effects_->effects) ids.push_back(e.id);
    return ids;
  }

  // The ball close up in skin `id`, turned a little so its pattern and facets show.
  bool skin(const std::string& id, Image& out, std::string& error) {
    reset();
    if (!round::render::applyLook(*ball_, controller_->materials, controller_->meshes, id)) {
      error = "no skin material contains '" + id + "'";
      return false;
    }
    // The pose comes after reset(), which sets the rotation back to zero.
    ball_->transform().setEulerAngles({18, -35, 8});
    look({0, 0.25f, -2.3f}, {0, 0, 0});
    return capture(out);
  }

  // The effect as it shows in a round: a trail behind the ball rolling toward the
  // viewer along a bend, or a burst going off where a gem was.
  bool effect(const std::string& id, Image& out, std::string& error) {
    reset();
    effects_->use(id);
    // use() reports nothing here; a null active effect is how an unknown id shows.
    const BallEffect* e = effects_->active();
    if (!e) {
      error = "the ball has no effect '" + id + "'";
      return false;
    }
    if (e->trail) {
      // An S-bend from the far left to the near right, ending where the ball stands.
      look({0, 4.2f, -5.6f}, {0, -0.3f, 1.4f});
      const int steps = 50;
      for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        // x drifts from -2.2 to 1.0 while one full sine wave bends it by up to 0.6, and z falls
        // from 4.6 to 0. Halfway, at t = 0.5, the ball is near (-0.6, 0, 2.3). A frame runs after
        // each move so that the trail follows the curve instead of one jump.
        ball_->transform().setPosition({-2.2f + 3.2f * t + 0.6f * std::sin(t * 6.28f), 0, 4.6f - 4.6f * t});
        world_.frame(1.0 / 60);
      }
    } else {
      // The ball is hidden so that only the burst is in the picture; the next reset() shows it
      // again.
      ball_->setActive(false);
      look({0, 2.6f, -6.8f}, {0, 0.3f, 0});
      GameObject* burst = effects_->burstAt({0, 0, 0});
      if (!burst) {
        error = "the effect '" + id + "' has neither a trail nor a burst";
        return false;
      }
      // 14 frames at 1/60 s let about 0.23 s pass, so the burst has opened before it is captured.
      for (int i = 0; i < 14; ++i) world_.frame(1.0 / 60);
    }
    return capture(out);
  }

 private:
  // Undoes what the previous shot left behind: the active effect, spawned copies, the pose, the
  // hidden ball and the skin. Without it the pictures would depend on their order.
  void reset() {
    effects_->use("");
    for (GameObject* r : world_.roots())
      if (r->name.ends_with("(Clone)")) world_.destroy(r);
    ball_->setActive(true);
    ball_->transform().setPosition({0, 0, 0});
    ball_->transform().setEulerAngles({0, 0, 0});
    ball_->getComponent<MeshRenderer>()->material = sceneMaterial_;
    ball_->getComponent<MeshFilter>()->mesh = sceneMesh_;
    // A frame of zero length runs the systems on the restored state without advancing time.
    world_.frame(0);
  }
  void look(Vec3 from, Vec3 at) {
    // The position is set first because lookAt() aims from where the camera stands.
    camera_->transform().setPosition(from);
    camera_->transform().lookAt(at);
  }
  // The frame over black and over white, without time passing in between: where the two
  // agree the picture is opaque, where they differ by all of it, it is clear.
  bool capture(Image& out) {
    Image over[2];
    for (int k = 0; k < 2; ++k) {
      float v = static_cast<float>(k);
      camera_->getComponent<Camera>()->backgroundColor = {v, v, v, 1};
      bool got = false;
      // The callback writes to locals of this function and is served by the frame run just below;
      // `got` stays false if no picture came.
      renderer_.requestCapture([&over, k, &got](Image& img) {
        over[k] = img;
        got = true;
      });
      world_.frame(0);
      // Both pictures must have the expected size, since the loop below reads them at the same
      // offsets.
      if (!got || over[k].width != size_ || over[k].height != size_) return false;
    }
    out = over[0];
    // Over black a channel shows a*c, over white a*c + (1 - a), so the difference gives 1 - a,
    // averaged here over three channels. With 100 over black and 227 over white in each channel, a
    // = 1 - 127/255, about 0.502; the colour becomes 100 / 0.502, stored as 199, and alpha is
    // stored as 128.
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
      float spread = 0;
      for (int c = 0; c < 3; ++c) spread += (over[1].pixels[i + c] - over[0].pixels[i + c]) / 255.f;
      float a = std::clamp(1 - spread / 3, 0.f, 1.f);
      // Dividing by a turns the darkened colour back into straight, unmultiplied colour. A fully
      // clear pixel gets 0 to avoid dividing by zero, and the cap at 255 matters because a is an
      // average and may be too small for one channel.
      for (int c = 0; c < 3; ++c)
        out.pixels[i + c] = a > 0 ? static_cast<uint8_t>(std::min(255.f, over[0].pixels[i + c] / a + 0.5f)) : 0;
      out.pixels[i + 3] = static_cast<uint8_t>(a * 255 + 0.5f);
    }
    return true;
  }

  World& world_;
  Renderer& renderer_;
  int size_;
  GameObject *camera_ = nullptr, *ball_ = nullptr;
  PlayerController* controller_ = nullptr;
  BallEffects* effects_ = nullptr;
  Material sceneMaterial_;
  std::shared_ptr<const Mesh> sceneMesh_;
};

}  // namespace

// Returns 0 when every picture was written or help was asked for, 1 when the setup or any picture
// failed, and 2 for bad arguments.
int runPreviewsCommand(const std::vector<std::string>& args, const std::string& argv0) {
  std::string outDir, contentDir;
  int size = 256;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on only when a value is taken. In "--out --size 64" the next word reads as an
    // option, so --out is reported as lacking its folder.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || looksLikeOption(args[i + 1])) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--out") {
      if (!value(outDir)) return usageError("--out needs a folder");
    } else if (a == "--content-dir") {
      if (!value(contentDir)) return usageError("--content-dir needs a folder");
    } else if (a == "--size") {
      if (!value(v)) return usageError("--size needs a number");
      // The parse must end exactly at the end of the text: "256px" stops at the "p" and is
      // refused, although 256 itself is in range.
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
      if (ec != std::errc() || p != v.data() + v.size() || size < 32 || size > 2048)
        return usageError("--size takes a whole number from 32 to 2048, not '" + v + "'");
    } else {
      return usageError("unknown argument '" + a + "'");
    }
  }
  setLogLevel(LogLevel::Warning);
  contentDir = findContentDir(contentDir);
  if (!files::exists(files::join(contentDir, "scenes"))) {
    std::fprintf(stderr, "kelvora previews: no game content in '%s' (use --content-dir)\n", contentDir.c_str());
    return 1;
  }
  if (outDir.empty()) outDir = files::join(contentDir, "ui/shop");
  if (auto r = files::makeDirs(outDir); !r) {
    std::fprintf(stderr, "kelvora previews: cannot use the folder %s: %s\n", outDir.c_str(), r.error.c_str());
    return 1;
  }
  // Declared before the world, so it is destroyed after it and the folder outlasts everything that
  // may use it.
  ScratchDir scratch;
  if (scratch.path.empty()) {
    std::fprintf(stderr, "kelvora previews: no temporary folder to work in\n");
    return 1;
  }
  // Both paths must be redirected before the stage is built, because making the ball reads the
  // profile.
  setDataDir(scratch.path);
  SaveLoadManager::PLAYERFILEPATH = files::join(scratch.path, "player.sav");
  // The same sparks every time, so a picture changes only when its look does.
  random().seed(20261224);

  World world;
  ComponentRegistry registry;
  registerAllComponents(registry);
  Content content(world, registry, contentDir);
  attachContent(world, content);
  Window::Options wo;
  wo.width = wo.height = size;
  wo.hidden = true;
  wo.offscreenWithoutDisplay = true;
  std::string err;
  auto window = Window::open(wo, &err);
  if (!window) {
    std::fprintf(stderr, "kelvora previews: cannot draw: %s\n", err.c_str());
    return 1;
  }
  Renderer::Config rc;
  rc.contentDir = contentDir;
  rc.offscreen = true;
  rc.width = rc.height = size;
  auto renderer = Renderer::create(std::move(window), rc, &err);
  if (!renderer) {
    std::fprintf(stderr, "kelvora previews: cannot draw: %s\n", err.c_str());
    return 1;
  }
  renderer->setPumpEvents(false);
  // The world takes ownership of the renderer; the reference stays for the stage to request
  // captures from.
  Renderer& r = world.addSystem(std::move(renderer));
  Stage stage(world, r, size);
  if (!stage.build(content, err)) {
    std::fprintf(stderr, "kelvora previews: %s\n", err.c_str());
    return 1;
  }
  int failures = 0;
  auto write = [&](const std::string& name, bool drawn, const Image& img, const std::string& why) {
    std::string path = files::join(outDir, name);
    std::string werr = why;
    // writePng() runs only if the shot succeeded; otherwise the reason from the stage is kept and
    // printed.
    if (drawn && writePng(path, img, &werr)) {
      std::printf("%s\n", path.c_str());
      return;
    }
    std::fprintf(stderr, "kelvora previews: %s not written: %s\n", name.c_str(), werr.c_str());
    ++failures;
  };
  for (const std::string& id : kShopSkinIds) {
    Image img;
    // A default reason, because capture() can fail without setting an error text.
    std::string why = "the frame was not drawn";
    bool ok = stage.skin(id, img, why);
    write("marble_" + id + ".png", ok, img, why);
  }
  // The ids come from the ball's own effect list, so an effect added to the blueprint gets a
  // picture without a change here.
  for (const std::string& id : stage.effectIds()) {
    Image img;
    std::string why = "the frame was not drawn";
    bool ok = stage.effect(id, img, why);
    write("effect_" + id + ".png", ok, img, why);
  }
  return failures ? 1 : 0;
}

}  // namespace kv::app
