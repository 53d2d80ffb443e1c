/*
 * Reads, judges and replaces the profile file, and keeps what the run has learned in two
 * function-local statics: the state of the current path and the queue of notices. A load goes
 * through examine(), which decodes the bytes and hands undecodable ones to damaged(). Both save
 * calls meet in store(), which examines the file first if nothing has yet, refuses while a stop
 * reason is set, copies a foreign root aside and then writes. The round stake further down lives
 * in memory and reaches a profile through applyRoundStake().
 */
#include "game/profile/save_load_manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/profile/save_codec.h"
#include "game/profile/value_ranges.h"

namespace kv {
namespace {

// What this run knows about one save file; starts afresh when the path changes.
struct RunState {
  std::string path;
  bool examined = false;           // the file has been looked at since the run began
  bool keepBeforeReplace = false;  // it holds something else than a profile
  // Being non-empty is itself the flag that saving is off, so whoever sets it must give a real
  // reason.
  std::string stopped;             // why saving is off
  bool inUse = false;              // because another game owns the folder
};

// Notices are held apart from this state, so a change of path turns saving on again but does not
// let a kind already told be told twice.
RunState& state() {
  static RunState s;
  const std::string& p = SaveLoadManager::playerFilePath();
  if (s.path != p) s = RunState{p};
  return s;
}

struct Notices {
  std::vector<SaveNotice> queue;
  bool told[SaveNotice::kKinds] = {};
};

Notices& notices() {
  static Notices n;
  return n;
}

// The first notice of a kind wins, and taking it from the queue does not clear its flag. A
// CannotSave for Unreadable followed by a CannotSave for Full leaves just the first.
void tell(SaveNotice n) {
  auto& all = notices();
  bool& told = all.told[static_cast<int>(n.kind)];
  if (told) return;
  told = true;
  all.queue.push_back(std::move(n));
}

// Counts in nanoseconds so that copies made within one second still have an order: 5 s and 20 ns
// give 5,000,000,020. INT64_MAX marks a name that cannot be looked up; keptName() ranks it as
// youngest and newestCopy() skips it.
int64_t modified(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return INT64_MAX;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// <path><suffix>N: the first free N up to the bound; when every name is taken, the
// oldest copy makes room.
std::string keptName(const std::string& path, const std::string& suffix, int bound = SaveLoadManager::kMaxKeptCopies) {
  std::string oldest;
  int64_t oldestTime = INT64_MAX;
  for (int i = 1; i <= bound; ++i) {
    std::string name = path + suffix + std::to_string(i);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
    // taken.
    if (::lstat(name.c_str(), &st) != 0) return name;
    // The empty() test lets the first name in even when its time is INT64_MAX, which is not below
    // the starting value. On equal times the lower number stays.
    if (int64_t t = modified(name); t < oldestTime || oldest.empty()) {
      oldest = name;
      oldestTime = t;
    }
  }
  // Numbers do not tell age: with ten copies and .damaged-4 the oldest, number 4 is freed and used
  // again. A failed removal is logged and the name returned all the same, so it may still be taken
  // when the caller uses it.
  if (auto r = files::removeFile(oldest); !r) logWarn("SaveLoadManager: " + r.error);
  return oldest;
}

// Moves undecodable bytes aside. When that fails the file stays and is never
// written over this run.
LoadReport damaged(const std::string& path, std::string why) {
  LoadReport rep;
  rep.outcome = LoadReport::Outcome::Damaged;
  rep.error = std::move(why);
  RunState& st = state();
  if (!st.stopped.empty()) return rep;  // already left alone for this run
  std::string aside = keptName(path, ".damaged-");
  if (auto moved = files::renameNew(path, aside)) {
    logWarn("LoadPrefs: damaged save file (" + rep.error + "); moved aside to " + aside);
    rep.keptAs = aside;
    tell({SaveNotice::Kind::Damaged, SaveNotice::Cause::None, aside, rep.error});
  } else {
    logWarn("LoadPrefs: damaged save file (" + rep.error + "); cannot move it aside (" + moved.error +
            "); left in place, and progress will not be saved this run");
    // Set here and not through stopSaving(), which would queue a CannotSave notice on top of the
    // Damaged one.
    st.stopped = "the damaged save file could not be moved aside (" + moved.error + ")";
    tell({SaveNotice::Kind::Damaged, SaveNotice::Cause::None, "", moved.error});
  }
  return rep;
}

// Nothing is cached: each call reads the file again. A stop reason does not block reading either,
// so a file that becomes readable later in the run still loads while saves stay refused.
LoadReport examine() {
  RunState& st = state();
  const std::string& path = st.path;
  // Set before the outcome is known, because trouble is remembered in stopped or keepBeforeReplace
  // and store() need not look twice.
  st.examined = true;
  LoadReport rep;
  files::ReadResult in = files::read(path, SaveLoadManager::kMaxFileBytes);
  switch (in.status) {
    case files::ReadResult::Status::Missing: return rep;
    case files::ReadResult::Status::TooLarge: return damaged(path, in.error);
    case files::ReadResult::Status::Unreadable:
      rep.outcome = LoadReport::Outcome::Unreadable;
      rep.error = in.error;
      // The first reason stands; a later failed read neither logs again nor replaces the text.
      if (st.stopped.empty()) {
        logWarn("LoadPrefs: " + in.error + "; the save file is left as it is and progress will not be saved this run");
        SaveLoadManager::stopSaving(SaveNotice::Cause::Unreadable, in.error);
      }
      return rep;
    case files::ReadResult::Status::Ok: break;
  }
  DecodeResult r = decodeProfile(in.bytes);
  if (r.status == DecodeResult::Status::Ok) {
    rep.outcome = LoadReport::Outcome::Ok;
    rep.profile = std::move(r.profile);
    return rep;
  }
  if (r.status == DecodeResult::Status::NotProfile) {
    // The flag doubles as "already warned", so repeated loads log this once.
    if (!st.keepBeforeReplace)
      logWarn("LoadPrefs: the save file holds " + r.rootClass + ", not a profile; left in place");
    // Leaves the copying to store(), so a load alone changes nothing on disk.
    st.keepBeforeReplace = true;
    rep.outcome = LoadReport::Outcome::NotProfile;
    return rep;
  }
  return damaged(path, r.error);
}

}  // namespace

const std::string& SaveLoadManager::playerFilePath() {
  if (PLAYERFILEPATH.empty()) PLAYERFILEPATH = dataDir() + "/player.sav";
  return PLAYERFILEPATH;
}

LoadReport SaveLoadManager::Load() { return examine(); }

std::optional<PlayerData> SaveLoadManager::LoadPrefs() { return Load().profile; }

// Consults no run state: the stop reason and the copy of a foreign file are store()'s business,
// and a direct caller gets neither.
files::Result SaveLoadManager::writeProfileFile(const std::string& path, const PlayerData& playerData) {
  std::string bytes = encodeProfile(playerData);
  // A profile past the reader's limits (a huge text or list) would be written fine and
  // then moved aside as damaged at the next load: refuse it while the old file is intact.
  if (DecodeResult check = decodeProfile(bytes); check.status != DecodeResult::Status::Ok)
    return {false, "the profile exceeds what the save file can hold (" + check.error + ")"};
  return files::writeFileAtomic(path, bytes);
}

files::Result SaveLoadManager::SavePrefs(PlayerData& playerData) {
  // The stamp stays in the caller's object even when the save is then refused or fails.
  playerData.cloudLastSavedDate = clock().fileTimeUtc();
  return store(playerData);
}

files::Result SaveLoadManager::store(const PlayerData& playerData) {
  RunState& st = state();
  // Whatever is on disk is judged before it is first replaced.
  if (!st.examined) examine();
  // Has to follow the examination, which may be what sets the reason.
  if (!st.stopped.empty()) return {false, "progress is not being saved: " + st.stopped};
  const std::string& path = st.path;
  if (st.keepBeforeReplace) {
    // Looks again because the file may have gone since it was examined. A missing file alone skips
    // the copy; for any other status the copy must succeed before the save goes on.
    files::ReadResult now = files::read(path, kMaxFileBytes);
    if (now.status != files::ReadResult::Status::Missing) {
      std::string copy = keptName(path, ".other-");
      if (auto c = files::copyNew(path, copy); !c) {
        logWarn("SavePrefs: the save file holds something else than a profile and cannot be copied (" + c.error +
                "); not replaced");
        // keepBeforeReplace is still set here, so the next save tries the copy again.
        return {false, "cannot keep a copy of " + path + " (" + c.error + ")", c.code};
      }
      logWarn("SavePrefs: the save file held something else than a profile; kept a copy as " + copy);
      tell({SaveNotice::Kind::OtherKept, SaveNotice::Cause::None, copy, {}});
    }
    // Cleared before the write, so a save that fails below and is retried does not make a second
    // copy.
    st.keepBeforeReplace = false;
  }
  auto r = writeProfileFile(path, playerData);
  if (!r) {
    logWarn("SavePrefs: " + r.error);
    // A failed write leaves stopped empty: the next save tries again, since a full disk may be
    // passing trouble.
    tell({SaveNotice::Kind::CannotSave, causeOf(r.code), path, r.error});
  }
  return r;
}

files::Result SaveLoadManager::SavePrefsKeepingStamp(const PlayerData& playerData) { return store(playerData); }

std::string SaveLoadManager::keepCopy(std::string_view bytes, const std::string& suffix, int bound, std::string* error) {
  const std::string name = keptName(playerFilePath(), suffix, bound);
  // A copy is written whole under a name of its own, so a failure leaves no half copy
  // among the kept ones.
  if (auto r = files::writeFileAtomic(name, bytes); !r) {
    if (error) *error = r.error;
    return {};
  }
  return name;
}

// Goes by modification time, as freed numbers are used again; on equal times the higher number
// wins. Gaps are skipped, and numbers up to 100 are looked at whatever bound the copies were
// written with.
std::string SaveLoadManager::newestCopy(const std::string& suffix) {
  std::string best;
  int64_t bestTime = INT64_MIN;
  for (int i = 1; i <= 100; ++i) {
    std::string name = playerFilePath() + suffix + std::to_string(i);
    if (int64_t t = modified(name); t != INT64_MAX && (best.empty() || t >= bestTime)) {
      best = name;
      bestTime = t;
    }
  }
  return best;
}

void SaveLoadManager::notify(SaveNotice notice) { tell(std::move(notice)); }

void SaveLoadManager::resetPlayer() {
  RunState& st = state();
  // A file that stopped saving may hold progress nobody could read or move, so a reset must not
  // delete it.
  if (!st.stopped.empty()) {
    logWarn("resetPlayer: the save file is left as it is: " + st.stopped);
    return;
  }
  if (auto r = files::removeFile(st.path); !r) logWarn("resetPlayer: " + r.error);
  st.keepBeforeReplace = false;
}

void SaveLoadManager::checkAtStart() {
  examine();
  RunState& st = state();
  if (!st.stopped.empty()) return;
  // player.sav.tmpNNN: the temporary file of a save a kill interrupted. The save file
  // itself was never touched by it, so it goes.
  std::error_code ec;
  const std::filesystem::path save(st.path);
  const std::string stem = save.filename().string() + ".tmp";
  // A bare file name has an empty parent path, hence ".". With ec, a folder that cannot be opened
  // gives an empty loop and no exception.
  for (auto& e : std::filesystem::directory_iterator(save.parent_path().empty() ? "." : save.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    // At least one character must follow the stem, and digits alone: player.sav.tmp482913 goes on,
    // player.sav.tmp and player.sav.tmpnotes are left.
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    if (name.find_first_not_of("0123456789", stem.size()) != std::string::npos) continue;
    // is_regular_file follows links, so the second test is what spares a link to a regular file.
    if (std::error_code tec; !e.is_regular_file(tec) || e.is_symlink(tec)) continue;
    if (auto r = files::removeFile(e.path().string()); r) logInfo("SaveLoadManager: removed " + name + " left by an interrupted save");
  }
  // Uses the same atomic write as a save. A failure queues a notice but leaves saving on.
  std::string probe = st.path + ".probe";
  if (auto w = files::writeFileAtomic(probe, "probe"); !w) {
    logWarn("SaveLoadManager: the save folder takes no new file: " + w.error);
    tell({SaveNotice::Kind::CannotSave, causeOf(w.code), st.path, w.error});
    return;
  }
  files::removeFile(probe);
}

bool SaveLoadManager::stoppedBecauseInUse() { return state().inUse && !state().stopped.empty(); }

void SaveLoadManager::stopSaving(SaveNotice::Cause cause, const std::string& why) {
  RunState& st = state();
  st.stopped = why;
  // Assigned on each call, so a later stop for another cause clears it.
  st.inUse = cause == SaveNotice::Cause::InUse;
  tell({SaveNotice::Kind::CannotSave, cause, cause == SaveNotice::Cause::InUse ? dataDir() : st.path, why});
}

std::string SaveLoadManager::savingStopped() { return state().stopped; }

std::optional<SaveNotice> SaveLoadManager::takeNotice() {
  auto& q = notices().queue;
  if (q.empty()) return std::nullopt;
  SaveNotice n = std::move(q.front());
  q.erase(q.begin());
  return n;
}

namespace {
// Compared by address and never dereferenced, so the ball need not outlive its stake.
const void* gRoundStake = nullptr;  // the ball of the round whose stake is in the save
std::vector<std::string> gRoundFalls;  // the causes of that round's lives lost since
}  // namespace

void SaveLoadManager::stakeRound(const void* owner) {
  gRoundStake = owner;
  gRoundFalls.clear();
}
void SaveLoadManager::stakeFall(const void* owner, const std::string& cause) {
  // With no round staked a null owner would match, so it is ruled out here.
  if (gRoundStake == owner && owner) gRoundFalls.push_back(cause);
}
void SaveLoadManager::endRoundStake(const void* owner) {
  if (gRoundStake == owner) settleRoundStake();
}
void SaveLoadManager::settleRoundStake() {
  gRoundStake = nullptr;
  gRoundFalls.clear();
}
bool SaveLoadManager::roundStaked() { return gRoundStake != nullptr; }

// Does not ask whether a round is staked; the caller checks roundStaked() first, or the profile
// loses a life for no round. The falls are not cleared, so the next profile is given the same.
void SaveLoadManager::applyRoundStake(PlayerData& profile) {
  // What the ball takes at a round's start and at each fall, in the same steps.
  auto loseLife = [&](const std::string& cause) {
    profile.increaseStatItem(cause);
    profile.livesNumber = stored::add(profile.livesNumber, -1);
    profile.livesRefillTime = clock().localTicks();
    profile.increaseStatItem("lostLives");
  };
  // A round with two falls runs loseLife three times: three lives, one of them under "lostRounds".
  loseLife("lostRounds");
  for (const std::string& cause : gRoundFalls) loseLife(cause);
}

void SaveLoadManager::resetRunStateForTesting() {
  state() = RunState{playerFilePath()};
  notices() = Notices{};
  settleRoundStake();
}

// EFBIG, a file over the size limit, is told as Full. Numbers not listed, 0 among them, become
// Other.
SaveNotice::Cause SaveLoadManager::causeOf(int e) {
  switch (e) {
    case EROFS: case EACCES: case EPERM: return SaveNotice::Cause::ReadOnly;
    case ENOSPC: case EDQUOT: case EFBIG: return SaveNotice::Cause::Full;
    default: return SaveNotice::Cause::Other;
  }
}

// Neither stamps the profile nor decodes the result as a check, unlike the path to the save file.
std::optional<std::string> SaveLoadManager::playerDataToByteArray(const PlayerData* playerData) {
  if (!playerData) return std::nullopt;
  return encodeProfile(*playerData);
}

// Stays clear of the run state: bytes that fail here are logged and dropped, with no notice, no
// copy and no stop to saving.
std::optional<PlayerData> SaveLoadManager::byteArrayToPlayerData(const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  DecodeResult r = decodeProfile(*data);
  if (r.status == DecodeResult::Status::Ok) return std::move(r.profile);
  logWarn("byteArrayToPlayerData: " +
          (r.status == DecodeResult::Status::NotProfile ? "the bytes hold " + r.rootClass + ", not a profile" : r.error));
  return std::nullopt;
}

}  // namespace kv
