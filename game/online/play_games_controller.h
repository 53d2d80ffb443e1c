// The game's side of the mobile game service. For now only the leaderboard post the
// result screen makes: it is suppressed unless the player opted in to synchronisation
// (preference "sync" = 1) and is otherwise recorded, so tests and the local service can
// see what would have been sent. The full session (sign-in, cloud save) builds on this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/profile/player_data.h"
#include <optional>

namespace kv {

class PlayGamesController : public Component {
  KV_COMPONENT(PlayGamesController)
 public:
  static inline const std::string LEADERBOARD_XP = "leaderboard_best_score";
  static inline const std::string EVENT_LEVELUP = "event_level_up";

  struct ScorePost {
    std::string leaderBoardId;
    int64_t score = 0;
    bool operator==(const ScorePost&) const = default;
  };

  // The session: the one already recorded, else one among the world's objects, else a
  // new object "PlayGamesController" carrying it.
  static PlayGamesController& Instance(World& world);
  // The recorded one without looking further; null when there is none.
  static PlayGamesController* current() { return instance_; }

  // Posts `score` unless "sync" is not 1. Returns whether it was sent.
  bool addScoreToLeaderBoard(const std::string& leaderBoardId, int64_t score);

  // The local profile now (none on a first run). A signed-in session will also start a
  // cloud load that may later replace the local save.
  std::optional<PlayerData> updatePlayerData();
  // The automatic sign-in of a first run. Without a game service on this build it only
  // records the attempt.
  void AuthenticateUser();
  static inline int authenticationAttempts = 0;
  // Unlocks an achievement unless "sync" is not 1; recorded like the scores.
  bool unlockAchievement(const std::string& id);
  static inline std::vector<std::string> unlockedAchievements;
  // Every post sent since the program started (class-wide: the session outlives scenes).
  static inline std::vector<ScorePost> sentScores;

  void onCreate() override;
  void onDestroy() override;

 private:
  static inline PlayGamesController* instance_ = nullptr;
};

}  // namespace kv
