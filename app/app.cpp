#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/demo_components.h"
#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/registry.h"

#include "app/autoplay.h"
#include "app/check_content.h"
#include "app/course_command.h"
#include "app/platform.h"
#include "app/save_command.h"
#include "engine/physics/install.h"

namespace kv::app {
namespace {

double peakRssMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

struct StatsLog {
  std::vector<double> frame, logic, physics, render;
  void add(const FrameStats& s) {
    frame.push_back(s.totalMs);
    logic.push_back(s.logicMs);
    physics.push_back(s.physicsMs);
    render.push_back(s.renderMs);
  }
  void print() const {
    std::printf("stats frames=%zu frame_ms_p50=%.3f frame_ms_p99=%.3f logic_ms_p99=%.3f physics_ms_p99=%.3f "
                "render_ms_p99=%.3f peak_rss_mb=%.1f\n",
                frame.size(), percentile(frame, 0.5), percentile(frame, 0.99), percentile(logic, 0.99),
                percentile(physics, 0.99), percentile(render, 0.99), peakRssMb());
    std::fflush(stdout);
  }
};

LogLevel parseLevel(const std::string& s) {
  if (s == "debug") return LogLevel::Debug;
  if (s == "warning") return LogLevel::Warning;
  if (s == "error") return LogLevel::Error;
  return LogLevel::Info;
}

}  // namespace

void registerAllComponents(ComponentRegistry& registry) {
  registerCoreComponents(registry);
  registerDemoComponents(registry);
  registerPlatformComponents(registry);
  registerPhysicsComponents(registry);
  registerGameComponents(registry);
}

void attachContent(World& world, Content& content) {
  world.setService(&content);
  world.setSceneBuilder([&content](World& w, const std::string& name) { return content.buildScene(w, name); });
}

int run(const Options& opt, const std::string& argv0) {
  if (!opt.logLevel.empty()) setLogLevel(parseLevel(opt.logLevel));
  if (!opt.dataDir.empty()) setDataDir(opt.dataDir);
  if (auto r = files::makeDirs(dataDir()); !r) {
    std::fprintf(stderr, "kelvora: cannot use data folder %s: %s\n", dataDir().c_str(), r.error.c_str());
    return 1;
  }
  prefs().open(files::join(dataDir(), "prefs.json"));
  if (!opt.lang.empty()) prefs().setString("Language", opt.lang);
  if (opt.seed) random().seed(*opt.seed);

  std::string contentDir = findContentDir(opt.contentDir, argv0);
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

  if (opt.autoplay > 0) return runAutoplay(world, content, opt, headless);

  if (!world.loadSceneNow(opt.scene)) return 1;
  logInfo("scene '" + opt.scene + "' loaded" + (headless ? " (headless)" : ""));

  StatsLog stats;
  double last = clock().monotonicSeconds();
  for (long f = 0; opt.frames < 0 || f < opt.frames; ++f) {
    double dt = 1.0 / 60.0;
    if (!headless) {
      double now = clock().monotonicSeconds();
      dt = now - last;
      last = now;
    }
    world.frame(dt);
    if (opt.stats) stats.add(world.lastFrameStats());
    if (world.quitRequested()) break;
  }
  if (opt.stats) stats.print();
  return world.exitCode();
}

int main(const std::vector<std::string>& args, const std::string& argv0) {
  if (!args.empty() && args[0] == "save") {
    return runSaveCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "course") {
    return runCourseCommand(std::vector<std::string>(args.begin() + 1, args.end()), argv0);
  }
  std::string error;
  auto opt = parseOptions(args, error);
  if (!opt) {
    std::fprintf(stderr, "kelvora: %s\nTry 'kelvora --help'.\n", error.c_str());
    return 2;
  }
  if (opt->help) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  return run(*opt, argv0);
}

}  // namespace kv::app
