/*
 * Moves a second ball along a stored path while a round is played. Loading the scene picks the
 * path or leaves ghost_ null, and a null ghost_ turns the later callbacks into no-ops. Physics
 * steps then only count play time in steps_, and each animated frame turns that count into a point
 * on the path, so the ghost's pace follows the simulation rather than the frame rate.
 */
#include "game/replay/replay_ghost.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/components.h"
#include "game/ball/player_controller.h"
#include "game/profile/save_load_manager.h"
#include "game/replay/replay.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "game/replay/round_outcome.h"

namespace kv {

// Two path points are the least that can be interpolated between.
bool ReplayGhost::usable(const Replay& best) {
  return best.path.size() >= 2 && best.outcome.wayToEnd == "success" && best.scene == "MiniGame";
}

void ReplayGhost::sceneLoaded(World& w, const std::string& name) {
  // The pointer is only dropped here, not destroyed; objectDestroyed likewise clears it when the
  // object goes, so no later callback touches a dead ghost.
  ghost_ = nullptr;
  path_.clear();
  steps_ = 0;
  dressed_ = false;
  checkedStart_ = false;
  if (name != "MiniGame" || prefs().getInt(kSetting, 1) == 0) return;
  if (auto* p = ReplayPlayer::of(w); p && p->playing()) return;
  auto profile = SaveLoadManager::LoadPrefs();
  if (!profile) return;
  auto best = ReplayStore::best(profile->getLevel());
  if (!best || !usable(*best)) return;
  path_ = std::move(best->path);
  logDebug("ghost: the best round of level " + std::to_string(profile->getLevel()) + " (" +
           std::to_string(best->outcome.score) + " points) runs along");
  ghost_ = w.createObject("Ghost");
  ghost_->transform().setPosition(path_.front());
}

void ReplayGhost::objectDestroyed(GameObject& o) {
  if (&o == ghost_) ghost_ = nullptr;
}

void ReplayGhost::physicsStep(World& w, float) {
  if (!ghost_) return;
  PlayerController* ball = roundBall(w);
  // Paused steps are not counted, so the ghost waits with the ball.
  if (!ball || ball->isPaused()) return;
  // The first step of play: the ball must start where the best round's did.
  if (!checkedStart_) {
    checkedStart_ = true;
    if (glm::length(ball->transform().position() - path_.front()) > 0.5f) {
      logInfo("ghost: this round's course is not the best round's; no ghost");
      w.destroy(ghost_);
      ghost_ = nullptr;
      return;
    }
  }
  ++steps_;
}

void ReplayGhost::animate(World& w, float) {
  if (!ghost_) return;
  PlayerController* ball = roundBall(w);
  if (!ball) return;
  // Dressed as the ball once the ball has its look, in glass.
  if (!dressed_) {
    auto* bf = ball->gameObject().getComponent<MeshFilter>();
    auto* br = ball->gameObject().getComponent<MeshRenderer>();
    // Leaving before dressed_ is set means the next frame tries again.
    if (!bf || !bf->mesh || !br) return;
    ghost_->addComponent<MeshFilter>()->mesh = bf->mesh;
    auto* r = ghost_->addComponent<MeshRenderer>();
    r->material = br->material;
    r->material.transparent = true;
    r->material.color = {0.55f, 0.8f, 1.f, 0.35f};
    r->material.emissive = {0.15f, 0.35f, 0.6f, 1};
    r->material.texture.clear();
    ghost_->transform().setLocalScale(ball->transform().lossyScale());
    dressed_ = true;
  }
  // Where the best round's ball was after as many steps of play.
  const double t = static_cast<double>(steps_) / Replay::kGhostSteps;
  // With steps_ at 12, t is 2.4: the ghost sits 40% of the way from path_[2] to path_[3]. From the
  // last point on it stays there.
  const size_t i = static_cast<size_t>(t);
  if (i + 1 >= path_.size()) {
    ghost_->transform().setPosition(path_.back());
    return;
  }
  const float f = static_cast<float>(t - std::floor(t));
  ghost_->transform().setPosition(path_[i] + (path_[i + 1] - path_[i]) * f);
}

}  // namespace kv
