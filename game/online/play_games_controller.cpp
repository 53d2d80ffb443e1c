/*
 * Keeps the local save and the signed-in account's cloud save in step, and passes achievements,
 * scores and events to the game service. A sync runs from updatePlayerData through startSync,
 * LoadFromCloud and loadRoutine to merge, which ends in an upload, an adoption, a question to the
 * player or no change. isProcessing marks a load or commit in flight, and a new load is turned
 * away while it is set. An open conflict_ holds back further syncs until resolveConflict clears
 * it. opened_ carries the version a load read on to the commit, so the service can refuse an
 * upload based on an outdated one.
 */
#include "game/online/play_games_controller.h"

#include <utility>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/services/game_service.h"
#include "game/menus/main_panel.h"
#include "game/online/cloud_choice_panel.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/windows_loading.h"

namespace kv {

namespace {

// A character's position is its 6-bit value. base64Value spells out the same order in reverse, so
// the two must change together.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: 'a' gives 26, '0' gives 52. The padding sign '=' also gives -1, so
// StringToBytes has to handle valid padding before it calls this.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A save stamp (Windows file time) as UTC calendar ticks.
int64_t stampTicks(const PlayerData& p) { return utcTicksFromFileTime(p.cloudLastSavedDate); }

std::vector<uint8_t> toBytes(const std::string& s) { return {s.begin(), s.end()}; }

// The account a local profile belongs to: the one signed out of last, else the one that
// signed in to it; empty for a profile no account has touched.
const std::string& ownerOf(const PlayerData& p) { return p.lastMail.empty() ? p.Mail() : p.lastMail; }

}  // namespace

// Built once, on the first call, family by family with levels 1 to 3 inside each. Index 4, for
// example, is "achievement_gold_fever_level_2". refreshLanguage derives family and level from the
// index, so a reordering here must be matched there.
const std::array<std::string, 18>& PlayGamesController::achievementIds() {
  static const std::array<std::string, 18> ids = [] {
    std::array<std::string, 18> out;
    const char* families[] = {"gems_seeker", "gold_fever", "space_controller",
                              "space_cowboy", "fury_challenger", "challenge_cruisher"};
    size_t i = 0;
    for (const char* f : families)
      for (int level = 1; level <= 3; ++level)
        out[i++] = std::string("achievement_") + f + "_level_" + std::to_string(level);
    return out;
  }();
  return ids;
}

// The recorded pointer is used only while its object is not destroyed; otherwise the search starts
// again and the record is replaced.
PlayGamesController& PlayGamesController::Instance(World& world) {
  if (instance_ && !instance_->destroyed()) return *instance_;
  if (auto* found = world.findObjectOfType<PlayGamesController>(true)) {
    instance_ = found;
    return *found;
  }
  GameObject* go = world.createObject("PlayGamesController");
  auto* c = go->addComponent<PlayGamesController>();
  // Recorded here as well as in onCreate, so the result does not depend on when onCreate runs for
  // the new component.
  instance_ = c;
  return *c;
}

GameService* PlayGamesController::service() const { return gameService(world()); }

// A missing preference counts as 0, so nothing is synchronised until a sign-in succeeds and
// AuthenticateUser stores 1.
bool PlayGamesController::syncOn() { return prefs().getInt("sync", 0) == 1; }

std::string PlayGamesController::beforeCloudPath() { return SaveLoadManager::newestCopy(kBeforeCloud); }

// A second component does not displace a live recorded one. The service is configured and given
// its texts before a sign-in is asked for.
void PlayGamesController::onCreate() {
  if (!instance_ || instance_->destroyed()) instance_ = this;
  // 1.
  isReady = false;
  // 2.
  if (auto* s = service()) s->configure(true, true);
  refreshLanguage();
  // 3.
  if (syncOn()) AuthenticateUser();
  // 4.
  timer = 0;
  // 5.
  if (auto local = SaveLoadManager::LoadPrefs()) {
    // Both values serve merge before isReady is set: the flag allows the stored sync base to be
    // used, and the stamp stands in for the local save's time, so a save made early in the session
    // does not make an old profile look new.
    hadLocalAtCreation_ = true;
    lastLocalSaved = stampTicks(*local);
    logInfo("LASTLOCALSAVED: " + formatTicks(lastLocalSaved));
  }
}

// Can run again at each language change, since it builds complete sets of texts and names from
// scratch. Without a service there is nobody to hand them to.
void PlayGamesController::refreshLanguage() {
  auto* s = service();
  if (!s) return;
  // A word the language table lacks keeps the service's own.
  auto put = [](std::string& field, const char* key) {
    if (std::string t = localized(key); !t.empty()) field = t;
  };
  GsViewTexts t;
  put(t.achievements, "achievements_btn");
  put(t.leaderboard, "leaderboard_title");
  put(t.close, "close");
  put(t.unlocked, "gs_unlocked");
  put(t.locked, "gs_locked");
  put(t.empty, "gs_empty");
  put(t.loading, "loading");
  put(t.failed, "gs_failed");
  put(t.you, "gs_you");
  put(t.chooseAccount, "gs_choose_account");
  put(t.addAccount, "gs_add_account");
  put(t.newAccount, "gs_new_account");
  put(t.name, "gs_name");
  put(t.email, "gs_email");
  put(t.create, "gs_create");
  put(t.cancel, "gs_cancel");
  put(t.back, "back");
  // The new-account form's complaints.
  put(t.nameMissing, "gs_name_missing");
  put(t.nameTooLong, "gs_name_too_long");
  put(t.nameNotText, "gs_name_not_text");
  put(t.emailMissing, "gs_email_missing");
  put(t.emailTooLong, "gs_email_too_long");
  put(t.emailNotValid, "gs_email_not_valid");
  put(t.emailTaken, "gs_email_taken");
  put(t.createFailed, "gs_create_failed");
  s->setViewTexts(std::move(t));

  // Only titles the language table has are listed; an entry with an empty translation is left out
  // rather than sent as a blank name.
  GsDisplayNames names;
  if (std::string title = localized("leaderboard_title"); !title.empty()) names.leaderboards.push_back({LEADERBOARD_XP, title});
  // The families in the order of achievementIds(), three levels each.
  const char* familyKeys[] = {"ach_gems_seeker",  "ach_gold_fever",      "ach_space_controller",
                              "ach_space_cowboy", "ach_fury_challenger", "ach_challenge_cruisher"};
  const char* numerals[] = {"I", "II", "III"};
  // Index 7, for example, takes family key 7 / 3 = 2, "ach_space_controller", and numeral 7 % 3 =
  // 1, "II", which matches the id for level 2 of that family.
  for (size_t i = 0; i < achievementIds().size(); ++i)
    if (std::string title = localized(familyKeys[i / 3]); !title.empty())
      names.achievements.push_back({achievementIds()[i], title + " " + numerals[i % 3]});
  s->setDisplayNames(std::move(names));
}

// Clears the record only if it points here, so the end of a duplicate leaves the recorded session
// in place.
void PlayGamesController::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

void PlayGamesController::onFrame() {
  // The question waits for the main menu: never over a round.
  if (conflict_ && !questionShown_ && world().sceneName() == WindowsLoading::MAIN)
    questionShown_ = CloudChoicePanel::open(world(), conflict_->local, conflict_->cloud, conflict_->localIsNewer) != nullptr;
  // The timer restarts from 0 instead of keeping the remainder, so the gap between two periodic
  // syncs is slightly over 10 seconds. A call to syncNow restarts it too.
  timer += world().time().deltaTime;
  if (timer > 10) {
    timer = 0;
    updatePlayerData();
  }
}

bool PlayGamesController::isAuthenticated() const {
  auto* s = service();
  return s && s->isSignedIn();
}

std::string PlayGamesController::userEmail() const {
  auto* s = service();
  if (!s) return {};
  auto u = s->localUser();
  return u ? u->email : std::string();
}

// Does nothing when already signed in, which is why LoadFromCloud may call it without checking
// first. Success leads straight into a first sync.
void PlayGamesController::AuthenticateUser() {
  auto* s = service();
  if (s && s->isSignedIn()) return;
  ++authenticationAttempts;
  if (!s) {
    logInfo("Authentication failed: no game service on this build");
    return;
  }
  // The answer may come after this component is gone. The weak pointer expires with alive_, and it
  // is tested before anything reached through `this` is touched.
  std::weak_ptr<int> alive = alive_;
  s->signIn([this, alive](bool ok, const std::string& failure) {
    if (alive.expired()) return;
    if (!ok) {
      logInfo("Authentication failed" + (failure.empty() ? std::string() : ": " + failure));
      return;
    }
    // Signing in counts as opting in: from now on onCreate signs in by itself, and the
    // achievement, score and event calls pass their gate.
    if (prefs().getInt("sync", 0) == 0) prefs().setInt("sync", 1);
    updatePlayerData();
    auto* svc = service();
    auto u = svc ? svc->localUser() : std::nullopt;
    logInfo("Welcome " + (u ? u->name : std::string()));
  });
}

// Returns the local profile without waiting for the cloud. Whatever a merge changes is found in
// the save later, so a caller that needs the merged profile has to load it again.
std::optional<PlayerData> PlayGamesController::updatePlayerData() {
  // A second game on a folder another one owns saves nothing, so it has nothing to sync
  // and must not replace (or set aside) what the first one keeps.
  if (SaveLoadManager::savingStopped().size()) {
    if (!loggedStopped_) logInfo("PGC: progress is not being saved, so it is not synchronised either");
    loggedStopped_ = true;
    return SaveLoadManager::LoadPrefs();
  }
  // Claimed before the load below, so the returned profile already carries the account's address
  // and name.
  claimProfile();
  // 1.
  std::optional<PlayerData> local = SaveLoadManager::LoadPrefs();
  // 2. (a question to the player holds the syncs until it is answered)
  auto* s = service();
  if (s && s->isSignedIn() && s->isOnline() && !conflict_) startSync(0);
  // 3.
  return local;
}

// Restarts the periodic timer even when no sync can start. The checks repeat those of
// updatePlayerData and add isProcessing, so a true result cannot come from an earlier load or
// upload that is still running.
bool PlayGamesController::syncNow() {
  timer = 0;
  auto* s = service();
  if (!s || !s->isSignedIn() || !s->isOnline() || isProcessing || conflict_ || !SaveLoadManager::savingStopped().empty())
    return false;
  updatePlayerData();
  return isProcessing;
}

// The attempt number is kept in a member because merge, which runs frames later, passes it on to
// upload. A fresh sync starts at 0.
void PlayGamesController::startSync(int attempt) {
  attempt_ = attempt;
  LoadFromCloud([this](const std::optional<std::string>& text) { merge(SaveLoadManager::LoadPrefs(), text); });
}

// The id keys the stored sync base, while ownership of a profile is decided by e-mail address;
// merge uses both.
std::string PlayGamesController::userId() const {
  auto* s = service();
  auto u = s ? s->localUser() : std::nullopt;
  return u ? u->id : std::string();
}

// Leaves a profile of another account untouched: its owner is neither empty nor equal to the
// signed-in address, so neither branch applies. With nothing changed, nothing is written.
void PlayGamesController::claimProfile() {
  auto* s = service();
  auto u = s && s->isSignedIn() ? s->localUser() : std::nullopt;
  if (!u) return;
  auto p = SaveLoadManager::LoadPrefs();
  if (!p) return;
  const std::string& owner = ownerOf(*p);
  bool changed = false;
  if (owner.empty() && !u->email.empty()) {
    p->setMail(u->email);
    changed = true;
  }
  // The statistics panel shows the signed-in account's name on its own profile.
  if ((owner.empty() || owner == u->email) && !u->name.empty() && p->PlayerName() != u->name) {
    p->setPlayerName(u->name);
    changed = true;
  }
  if (!changed) return;
  // A new stamp would make merge take this bookkeeping for progress on this device, hence this
  // call and not SavePrefs.
  if (auto r = SaveLoadManager::SavePrefsKeepingStamp(*p); !r) logWarn("PGC: the profile's account could not be recorded: " + r.error);
}

// Returns the stamps of the last sync only if they were recorded for this account; otherwise merge
// treats the account as never synced here.
std::optional<PlayGamesController::Base> PlayGamesController::loadBase(const std::string& accountId) const {
  // "<account id> <local ticks> <cloud ticks>"
  const std::string text = prefs().getString("CloudSyncBase");
  // Split from the right, so an id may itself contain spaces: "a b 100 200" gives id "a b", local
  // 100 and cloud 200. The test for position 0 keeps sp1 - 1 from wrapping around.
  auto sp1 = text.rfind(' ');
  if (sp1 == std::string::npos || sp1 == 0) return std::nullopt;
  auto sp0 = text.rfind(' ', sp1 - 1);
  if (sp0 == std::string::npos) return std::nullopt;
  if (text.substr(0, sp0) != accountId || accountId.empty()) return std::nullopt;
  // std::stoll throws on text that is no number or does not fit; a damaged record then counts as
  // no record.
  try {
    Base b;
    b.local = std::stoll(text.substr(sp0 + 1, sp1 - sp0 - 1));
    b.cloud = std::stoll(text.substr(sp1 + 1));
    return b;
  } catch (...) {
    return std::nullopt;
  }
}

// There is one record per device, not one per account: syncing a second account overwrites the
// first one's. It is written only after a commit was accepted or a cloud profile was saved
// locally.
void PlayGamesController::saveBase(const std::string& accountId, int64_t local, int64_t cloud) {
  if (accountId.empty()) return;
  prefs().setString("CloudSyncBase", accountId + " " + std::to_string(local) + " " + std::to_string(cloud));
}

// Keeps a clock set far ahead from winning each comparison. At noon on Monday, a stamp of Tuesday
// 11:00 stays as it is, while one of Wednesday counts as Monday noon. Only the comparison uses the
// result; stored stamps are not altered.
int64_t PlayGamesController::trustedTicks(int64_t utcTicks) {
  const int64_t now = utcTicksFromFileTime(clock().fileTimeUtc());
  return utcTicks > now + 86400 * kTicksPerSecond ? now : utcTicks;
}

// A request that cannot run is dropped, not queued. While a load or upload is busy,
// AuthenticateUser returns at once because the player is signed in; while signed out it asks for a
// sign-in, whose success starts a sync of its own.
void PlayGamesController::LoadFromCloud(AfterLoad afterLoadAction) {
  if (!isAuthenticated() || isProcessing) {
    AuthenticateUser();
    return;
  }
  startRoutine(loadRoutine(std::move(afterLoadAction)));
}

Routine PlayGamesController::loadRoutine(AfterLoad afterLoadAction) {
  // 1.
  isProcessing = true;
  loadFailed_ = false;
  // Forgotten before the open, so that after a failure SaveToCloud finds nothing to commit against
  // instead of an older version.
  opened_.reset();
  logInfo("Loading game progress from the cloud.");
  std::weak_ptr<int> alive = alive_;
  service()->openSavedGame(m_saveFileName, [this, alive](GsStatus st, GsSavedGame game) {
    if (alive.expired()) return;
    // 2.
    if (st != GsStatus::Success) {
      logWarn(std::string("Error opening Saved Game") + ": " + gsStatusName(st));
      loadFailed_ = true;
      isProcessing = false;
      return;
    }
    auto* s = service();
    if (!s) {
      loadFailed_ = true;
      isProcessing = false;
      return;
    }
    // Kept for the commit that may follow the merge; it identifies the version this load is
    // reading.
    opened_ = game;
    s->readSavedGame(game, [this, alive](GsStatus rst, std::optional<std::vector<uint8_t>> bytes) {
      if (alive.expired()) return;
      // 3. What this load read, and nothing older: a cloud save that is gone reads as none.
      if (rst == GsStatus::Success) {
        if (bytes) loadedData = BytesToString(std::string(bytes->begin(), bytes->end()));
        else {
          loadedData.reset();
          logInfo("No Data saved to the cloud");
        }
      } else {
        logWarn(std::string("Error reading Saved Game: ") + gsStatusName(rst));
        loadFailed_ = true;
      }
      // Set last, after loadedData and loadFailed_, because the waiting loop below goes on as soon
      // as it sees false.
      isProcessing = false;
    });
  });
  // 4. After a failed open or read nothing is known of the cloud save, so nothing is
  // merged: an upload now could write an older profile over newer cloud progress. The
  // next periodic sync tries again.
  while (isProcessing) co_await NextFrame{};
  if (loadFailed_) {
    logWarn("PGC: the cloud save could not be read; nothing merged until the next sync");
    co_return;
  }
  // isProcessing is already false here, so the action may start an upload or another load itself.
  afterLoadAction(loadedData);
}

// The text is decoded all the way to a profile before anything is sent, so text that yields no
// profile is never committed.
void PlayGamesController::SaveToCloud(const std::optional<std::string>& dataToSave) {
  if (!isAuthenticated()) {
    AuthenticateUser();
    return;
  }
  auto bytes = StringToBytes(dataToSave);
  auto profile = bytes ? SaveLoadManager::byteArrayToPlayerData(bytes) : std::nullopt;
  if (!profile) {
    logWarn("Error Saving: nothing to commit");
    return;
  }
  // Committed against the version the last load read, never one opened just now: a
  // fresh open would hide another device's commit since that load.
  if (!opened_) {
    logWarn("Error Saving: no cloud load to commit against; the next sync uploads");
    return;
  }
  upload(*profile, *opened_, attempt_);
}

// Takes isProcessing until the service answers. merge goes on to finishMerge without waiting, so
// isReady does not mean that the upload succeeded.
void PlayGamesController::upload(const PlayerData& local, const GsSavedGame& game, int attempt) {
  auto* s = service();
  auto bytes = SaveLoadManager::playerDataToByteArray(&local);
  if (!s || !bytes) return finishMerge();
  isProcessing = true;
  loadedData = BytesToString(bytes);
  // Stamp and account are fixed now, since the save or the signed-in user may differ by the time
  // the answer arrives.
  const int64_t stamp = stampTicks(local);
  const std::string account = userId();
  std::weak_ptr<int> alive = alive_;
  s->commitSavedGame(game, toBytes(*bytes), GsSavedGameChange{}, [this, alive, stamp, account, attempt](GsStatus cst) {
    if (alive.expired()) return;
    // Must be cleared before the retry below: startSync goes through LoadFromCloud, which turns a
    // load away while this is set.
    isProcessing = false;
    if (cst == GsStatus::Success) {
      cloudLastSavedDate = stamp;
      synced_ = true;
      // Both sides now hold the same profile, so one stamp serves for both. If the player saved
      // during the upload, the local stamp no longer matches the base and the next sync uploads
      // again.
      saveBase(account, stamp, stamp);
      return;
    }
    if (cst == GsStatus::Conflict) {
      // Another device committed since this sync read the cloud save: read it again and
      // merge with what it holds now.
      if (attempt < kMaxConflictRetries) {
        logInfo("PGC: the cloud save changed since it was read; merging again");
        startSync(attempt + 1);
      } else {
        logWarn("PGC: the cloud save keeps changing; the upload waits for the next sync");
      }
      return;
    }
    // The base is not moved on a failure, so the next sync still sees this device's change and
    // tries again.
    logWarn(std::string("Error Saving: ") + gsStatusName(cst));
  });
}

// Turns three bytes at a time into four characters: "Man" becomes "TWFu". None stays none, while
// empty input gives empty text.
std::optional<std::string> PlayGamesController::BytesToString(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  const std::string& in = *bytes;
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
    // sign over the other two.
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes left over are filled up with zero bits and padded: "M" becomes "TQ==", "Ma"
  // becomes "TWE=".
  if (size_t rest = in.size() - i; rest > 0) {
    uint32_t v = uint8_t(in[i]) << 16;
    if (rest == 2) v |= uint8_t(in[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict: a length that is no multiple of 4, a foreign character such as a line break, or
// misplaced padding gives none rather than a partial result.
std::optional<std::string> PlayGamesController::StringToBytes(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& in = *text;
  if (in.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = in[i + k];
      // Padding counts only as the third or fourth character of the last group. Anywhere else '='
      // reaches base64Value and is refused, and "TQ=x" fails at the check below.
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // "TQ==" gives the values 19, 16, 0, 0 and n = 0x4D0000. With pad at 2 only the top byte is
    // written, which is "M".
    uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out += char((n >> 16) & 0xff);
    if (pad < 2) out += char((n >> 8) & 0xff);
    if (pad < 1) out += char(n & 0xff);
  }
  return out;
}

// Decides in a fixed order: can the cloud save be read, whose profile is the local one, which side
// changed since the last sync, and only without a recorded sync, which stamp is newer. Ownership
// comes before any stamp, so a newer save of another account cannot win.
void PlayGamesController::merge(const std::optional<PlayerData>& local, const std::optional<std::string>& base64) {
  std::optional<PlayerData> cloud;
  if (base64) {
    auto bytes = StringToBytes(base64);
    cloud = SaveLoadManager::byteArrayToPlayerData(bytes);
    if (!cloud) {
      // Whatever the cloud held is kept before anything is written over it.
      std::string err;
      // Keeps the decoded bytes, or the text itself if it is not even Base64. Once the copy exists
      // the merge goes on as if the account had no cloud save, so a local profile of this account
      // is then uploaded.
      std::string kept = SaveLoadManager::keepCopy(bytes.value_or(*base64), kCloudDamaged, kKeptCopies, &err);
      if (kept.empty()) {
        logWarn("PGC: the cloud save does not decode and cannot be kept aside (" + err + "); it is not replaced");
        return finishMerge();
      }
      logWarn("PGC: the cloud save does not decode; kept as " + kept);
      SaveLoadManager::notify({SaveNotice::Kind::CloudDamaged, SaveNotice::Cause::None, kept, {}});
    }
  }
  if (!cloud && !local) {
    logWarn("PGC: Error al cargar datos local/cloud: no local profile and no cloud profile");
    return;
  }
  const std::string account = userEmail();
  keptForOther_ = false;
  // 1.
  if (cloud && !local) {
    // No profile could be loaded, but a file may still lie at the save path; adopt then keeps a
    // copy of it before writing.
    adopt(std::move(*cloud), true);
    return;
  }
  // A profile of another account: the signed-in account's own profile replaces it;
  // with none in the cloud, the local save stays as it is and nothing is uploaded.
  if (const std::string& owner = ownerOf(*local); !owner.empty() && owner != account) {
    if (cloud) {
      adopt(std::move(*cloud), true);
      return;
    }
    logWarn("PGC: the local profile belongs to " + maskEmails(owner) +
            ", not to the signed-in account; kept on this device and not uploaded");
    keptForOther_ = true;
    return finishMerge();
  }
  // The fallback serves a merge called without a finished load: it names the saved game but stands
  // for no version that was read.
  const GsSavedGame game = opened_.value_or(GsSavedGame{m_saveFileName});
  if (!cloud) {
    upload(*local, game, attempt_);
    logInfo("PGC: Local más reciente. Almacenando datos a CLOUD");
    return finishMerge();
  }
  const int64_t localStamp = stampTicks(*local), cloudStamp = stampTicks(*cloud);
  // A device that had no save when the session began has nothing the last sync knew of.
  std::optional<Base> base = isReady || hadLocalAtCreation_ ? loadBase(userId()) : std::nullopt;
  if (base) {
    // Which side changed since both were last the same.
    const bool localChanged = localStamp != base->local, cloudChanged = cloudStamp != base->cloud;
    if (!localChanged && !cloudChanged) {
      cloudLastSavedDate = cloudStamp;
      synced_ = true;
      return finishMerge();
    }
    if (!cloudChanged) {
      upload(*local, game, attempt_);
      logInfo("PGC: Local más reciente. Almacenando datos a CLOUD");
      return finishMerge();
    }
    if (!localChanged) {
      // No copy is kept: the local profile is unchanged since the last sync, so it holds no
      // progress made since then.
      adopt(std::move(*cloud), false);
      return;
    }
    const bool localNewer = trustedTicks(localStamp) >= trustedTicks(cloudStamp);
    if (askOnConflict) {
      logWarn("PGC: this device and the cloud both changed since the last sync; the player chooses");
      // From here updatePlayerData and syncNow start no further sync, and onFrame opens the
      // question once the main menu is showing.
      conflict_ = Conflict{*local, *cloud, game, localNewer};
      questionShown_ = false;
      return finishMerge();
    }
    logWarn(std::string("PGC: this device and the cloud both changed since the last sync; the newer one is kept (") +
            (localNewer ? "this device's" : "the cloud's") + "), the other one is kept aside");
    // Takes the same path as a player's answer, so the losing profile is kept aside here too.
    conflict_ = Conflict{*local, *cloud, game, localNewer};
    resolveConflict(localNewer);
    return;
  }
  // No sync of this account on this device yet: the newer stamp wins. On the first merge
  // of the session the local time is the save's stamp when the session began.
  int64_t localTime = isReady ? localStamp : lastLocalSaved;
  // If there was no save at creation, lastLocalSaved is still 0 in the first merge, so a profile
  // just begun on a new device gives way to the cloud's. Equal times keep the local one.
  if (trustedTicks(localTime) < trustedTicks(cloudStamp)) {
    adopt(std::move(*cloud), true);
    return;
  }
  upload(*local, game, attempt_);
  logInfo("PGC: Local más reciente. Almacenando datos a CLOUD");
  finishMerge();
}

// The conflict is moved out and cleared first, so a second answer does nothing and syncs may run
// again.
void PlayGamesController::resolveConflict(bool keepLocal) {
  if (!conflict_) return;
  Conflict c = std::move(*conflict_);
  conflict_.reset();
  if (keepLocal) {
    // The cloud's profile is kept on this device before this device's replaces it.
    std::string err;
    auto bytes = SaveLoadManager::playerDataToByteArray(&c.cloud);
    std::string kept = bytes ? SaveLoadManager::keepCopy(*bytes, kCloudReplaced, kKeptCopies, &err) : std::string();
    if (kept.empty()) {
      // The base has not moved, so the next sync finds both sides changed and raises the conflict
      // again.
      logWarn("PGC: the cloud profile cannot be kept aside (" + err + "); nothing is uploaded");
      return finishMerge();
    }
    logInfo("PGC: this device's profile is kept; the cloud's was kept as " + kept);
    // The local save as it is now: the player may have saved while the question was open.
    auto local = SaveLoadManager::LoadPrefs();
    // Committed against the version the question was about. If another device has committed since,
    // the service answers with a conflict and upload merges again.
    upload(local ? *local : c.local, c.game, attempt_);
    return finishMerge();
  }
  logInfo("PGC: the cloud's profile is kept");
  adopt(std::move(c.cloud), true);
}

// After this, merge uses the save's current stamp instead of the one from the start of the
// session.
void PlayGamesController::finishMerge() { isReady = true; }

// Works on its own copy of the profile, because the stake and the save below may alter it. Each
// failure returns before saveBase, so the next sync meets the same situation and tries again.
bool PlayGamesController::adopt(PlayerData cloud, bool keepReplaced) {
  const std::string path = SaveLoadManager::playerFilePath();
  if (keepReplaced && files::exists(path)) {
    // The replaced save is kept for a hand restore. Without that copy the local save is
    // not replaced: the next sync tries again.
    std::string err;
    auto bytes = files::readFile(path, &err);
    std::string kept = bytes ? SaveLoadManager::keepCopy(*bytes, kBeforeCloud, kKeptCopies, &err) : std::string();
    if (kept.empty()) {
      logWarn("PGC: the local save could not be kept aside (" + err + "); the cloud profile is not adopted");
      finishMerge();
      return false;
    }
    logInfo("PGC: the replaced local save is kept as " + kept);
  }
  // Read before the stake and the save. It is recorded next to the stamp the profile carries
  // afterwards, so a difference between the two is not taken for a change at the next sync.
  const int64_t cloudStamp = stampTicks(cloud);
  // A round in play has its stake in the save it replaces; the adopted profile carries it.
  if (SaveLoadManager::roundStaked()) SaveLoadManager::applyRoundStake(cloud);
  if (auto r = SaveLoadManager::SavePrefs(cloud); !r) {
    logWarn("PGC: the cloud profile could not be saved: " + r.error);
    finishMerge();
    return false;
  }
  logInfo("PGC: Cloud más reciente. Cargando datos desde CLOUD");
  saveBase(userId(), stampTicks(cloud), cloudStamp);
  // The menu's panels may still show the replaced profile; in other scenes there is no menu to
  // refresh.
  if (world().sceneName() == WindowsLoading::MAIN)
    if (auto* menu = MainPanel::find(world())) menu->refreshDataPanels();
  cloudLastSavedDate = cloudStamp;
  synced_ = true;
  finishMerge();
  return true;
}

// True means that the "sync" gate was passed, not that the service accepted it: the answer is
// ignored, and without a service the unlock is only recorded. A repeated call adds the id again.
bool PlayGamesController::unlockAchievement(const std::string& id) {
  if (!syncOn()) {
    logInfo("achievement " + id + " kept back: the player does not synchronise");
    return false;
  }
  unlockedAchievements.push_back(id);
  if (auto* s = service()) s->reportProgress(id, 100.0, [](bool) {});
  logInfo("achievement " + id + " unlocked");
  return true;
}

// Unlike an unlock or a score, the steps are not recorded in a class-wide list.
bool PlayGamesController::unlockIncrementalAchievement(const std::string& id, int stepsToIncrement) {
  if (!syncOn()) return false;
  if (auto* s = service()) s->incrementAchievement(id, stepsToIncrement, [](bool) {});
  return true;
}

// The score is recorded before it is sent, so sentScores also holds posts made while no service
// was there.
bool PlayGamesController::addScoreToLeaderBoard(const std::string& leaderBoardId, int64_t score) {
  if (!syncOn()) return false;
  sentScores.push_back({leaderBoardId, score});
  if (auto* s = service()) s->reportScore(leaderBoardId, score, [](bool) {});
  logInfo("leaderboard " + leaderBoardId + ": score " + std::to_string(score) + " posted");
  return true;
}

// Counts one occurrence per call.
bool PlayGamesController::incrementEvent(const std::string& id) {
  if (!syncOn()) return false;
  if (auto* s = service()) s->incrementEvent(id, 1);
  return true;
}

void PlayGamesController::showAchievements() {
  if (auto* s = service()) s->showAchievementsUI();
  else logInfo("no game service: the achievements view cannot open");
}

void PlayGamesController::showLeaderBoards() {
  if (auto* s = service()) s->showLeaderboardUI(LEADERBOARD_XP);
  else logInfo("no game service: the leaderboard view cannot open");
}

}  // namespace kv
