/*
 * Sets up a temporary data folder, puts a recording's preferences and profile in place, and plays
 * the recording through the world until the player has a verdict. The order matters: make()
 * creates the folder, the preference store is opened in it, and only then may fill() write.
 * runReplay() takes each frame's length from the player, so the wall clock decides how long it
 * waits between frames, not what time step the world gets.
 */
#include "app/replay_command.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/audio/audio_mixer.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/profile/save_load_manager.h"
#include "game/replay/replay_player.h"

namespace kv::app {

namespace fs = std::filesystem;

bool ReplaySandbox::make(std::string& error) {
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "kelvora-replay-XXXXXX").string();
  if (ec) {
    error = ec.message();
    return false;
  }
  // mkdtemp overwrites the XXXXXX in place, so it needs a writable copy with its own terminating
  // null.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    error = std::strerror(errno);
    return false;
  }
  path = buf.data();
  return true;
}

bool ReplaySandbox::fill(const Replay& r) {
  for (const ReplayPref& p : r.prefs) {
    if (p.type == ReplayPref::Type::Int) prefs().setInt(p.key, p.intValue);
    else if (p.type == ReplayPref::Type::Float) prefs().setFloat(p.key, p.floatValue);
    else prefs().setString(p.key, p.text);
  }
  // A recording without a profile still counts as filled: its preferences are set and no player
  // file is written.
  if (r.profile.empty()) return true;
  if (auto w = files::writeFileAtomic(SaveLoadManager::playerFilePath(), r.profile); !w) {
    std::fprintf(stderr, "kelvora: cannot set the replay's profile up: %s\n", w.error.c_str());
    return false;
  }
  return true;
}

ReplaySandbox::~ReplaySandbox() {
  // make() sets path only on success, so an empty one means there is no folder to remove.
  if (path.empty()) return;
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path, ec);
}

int runReplay(World& world, const Replay& replay, const Options& opt, bool headless) {
  ReplayPlayer* player = ReplayPlayer::of(world);
  if (!player) return 1;
  if (replay.buildId != replayBuildId())
    std::fprintf(stderr, "kelvora: %s was recorded by build %s, this is %s: it may not play back exactly\n",
                 opt.replay.c_str(), replay.buildId.c_str(), replayBuildId().c_str());
  if (headless) {
    // As the server's check: no draw lists, no samples; the round plays the same.
    if (auto* ui = world.service<UiSystem>()) ui->drawing = false;
    if (auto* mixer = audioMixer(world)) mixer->positionsOnly = true;
  }
  // Arming comes before the scene load, because playback has to be running by the time the load
  // returns; the check below gives up otherwise.
  player->arm(replay);
  if (!world.loadSceneNow(replay.scene)) return 1;
  if (!player->playing()) {
    std::fprintf(stderr, "kelvora: the replay did not start\n");
    return 1;
  }
  // In a window the replay plays at its own pace; Space pauses, F runs it four times as
  // fast, Escape stops it.
  Renderer* renderer = headless ? nullptr : world.service<Renderer>();
  const bool paced = renderer && !(opt.fpsCap && *opt.fpsCap == 0);  // --fps-cap 0: as fast as it goes
  Input* input = world.service<Input>();
  bool paused = false;
  int speed = 1;
  double due = clock().monotonicSeconds();
  const auto start = std::chrono::steady_clock::now();
  while (player->playing() && !world.quitRequested()) {
    if (renderer && input) {
      if (input->liveKeyDown("space")) paused = !paused;
      if (input->liveKeyDown("f")) speed = speed == 1 ? 4 : 1;
      if (input->liveKeyDown("escape")) {
        player->cancel(world);
        std::printf("replay %s: stopped at frame %ld of %ld\n", opt.replay.c_str(), player->frame(), player->frameCount());
        return 0;
      }
      if (paused) {
        renderer->render(world);
        input->pollLiveOnly(world);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        // Moving due along with the clock during a pause keeps the replay from rushing through the
        // paused time afterwards.
        due = clock().monotonicSeconds();
        continue;
      }
    }
    const double dt = player->nextFrameTime();
    world.frame(dt);
    if (paced) {
      // At speed 4 a frame of 0.02 s moves due by only 0.005 s: the world gets the same dt and
      // just the wait shrinks. When playback is more than 0.25 s late, the lag is dropped instead
      // of being caught up.
      due += dt / speed;
      double now = clock().monotonicSeconds();
      if (due > now) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
      else if (now - due > 0.25) due = now;
    }
  }
  // This is elapsed real time, pauses and pacing waits included, not processor time.
  const double cpu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& v = player->verdict();
  // The loop also ends on a quit request, which can come before there is a verdict.
  if (!v) {
    std::fprintf(stderr, "kelvora: replay %s: the game quit before the replay's end\n", opt.replay.c_str());
    return 1;
  }
  const ReplayOutcome& o = v->outcome;
  if (!v->match) {
    std::fprintf(stderr, "kelvora: replay %s does not match: %s\n", opt.replay.c_str(), v->message.c_str());
    return 1;
  }
  std::printf("replay %s: match frames=%ld gems=%d/%d falls=%d time_left=%.2f score=%d end=%s played_in=%.2fs\n",
              opt.replay.c_str(), player->frameCount(), o.gems, o.totalGems, o.falls, static_cast<double>(o.timeLeft),
              o.score, o.wayToEnd.c_str(), cpu);
  std::fflush(stdout);
  return 0;
}

}  // namespace kv::app
