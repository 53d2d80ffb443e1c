#include "game/online/play_games_controller.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/profile/save_load_manager.h"

namespace kv {

PlayGamesController& PlayGamesController::Instance(World& world) {
  if (instance_ && !instance_->destroyed()) return *instance_;
  if (auto* found = world.findObjectOfType<PlayGamesController>(true)) {
    instance_ = found;
    return *found;
  }
  GameObject* go = world.createObject("PlayGamesController");
  auto* c = go->addComponent<PlayGamesController>();
  instance_ = c;
  return *c;
}

void PlayGamesController::onCreate() {
  if (!instance_ || instance_->destroyed()) instance_ = this;
}

void PlayGamesController::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

bool PlayGamesController::addScoreToLeaderBoard(const std::string& leaderBoardId, int64_t score) {
  if (prefs().getInt("sync", 0) != 1) return false;
  sentScores.push_back({leaderBoardId, score});
  logInfo("leaderboard " + leaderBoardId + ": score " + std::to_string(score) + " posted");
  return true;
}

std::optional<PlayerData> PlayGamesController::updatePlayerData() { return SaveLoadManager::LoadPrefs(); }

void PlayGamesController::AuthenticateUser() {
  ++authenticationAttempts;
  logInfo("game service: sign-in attempted; no game service is available on this build");
}

bool PlayGamesController::unlockAchievement(const std::string& id) {
  if (prefs().getInt("sync", 0) != 1) {
    logInfo("achievement " + id + " kept back: the player does not synchronise");
    return false;
  }
  unlockedAchievements.push_back(id);
  logInfo("achievement " + id + " unlocked");
  return true;
}

}  // namespace kv
