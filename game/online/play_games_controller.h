// The game's one session with the mobile game service: it signs the player in, keeps the
// local profile and the player's cloud saved game in step (every 10 seconds and whenever
// a caller asks for the profile: the newer profile wins and is written to the other
// side), and forwards achievements, scores and events. What it sends is held back unless
// the player opted in to synchronisation (preference "sync" = 1).
//
// It lives on the menu's kept object; `Instance` finds or makes one. Without a game
// service installed it behaves as signed out and offline.
//
// Two guards beyond a plain "newer wins" merge, so no progress is lost to the wrong
// account: a local profile that belongs to another account is never uploaded to the
// signed-in one, and before a cloud profile replaces the local save, the replaced file is
// kept beside it as player.sav.before-cloud (one copy, the latest) to be restored by hand.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/profile/player_data.h"
#include "game/shell/localization_manager.h"

namespace kv {

class GameService;

class PlayGamesController : public Component, public LanguageRefreshable {
  KV_COMPONENT(PlayGamesController)
 public:
  // Identifiers of the service's resources, as its console assigns them.
  static inline const std::string LEADERBOARD_XP = "leaderboard_best_score";
  static inline const std::string EVENT_LEVELUP = "event_level_up";
  static inline const std::string m_saveFileName = "game_save_data";
  // Three levels each of gems_seeker, gold_fever, space_controller, space_cowboy,
  // fury_challenger and challenge_cruisher.
  static const std::array<std::string, 18>& achievementIds();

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

  // Session state (read by the status line).
  bool isProcessing = false;
  bool isReady = false;
  std::optional<std::string> loadedData;  // Base64 of the bytes in transit
  float timer = 0;
  // Save stamps as UTC calendar ticks; 0 is the earliest representable instant.
  int64_t cloudLastSavedDate = 0;
  int64_t lastLocalSaved = 0;

  void onCreate() override;
  void onFrame() override;
  void onDestroy() override;
  // Hands the service the words and titles of its own views in the game's language.
  void refreshLanguage() override;

  // The local profile now (none on a first run); when signed in and online it also
  // starts a cloud load whose merge may replace the local save.
  std::optional<PlayerData> updatePlayerData();
  void AuthenticateUser();
  bool isAuthenticated() const;
  // The signed-in account's e-mail address; empty while signed out.
  std::string userEmail() const;

  // Reads the cloud save and hands its Base64 text to `afterLoadAction` (none when
  // nothing was ever stored). After a failed open or read the action does not run.
  using AfterLoad = std::function<void(const std::optional<std::string>& base64)>;
  void LoadFromCloud(AfterLoad afterLoadAction);
  void SaveToCloud(const std::optional<std::string>& dataToSave);

  // Base64 (standard alphabet, padded). Text that is not Base64 decodes to none.
  static std::optional<std::string> StringToBytes(const std::optional<std::string>& text);
  static std::optional<std::string> BytesToString(const std::optional<std::string>& bytes);

  // Sent only while "sync" is 1; each returns whether it went out.
  bool unlockAchievement(const std::string& id);
  bool unlockIncrementalAchievement(const std::string& id, int stepsToIncrement);
  // `replay`: the round's recording, which the online service checks the score against.
  bool addScoreToLeaderBoard(const std::string& leaderBoardId, int64_t score,
                             const std::optional<std::string>& replay = std::nullopt);
  bool incrementEvent(const std::string& id);
  // The service's own views; not gated by "sync".
  void showAchievements();
  void showLeaderBoards();

  // The merge of a finished load: `local` as loaded when the sync began.
  void merge(const std::optional<PlayerData>& local, const std::optional<std::string>& base64);

  // Where the replaced local save is kept when a cloud profile is adopted.
  static std::string beforeCloudPath();

  // What passed the "sync" gate since the program started (class-wide: the session
  // outlives scenes); tests and the result screen's checks read them.
  static inline std::vector<ScorePost> sentScores;
  static inline std::vector<std::string> unlockedAchievements;
  // Sign-ins asked for (with or without a service).
  static inline int authenticationAttempts = 0;

 private:
  GameService* service() const;
  Routine loadRoutine(AfterLoad afterLoadAction);
  void adopt(PlayerData cloud);
  static bool syncOn();
  static inline PlayGamesController* instance_ = nullptr;
  bool loadFailed_ = false;  // the running load's open or read failed
  // Answers that arrive after this session is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kv
