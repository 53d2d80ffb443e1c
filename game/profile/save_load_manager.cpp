#include "game/profile/save_load_manager.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/profile/save_codec.h"

namespace kv {

const std::string& SaveLoadManager::playerFilePath() {
  if (PLAYERFILEPATH.empty()) PLAYERFILEPATH = dataDir() + "/player.sav";
  return PLAYERFILEPATH;
}

std::optional<PlayerData> SaveLoadManager::LoadPrefs() {
  const std::string& path = playerFilePath();
  if (!files::exists(path)) return std::nullopt;
  std::string why;
  auto bytes = files::readFile(path, &why, kMaxFileBytes);
  if (bytes) {
    DecodeResult r = decodeProfile(*bytes);
    if (r.status == DecodeResult::Status::Ok) return std::move(r.profile);
    if (r.status == DecodeResult::Status::NotProfile) {
      logWarn("LoadPrefs: the save file holds " + r.rootClass + ", not a profile; left in place");
      return std::nullopt;
    }
    why = r.error;
  }
  // Keep the damaged bytes for inspection; the next save starts afresh beside them.
  std::string aside = path + ".damaged";
  if (auto moved = files::renameFile(path, aside)) {
    logWarn("LoadPrefs: unreadable save file (" + why + "); moved aside to " + aside);
  } else {
    logWarn("LoadPrefs: unreadable save file (" + why + "); cannot move it aside (" + moved.error +
            "), deleting it");
    resetPlayer();
  }
  return std::nullopt;
}

files::Result SaveLoadManager::writeProfileFile(const std::string& path, const PlayerData& playerData) {
  std::string bytes = encodeProfile(playerData);
  // A profile past the reader's limits (a huge text or list) would be written fine and
  // then moved aside as damaged at the next load: refuse it while the old file is intact.
  if (DecodeResult check = decodeProfile(bytes); check.status != DecodeResult::Status::Ok)
    return {false, "the profile exceeds what the save file can hold (" + check.error + ")"};
  return files::writeFileAtomic(path, bytes);
}

files::Result SaveLoadManager::SavePrefs(PlayerData& playerData) {
  playerData.cloudLastSavedDate = clock().fileTimeUtc();
  auto r = writeProfileFile(playerFilePath(), playerData);
  if (!r) logWarn("SavePrefs: " + r.error);
  return r;
}

void SaveLoadManager::resetPlayer() {
  if (auto r = files::removeFile(playerFilePath()); !r) logWarn("resetPlayer: " + r.error);
}

std::optional<std::string> SaveLoadManager::playerDataToByteArray(const PlayerData* playerData) {
  if (!playerData) return std::nullopt;
  return encodeProfile(*playerData);
}

std::optional<PlayerData> SaveLoadManager::byteArrayToPlayerData(const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  DecodeResult r = decodeProfile(*data);
  if (r.status == DecodeResult::Status::Ok) return std::move(r.profile);
  logWarn("byteArrayToPlayerData: " +
          (r.status == DecodeResult::Status::NotProfile ? "the bytes hold " + r.rootClass + ", not a profile" : r.error));
  return std::nullopt;
}

}  // namespace kv
