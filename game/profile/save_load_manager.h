// Keeps the player profile in the save file (player.sav in the data folder) and turns
// it into the bytes the cloud copy holds. Callers load, change and save within one
// operation; there is no shared profile object.
//
// Saving replaces the file atomically, so the previous profile survives any failure
// until the new bytes are on disk. An unreadable file is moved aside to
// player.sav.damaged (the newest damaged file is kept) instead of being destroyed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "game/profile/player_data.h"

namespace kv {

class SaveLoadManager {
 public:
  // The save file. Empty until first use, when it becomes <data folder>/player.sav;
  // tests and tools may set it beforehand.
  static inline std::string PLAYERFILEPATH;
  static const std::string& playerFilePath();

  // The profile in the save file; none when there is no file, when it is unreadable
  // (the file is then moved aside, with a warning) or when its root is not a profile.
  static std::optional<PlayerData> LoadPrefs();
  // Stamps playerData.cloudLastSavedDate with the current UTC file time and stores it.
  static files::Result SavePrefs(PlayerData& playerData);
  static void resetPlayer();
  static std::optional<std::string> playerDataToByteArray(const PlayerData* playerData);
  static std::optional<PlayerData> byteArrayToPlayerData(const std::optional<std::string>& data);

  // The atomic write behind SavePrefs, without stamping (used by the save tool).
  static files::Result writeProfileFile(const std::string& path, const PlayerData& playerData);
  // Save files larger than this are treated as damaged.
  static constexpr size_t kMaxFileBytes = 16u << 20;
};

}  // namespace kv
