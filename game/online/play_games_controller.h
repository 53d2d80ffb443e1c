// The game's one session with the mobile game service: it signs the player in, keeps the
// local profile and the player's cloud saved game in step (every 10 seconds and whenever
// a caller asks for the profile: the newer profile wins and is written to the other
// side), and forwards achievements, scores and events. What it sends is held back unless
// the player opted in to synchronisation (preference "sync" = 1).
//
// It lives on the menu's kept object; `Instance` finds or makes one. Without a game
// service installed it behaves as signed out and offline.
//
// Guards beyond a plain "newer wins" merge, so no progress is lost:
// - accounts never mix: whoever is signed in claims a profile no account owns yet, and a
//   local profile of another account is never uploaded to the signed-in one;
// - the session remembers the stamps both sides had at the last sync (preference
//   "CloudSyncBase"), so it knows which side changed since: only one side changed, it
//   wins; both changed, the player chooses in a window (headless and the autopilot take
//   the newer one and log it); a stamp more than a day ahead of the clock counts as now;
// - an upload is committed against the version the merge read: when another device
//   committed meanwhile the service refuses it and the session merges again (bounded);
// - whatever a sync replaces is kept beside the save file, the last five of each kind:
//   player.sav.before-cloud-N (this device's profile a cloud one replaced),
//   player.sav.cloud-replaced-N (a cloud profile this device's replaced after both
//   changed) and player.sav.cloud-damaged-N (cloud bytes that did not decode).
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
#include "engine/services/game_service.h"
#include "game/profile/player_data.h"
#include "game/shell/localization_manager.h"

namespace kv {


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
  bool addScoreToLeaderBoard(const std::string& leaderBoardId, int64_t score);
  bool incrementEvent(const std::string& id);
  // The service's own views; not gated by "sync".
  void showAchievements();
  void showLeaderBoards();

  // The merge of a finished load; the session hands it the local save as it is when the
  // cloud answered (a round may have saved since the sync began).
  void merge(const std::optional<PlayerData>& local, const std::optional<std::string>& base64);

  // The newest kept copy of a local save a cloud profile replaced ("" when none).
  static std::string beforeCloudPath();
  static inline const std::string kBeforeCloud = ".before-cloud-";
  static inline const std::string kCloudReplaced = ".cloud-replaced-";
  static inline const std::string kCloudDamaged = ".cloud-damaged-";
  static constexpr int kKeptCopies = 5;
  // Merges retried after the service refused an upload as based on an old version.
  static constexpr int kMaxConflictRetries = 3;

  // A sync now (a round ended, the game quits); false when none could start.
  bool syncNow();
  // A load, merge or upload is under way.
  bool busy() const { return isProcessing; }
  // Whether a sync went through (an upload answered or a cloud profile adopted) this run.
  bool hasSynced() const { return synced_; }
  // The local profile belongs to another account and this one has no cloud profile: it
  // stays on this device and is not uploaded.
  bool keptForOtherAccount() const { return keptForOther_; }

  // Both sides changed since the last sync: the question put to the player.
  struct Conflict {
    PlayerData local, cloud;
    GsSavedGame game;
    bool localIsNewer = false;
  };
  const Conflict* openQuestion() const { return conflict_ ? &*conflict_ : nullptr; }
  // The player's answer: keep this device's profile (uploaded, the cloud's kept aside)
  // or the cloud's (adopted, this device's kept aside).
  void resolveConflict(bool keepLocal);
  // The question's panel went away unanswered (a scene change): it is put again.
  void questionClosed() { questionShown_ = false; }
  // Whether a conflict is put to the player (a window, not the autopilot); otherwise
  // the newer side wins. Set by the app.
  static inline bool askOnConflict = false;
  // Stamps as the comparison trusts them: later than now plus a day counts as now.
  static int64_t trustedTicks(int64_t utcTicks);

  // What passed the "sync" gate since the program started (class-wide: the session
  // outlives scenes); tests and the result screen's checks read them.
  static inline std::vector<ScorePost> sentScores;
  static inline std::vector<std::string> unlockedAchievements;
  // Sign-ins asked for (with or without a service).
  static inline int authenticationAttempts = 0;

 private:
  GameService* service() const;
  Routine loadRoutine(AfterLoad afterLoadAction);
  // Records the signed-in account as the owner of a profile nobody owns, and its name.
  void claimProfile();
  void startSync(int attempt);
  void upload(const PlayerData& local, const GsSavedGame& game, int attempt);
  // False when the local save could not be kept aside (then nothing is replaced).
  bool adopt(PlayerData cloud, bool keepReplaced);
  void finishMerge();
  struct Base {
    int64_t local = 0, cloud = 0;  // UTC ticks of each side's stamp at the last sync
  };
  std::optional<Base> loadBase(const std::string& accountId) const;
  static void saveBase(const std::string& accountId, int64_t local, int64_t cloud);
  std::string userId() const;
  static bool syncOn();
  static inline PlayGamesController* instance_ = nullptr;
  bool loadFailed_ = false;  // the running load's open or read failed
  std::optional<GsSavedGame> opened_;  // the saved game as the running load opened it
  int attempt_ = 0;                    // conflict retries of the running sync
  bool synced_ = false;
  bool keptForOther_ = false;
  std::optional<Conflict> conflict_;
  bool questionShown_ = false;
  bool loggedStopped_ = false;
  bool hadLocalAtCreation_ = false;
  // Answers that arrive after this session is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kv
