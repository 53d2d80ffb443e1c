#include "game/replay/replay_recorder.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "game/replay/replay_screen.h"
#include "game/ball/player_controller.h"
#include "game/course/modular_world_generator.h"
#include "game/profile/save_load_manager.h"
#include "engine/content/content.h"
#include "game/replay/replay_ghost.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_watch_button.h"
#include "game/results/result_panel.h"
#include "game/replay/replay_store.h"
#include "game/replay/round_outcome.h"

namespace kv {

namespace {

// The settings a round reads (steering, camera, tilt rest, the language of its texts).
const char* const kIntPrefs[] = {"ControlType", "ControlSide", "NormalControl", "ControlPad"};
const char* const kFloatPrefs[] = {"CalX", "CalY", "Sensibility"};
const char* const kTextPrefs[] = {"Language"};

// The result screen gets a "Watch" button for the round just kept, beside its own.
void offerWatch(World& w, const std::string& path) {
  auto* panel = w.findObjectOfType<ResultPanel>(true);
  auto* content = w.service<Content>();
  const Blueprint* bp = content ? content->blueprint("ui/ReplayWatchButton") : nullptr;
  if (!panel || !panel->buttonExitHome || !bp) return;
  if (GameObject* b = content->instantiate(*bp, panel->buttonExitHome->transform().parent()))
    if (auto* wb = b->getComponent<ReplayWatchButton>()) wb->path = path;
}

}  // namespace

void ReplayRecorder::sceneLoading(World& w, const std::string& name) {
  // A round left without an end. Grown on the best round's seed and left at once (the
  // course had nothing to play: the generator grows another), the next one gets a seed
  // of its own, or it would grow the same course again.
  const bool leftBestCourse = replay_ && onBestCourse_;
  onBestCourse_ = false;
  stop(w);
  if (!enabled || name != "MiniGame") return;
  if (auto* p = ReplayPlayer::of(w); p && (p->playing() || p->armed())) return;
  Input* in = w.service<Input>();
  if (!in || in->tap()) return;
  auto r = std::make_unique<Replay>();
  r->buildId = replayBuildId();
  r->seed = (static_cast<uint64_t>(random().range(0, 1 << 30)) << 30) ^ static_cast<uint64_t>(random().range(0, 1 << 30));
  // With the ghost on, a level already won is played on its best round's course (the
  // same seed grows the same course), so the ghost races on the ground it ran on.
  if (prefs().getInt(ReplayGhost::kSetting, 1) != 0)
    if (auto p = SaveLoadManager::LoadPrefs())
      if (auto best = ReplayStore::best(p->getLevel()); best && ReplayGhost::usable(*best) && !leftBestCourse) {
        r->seed = best->seed;
        onBestCourse_ = true;
      }
  random().seed(r->seed);
  r->recordedAtUtcTicks = clock().utcTicks();
  r->scene = name;
  replayScreenSize(r->screenWidth, r->screenHeight);
  r->clock = w.clockState();
  for (const char* k : kIntPrefs)
    if (prefs().hasKey(k)) r->prefs.push_back({k, ReplayPref::Type::Int, prefs().getInt(k), 0, {}});
  for (const char* k : kFloatPrefs)
    if (prefs().hasKey(k)) r->prefs.push_back({k, ReplayPref::Type::Float, 0, prefs().getFloat(k), {}});
  for (const char* k : kTextPrefs)
    if (prefs().hasKey(k)) r->prefs.push_back({k, ReplayPref::Type::Text, 0, 0, prefs().getString(k)});
  if (auto p = SaveLoadManager::LoadPrefs()) {
    r->level = p->getLevel();
    r->difficulty = p->getDifficulty();
    // The round never reads who the player is; a replay travels, so it does not carry it.
    p->setPlayerName("");
    p->setMail("");
    p->setPassword("");
    r->profile = SaveLoadManager::playerDataToByteArray(&*p).value_or(std::string());
  }
  replay_ = std::move(r);
  playSteps_ = 0;
  in->resetFrameState();
  in->setTap(this);
}

void ReplayRecorder::stop(World& w) {
  if (Input* in = w.service<Input>(); in && in->tap() == this) in->setTap(nullptr);
  replay_.reset();
}

void ReplayRecorder::polled(World& w, RawInput& raw) {
  if (!replay_) return;
  if (replay_->frames.size() >= kMaxReplayFrames) {
    logWarn("replay: the round is too long to record; it is not kept");
    stop(w);
    return;
  }
  quantizeRawInput(raw);
  replay_->frames.push_back({w.time().unscaledDeltaTime, raw});
}

void ReplayRecorder::physicsStep(World& w, float) {
  if (!replay_) return;
  PlayerController* ball = roundBall(w);
  replay_->ballHashes.push_back(ball ? ballHash(ball->transform().position()) : 0);
  if (!ball || ball->isPaused()) return;
  if (playSteps_++ % Replay::kGhostSteps == 0) replay_->path.push_back(ball->transform().position());
}

void ReplayRecorder::render(World& w) {
  if (!replay_ || replay_->frames.empty()) return;
  // A round that ended without a result screen to score it.
  if (auto outcome = roundOutcome(w, static_cast<long>(replay_->frames.size()))) finish(w, *outcome);
}

std::optional<std::string> ReplayRecorder::finishScored(World& w) {
  if (!replay_) return std::nullopt;
  auto outcome = roundOutcome(w, static_cast<long>(replay_->frames.size()));
  if (!outcome) return std::nullopt;
  return finish(w, *outcome);
}

std::optional<std::string> ReplayRecorder::finish(World& w, ReplayOutcome outcome) {
  replay_->outcome = std::move(outcome);
  if (auto* g = w.findObjectOfType<ModularWorldGenerator>(true)) replay_->difficulty = g->Difficulty;
  last_ = std::move(*replay_);
  stop(w);
  lastPath_.clear();
  if (onFinished) {
    onFinished(*last_);
  } else {
    std::string err;
    if (auto path = ReplayStore::keep(*last_, &err)) lastPath_ = *path;
    else logWarn("replay: the round was not kept: " + err);
    if (!lastPath_.empty()) offerWatch(w, lastPath_);
  }
  return encodeReplay(*last_);
}

}  // namespace kv
