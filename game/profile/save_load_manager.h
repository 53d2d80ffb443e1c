// Keeps the player profile in the save file (player.sav in the data folder) and turns
// it into the bytes the cloud copy holds. Callers load, change and save within one
// operation; there is no shared profile object.
//
// Saving replaces the file atomically, so the previous profile survives any failure
// until the new bytes are on disk. Nothing the player has is destroyed:
// - bytes that do not decode are moved aside to player.sav.damaged-N (a bounded number
//   of copies, the oldest dropped first); if they cannot be moved, saving stops for the
//   run so they are never written over;
// - a file that cannot be read (permission, I/O error, not a regular file) stays where
//   it is and saving stops for the run;
// - a readable file whose root is not a profile stays in place and is copied to
//   player.sav.other-N before the first save replaces it.
// The player is told once per kind of trouble (takeNotice).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "game/profile/player_data.h"

namespace kv {

struct LoadReport {
  enum class Outcome { Missing, Ok, Damaged, Unreadable, NotProfile };
  Outcome outcome = Outcome::Missing;
  std::optional<PlayerData> profile;  // Ok
  std::string error;                  // Damaged, Unreadable: what is wrong
  std::string keptAs;                 // Damaged: where the bytes are now; empty if they stayed
};

// What the player is told about their saved progress.
struct SaveNotice {
  // CloudDamaged: a cloud copy that did not decode was kept (path) before this device's
  // profile replaced it; OtherKept: a save file holding something else was copied (path)
  // before the first save replaced it.
  enum class Kind { Damaged, CannotSave, CloudDamaged, OtherKept };
  static constexpr int kKinds = 4;
  enum class Cause { None, Unreadable, ReadOnly, Full, InUse, Other };
  Kind kind = Kind::Damaged;
  Cause cause = Cause::None;  // CannotSave
  std::string path;           // Damaged: the kept copy; CannotSave: the save file or folder
  std::string detail;         // the system's words, for the log and the Other case
};

class SaveLoadManager {
 public:
  // The save file. Empty until first use, when it becomes <data folder>/player.sav;
  // tests and tools may set it beforehand.
  static inline std::string PLAYERFILEPATH;
  static const std::string& playerFilePath();

  // What the save file holds, acting on trouble as described above.
  static LoadReport Load();
  // The profile in the save file; none when there is no file, when it cannot be read
  // or decoded, or when its root is not a profile.
  static std::optional<PlayerData> LoadPrefs();
  // Stamps playerData.cloudLastSavedDate with the current UTC file time and stores it.
  // Fails without touching the file while saving is off.
  static files::Result SavePrefs(PlayerData& playerData);
  static void resetPlayer();
  static std::optional<std::string> playerDataToByteArray(const PlayerData* playerData);
  static std::optional<PlayerData> byteArrayToPlayerData(const std::optional<std::string>& data);

  // SavePrefs without the new stamp: for changes that are not progress (who owns the
  // profile), so a sync does not take them for newer play.
  static files::Result SavePrefsKeepingStamp(const PlayerData& playerData);
  // Writes `bytes` to a new <save file><suffix>N beside the save file (at most `bound`
  // copies, the oldest replaced): the copy's path, or empty with `error` set.
  static std::string keepCopy(std::string_view bytes, const std::string& suffix, int bound, std::string* error = nullptr);
  // The newest <save file><suffix>N; empty when there is none.
  static std::string newestCopy(const std::string& suffix);
  // Queues a notice for the player (each kind at most once per run).
  static void notify(SaveNotice notice);

  // The atomic write behind SavePrefs, without stamping (used by the save tool).
  static files::Result writeProfileFile(const std::string& path, const PlayerData& playerData);
  // Save files larger than this are treated as damaged.
  static constexpr size_t kMaxFileBytes = 16u << 20;
  // Copies kept of damaged files, and of files that were not a profile.
  static constexpr int kMaxKeptCopies = 10;

  // At start-up: looks at the save file as a load does, and tries whether its folder
  // takes a new file, so trouble is told before any progress is lost to it. Temporary
  // files an interrupted save left beside the save file are removed.
  static void checkAtStart();
  // Stops saving to the current save file for the rest of the run (the file stays as
  // it is); `cause` and `why` go into the notice.
  static void stopSaving(SaveNotice::Cause cause, const std::string& why);
  // Why saving is off; empty while it is on.
  static std::string savingStopped();
  // Saving is off because another game owns the data folder.
  static bool stoppedBecauseInUse();
  // The next notice for the player, each kind at most once per run.
  static std::optional<SaveNotice> takeNotice();
  // Forgets the run's state (notices told, saving stopped): for tests.
  static void resetRunStateForTesting();
  // How a failed write's error number reads to the player.
  static SaveNotice::Cause causeOf(int errorNumber);

  // A round in play has staked one life and counted itself lost in the save at its start;
  // the result screen takes that back on a win. Each fall since has cost a life too,
  // counted by its cause. A profile that replaces the save before then (a cloud adoption)
  // is given the same stake and falls (applyRoundStake), so the take-back only undoes what
  // that profile holds and no fall's life comes back with it. `owner` is the round's
  // ball: a round left without a result ends its own stake only.
  static void stakeRound(const void* owner);
  static void stakeFall(const void* owner, const std::string& cause);
  static void endRoundStake(const void* owner);
  // The result screen has settled the round: its stake is final or taken back.
  static void settleRoundStake();
  static bool roundStaked();
  // The round's stake and falls, put on a profile about to replace the save while a round
  // is staked.
  static void applyRoundStake(PlayerData& profile);

 private:
  static files::Result store(const PlayerData& playerData);
};

}  // namespace kv
