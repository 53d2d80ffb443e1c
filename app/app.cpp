#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>

#include "app/demo_components.h"
#include "app/frame_stats.h"
#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/ball/player_controller.h"
#include "game/menus/borrar_cambia_exp.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"
#include "game/registry.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_watch.h"
#include "engine/input/input.h"

#include "app/autoplay.h"
#include "app/check_content.h"
#include "app/course_command.h"
#include "app/platform.h"
#include "app/previews_command.h"
#include "app/render_scale_control.h"
#include "app/replay_command.h"
#include "app/save_command.h"
#include "engine/physics/install.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace kv::app {
namespace {

// Any text other than the three names tested, "info" and misspellings included, gives Info.
LogLevel parseLevel(const std::string& s) {
  if (s == "debug") return LogLevel::Debug;
  if (s == "warning") return LogLevel::Warning;
  if (s == "error") return LogLevel::Error;
  return LogLevel::Info;
}

}  // namespace

void syncBeforeQuit(World& world, double maxSeconds) {
  PlayGamesController* s = PlayGamesController::current();
  if (!s || s->destroyed()) return;
  // Real time, whatever clock the game runs on.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  auto runUntilIdle = [&] {
    while (s->busy() && std::chrono::steady_clock::now() < until && !s->destroyed()) {
      world.frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // A sync under way may have read the save before the last change: it ends first.
  runUntilIdle();
  if (s->destroyed()) return;
  if (s->busy()) {
    logWarn("the game service did not answer in time; the upload is left to the next start");
    return;
  }
  if (!s->syncNow()) return;
  logInfo("uploading the progress before quitting");
  runUntilIdle();
  if (s->busy()) logWarn("the game service did not answer in time; the upload is left to the next start");
}

void registerAllComponents(ComponentRegistry& registry) {
  registerCoreComponents(registry);
  registerDemoComponents(registry);
  registerPlatformComponents(registry);
  registerPhysicsComponents(registry);
  registerGameComponents(registry);
}

// The builder captures content by reference, so content must stay alive for as long as the World
// may build scenes.
void attachContent(World& world, Content& content) {
  world.setService(&content);
  world.setSceneBuilder([&content](World& w, const std::string& name) { return content.buildScene(w, name); });
}

int run(const Options& options, const std::string& argv0) {
  if (!options.logLevel.empty()) setLogLevel(parseLevel(options.logLevel));
  // A replay plays in a data folder of its own, made from what it recorded: the
  // player's own profile and settings are never touched by it.
  Options opt = options;
  std::optional<Replay> replay;
  ReplaySandbox sandbox;
  if (!opt.replay.empty()) {
    std::string err;
    replay = ReplayStore::load(opt.replay, &err);
    if (!replay) {
      std::fprintf(stderr, "kelvora: cannot play %s: %s\n", opt.replay.c_str(), err.c_str());
      return 1;
    }
    if (!sandbox.make(err)) {
      std::fprintf(stderr, "kelvora: cannot make a folder to play the replay in: %s\n", err.c_str());
      return 1;
    }
    opt.dataDir = sandbox.path;
    opt.width = replay->screenWidth;
    opt.height = replay->screenHeight;
    opt.lang.clear();
  }
  if (!opt.dataDir.empty()) setDataDir(opt.dataDir);
  if (auto r = files::makeDirs(dataDir()); !r) {
    std::fprintf(stderr, "kelvora: cannot use data folder %s: %s\n", dataDir().c_str(), r.error.c_str());
    return 1;
  }
  // One game per data folder: a second one would save over the first one's progress.
  files::FolderLock lock = files::FolderLock::take(dataDir());
  if (lock.busy) {
    if (opt.autoplay > 0) {
      std::fprintf(stderr, "kelvora: %s; the autopilot needs a data folder of its own (use --data-dir)\n",
                   lock.error.c_str());
      return 1;
    }
    std::fprintf(stderr, "kelvora: %s; this one runs without saving progress (use --data-dir for a folder of its own)\n",
                 lock.error.c_str());
    SaveLoadManager::stopSaving(SaveNotice::Cause::InUse, lock.error);
  } else if (!lock.held()) {
    logWarn("data folder not locked: " + lock.error);  // a read-only folder: saving fails and says so
  }
  // The second game reads the first one's settings and writes none of them.
  prefs().open(files::join(dataDir(), "prefs.json"), lock.busy);
  if (!opt.lang.empty()) prefs().setString("Language", opt.lang);
  if (replay && !sandbox.fill(*replay)) return 1;
  if (opt.seed) random().seed(*opt.seed);
  BorrarCambiaExp::forcedOn = opt.devTools;
  PlayerController::developerKeys = opt.devTools;

  std::string contentDir = findContentDir(opt.contentDir);
  if (!files::exists(files::join(contentDir, "scenes"))) {
    std::fprintf(stderr, "kelvora: no game content in '%s' (use --content-dir)\n", contentDir.c_str());
    return 1;
  }

  World world;
  ComponentRegistry registry;
  registerAllComponents(registry);
  Content content(world, registry, contentDir);
  attachContent(world, content);

  if (opt.checkContent) return checkContent(world, content);

  installPhysics(world);
  bool headless = opt.headless;
  std::string perr;
  if (!installPlatform(world, opt, headless, perr)) {
    std::fprintf(stderr, "kelvora: %s\n", perr.c_str());
    return 1;
  }

  installReplays(world);
  if (replay) return runReplay(world, *replay, opt, headless);
  // Windows (and screenshots of them) ask the player when both this device and the cloud
  // changed; the autopilot and headless runs keep the newer side.
  PlayGamesController::askOnConflict = (!headless || !opt.screenshot.empty()) && opt.autoplay <= 0;
  if (opt.autoplay > 0) {
    int rc = runAutoplay(world, content, opt, headless);
    syncBeforeQuit(world);
    return rc;
  }

  if (!world.loadSceneNow(opt.scene)) return 1;
  logInfo("scene '" + opt.scene + "' loaded" + (headless ? " (headless)" : ""));
  if (!opt.watch.empty()) {
    std::string err;
    auto r = ReplayStore::load(opt.watch, &err);
    if (!r || !ReplayWatch::of(world)->start(world, std::move(*r), err)) {
      std::fprintf(stderr, "kelvora: cannot watch %s: %s\n", opt.watch.c_str(), err.c_str());
      return 1;
    }
  }

  // The frame cap: --fps-cap, else the stored "FpsCap" (-1 automatic), else automatic.
  Window* window = nullptr;
  if (auto* r = world.service<Renderer>(); r && !headless) window = &r->window();
  const int refresh = window ? window->refreshRate() : 0;
  const bool fromCommandLine = opt.fpsCap.has_value();
  std::optional<int> requested = opt.fpsCap;
  if (!requested && prefs().hasKey("FpsCap")) requested = prefs().getInt("FpsCap", -1);
  const bool automatic = !requested || *requested < 0;
  FramePacer pacer(clock());
  pacer.setCap(resolveFrameCap(requested, fromCommandLine, headless, window && window->vsync(), refresh));
  if (pacer.cap() > 0) logInfo("frame rate held at " + std::to_string(pacer.cap()) + " per second");
  // A driver may accept vsync and still not wait for the display: measure the first
  // seconds and cap when the loop runs well above the display's rate.
  double probeStart = clock().monotonicSeconds();
  long probeFrames = 0;
  bool probing = automatic && window && !headless && pacer.cap() == 0;

  // Automatic render scale aims at the pace's slot (or the display's, or 60 per second).
  std::optional<RenderScaleControl> scale;
  if (auto* r = world.service<Renderer>(); r && !headless) {
    scale.emplace(*r, opt.renderScale, window && opt.screenshot.empty());
    const int rate = pacer.cap() > 0 ? pacer.cap() : refresh > 0 ? refresh : 60;
    scale->setBudget(1.0 / rate);
  }

  FrameStatsLog stats;
  ReplayWatch* watch = ReplayWatch::of(world);
  double last = clock().monotonicSeconds();
  for (long f = 0; opt.frames < 0 || f < opt.frames; ++f) {
    double dt = 1.0 / opt.frameRate;
    if (!headless) {
      double now = clock().monotonicSeconds();
      // On a grid of 1/8000 s, which a replay keeps in a byte or two a frame.
      dt = std::round((now - last) * 8000) / 8000;
      last += dt;
    }
    // A watched replay gives the frame times itself; paused, the scene is only drawn.
    ReplayPlayer* replaying = watch ? ReplayPlayer::of(world) : nullptr;
    if (watch && watch->active()) watch->handleKeys(world);
    const double workStart = clock().monotonicSeconds();
    if (replaying && replaying->playing() && watch->active()) {
      int n = watch->framesThisTick();
      if (n == 0) {
        if (auto* in = world.service<Input>()) in->pollLiveOnly(world);
        if (auto* r = world.service<Renderer>(); r && !headless) r->render(world);
        pacer.pace();
        continue;
      }
      for (int k = 0; k < n && replaying->playing(); ++k) world.frame(replaying->nextFrameTime());
    } else {
      world.frame(dt);
    }
    if (scale) {
      auto* r = world.service<Renderer>();
      scale->frame(clock().monotonicSeconds() - workStart - (r ? r->lastSwapSeconds() : 0));
    }
    if (opt.stats) stats.add(world.lastFrameStats());
    if (world.quitRequested()) break;
    if (probing && ++probeFrames >= 120) {
      probing = false;
      const int rate = refresh > 0 ? refresh : 60;
      double fps = probeFrames / std::max(1e-6, clock().monotonicSeconds() - probeStart);
      if (fps > 1.5 * rate) {
        pacer.setCap(rate);
        logInfo("vertical sync does not hold the frame rate (" + std::to_string(int(fps)) + " per second); held at " +
                std::to_string(rate));
      }
    }
    pacer.pace();
    host::endFrame();
  }
  syncBeforeQuit(world);
  if (opt.stats) stats.print();
  return world.exitCode();
}

int main(const std::vector<std::string>& args, const std::string& argv0) {
  // Sub-commands are recognised only as the first argument and receive the rest without their own
  // name.
  if (!args.empty() && args[0] == "save") {
    return runSaveCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "previews") {
    return runPreviewsCommand(std::vector<std::string>(args.begin() + 1, args.end()), argv0);
  }
  if (!args.empty() && args[0] == "course") {
    return runCourseCommand(std::vector<std::string>(args.begin() + 1, args.end()), argv0);
  }
  std::string error;
  auto opt = parseOptions(args, error);
  if (!opt) {
    std::fprintf(stderr, "kelvora: %s\nTry 'kelvora --help'.\n", error.c_str());
    // Bad options return 2, set apart from the 1 that run gives for set-up failures.
    return 2;
  }
  if (opt->help) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  return run(*opt, argv0);
}

}  // namespace kv::app
