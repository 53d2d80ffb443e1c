/*
 * Checks a recorded round by playing it again and comparing outcomes. The bytes are decoded and
 * screened first, then the process-wide data folder, player file and preferences are pointed into
 * a sandbox, and only after that is a world built, the replay armed and the scene loaded. Frames
 * then run at the times the player hands out until it has a verdict. The command wraps one such
 * check, printing the result as JSON and turning it into an exit code.
 */
#include "sim/replay_check.h"

#include <time.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/platform.h"
#include "app/replay_command.h"
#include "engine/audio/audio_mixer.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "engine/ui/ui_system.h"
#include "game/profile/save_load_manager.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_recorder.h"

namespace kv::sim {

namespace {

// CPU time of the calling thread, not wall time: waiting costs nothing, and work done on other
// threads is not counted. For example, 2 s and 500000000 ns give 2.5.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

ReplayCheck checkReplay(std::string_view bytes, const std::string& contentDir) {
  const double cpu0 = threadCpuSeconds();
  ReplayCheck out;
  // Every exit goes through here, so refusals carry a message and their CPU time too.
  auto done = [&](std::string message) {
    out.message = std::move(message);
    out.cpuSeconds = threadCpuSeconds() - cpu0;
    return out;
  };
  std::string err;
  auto replay = decodeReplay(bytes, &err);
  if (!replay) return done(err);
  if (replay->buildId != replayBuildId())
    return done("recorded by build " + replay->buildId + ", this check runs build " + replayBuildId());
  if (replay->scene != "MiniGame") return done("not a round of the game");
  if (!replay->outcome.ended) return done("the recorded round has no end");
  // Filled before playing, so a check that fails later still reports them; the refusals above
  // leave both at 0.
  out.frames = static_cast<long>(replay->frames.size());
  out.seconds = replay->seconds();

  // Declared before the world, so it is destroyed after it.
  app::ReplaySandbox sandbox;
  if (!sandbox.make(err)) return done("no folder to play in: " + err);
  setDataDir(sandbox.path);
  SaveLoadManager::PLAYERFILEPATH = files::join(sandbox.path, "player.sav");
  SaveLoadManager::resetRunStateForTesting();
  prefs().open(files::join(sandbox.path, "prefs.json"));
  if (!sandbox.fill(*replay)) return done("the replay's profile could not be set up");

  World world;
  ComponentRegistry registry;
  app::registerAllComponents(registry);
  Content content(world, registry, contentDir);
  app::attachContent(world, content);
  installPhysics(world);
  app::Options opt;
  opt.headless = true;
  // The round is replayed at the recorded screen size, not a default one.
  opt.width = replay->screenWidth;
  opt.height = replay->screenHeight;
  bool headless = true;
  if (!app::installPlatform(world, opt, headless, err)) return done("the simulation could not start: " + err);
  // Nobody looks or listens: no draw lists, no samples (the sounds' positions still
  // advance, which the round reads).
  if (auto* ui = world.service<UiSystem>()) ui->drawing = false;
  if (auto* mixer = audioMixer(world)) mixer->positionsOnly = true;
  installReplays(world);
  if (auto* rec = ReplayRecorder::of(world)) rec->enabled = false;
  ReplayPlayer* player = ReplayPlayer::of(world);
  // The replay is moved away here; whatever is needed from it must be read earlier. Arming comes
  // before the load, since the player must already be playing once the scene is in.
  player->arm(std::move(*replay));
  if (!world.loadSceneNow("MiniGame") || !player->playing()) return done("the round's scene could not be loaded");
  // The frames are bounded by the decoder; a scene that quits early ends the check.
  while (player->playing() && !world.quitRequested()) world.frame(player->nextFrameTime());
  const auto& v = player->verdict();
  if (!v) return done("the round quit before the replay's end");
  // Set only here: valid without match means the round played through but ended differently.
  out.valid = true;
  out.match = v->match;
  out.outcome = v->outcome;
  return done(v->message);
}

// Exits 2 on bad usage, without JSON; 1 when the file is unreadable, invalid or does not match; 0
// on a match.
int runReplayCheckCommand(const std::vector<std::string>& args, const std::string& argv0) {
  std::string contentDir, file;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--content-dir" && i + 1 < args.size()) contentDir = args[++i];
    else if (file.empty()) file = args[i];
    else {
      std::fprintf(stderr, "check-replay: unexpected '%s'\n", args[i].c_str());
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: check-replay [--content-dir DIR] FILE\n");
    return 2;
  }
  setLogLevel(LogLevel::Error);
  contentDir = findContentDir(contentDir, argv0);
  std::string err;
  auto bytes = files::readFile(file, &err, kMaxReplayBytes + 1);
  ReplayCheck c;
  if (!bytes) c.message = "cannot read " + file + ": " + err;
  else c = checkReplay(*bytes, contentDir);
  nlohmann::json j{{"valid", c.valid},       {"match", c.match},          {"score", c.outcome.score},
                   {"gems", c.outcome.gems}, {"falls", c.outcome.falls}, {"message", c.message},
                   {"frames", c.frames},     {"seconds", c.seconds},     {"cpuSeconds", c.cpuSeconds}};
  std::printf("%s\n", j.dump().c_str());
  std::fflush(stdout);
  return c.valid && c.match ? 0 : 1;
}

}  // namespace kv::sim
