#include "game/online/play_games_auth.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/services/game_service.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/online/play_games_controller.h"
#include "game/profile/save_load_manager.h"

namespace kv {

namespace {

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

void PlayGamesAuth::showSignedIn(bool in) {
  show(loginPanel, !in);
  show(userInfoPanel, in);
}

void PlayGamesAuth::onEnable() {
  // 1.
  checkStatus();
  // 2.
  auto* s = gameService(world());
  const bool in = s && s->isSignedIn();
  logDebug(std::string("PlayGamesAuth: signed in ") + (in ? "True" : "False"));
  // 3.
  if (prefs().getInt("sync", 0) == 1 && !in) authenticate();
}

void PlayGamesAuth::checkStatus() {
  auto* s = gameService(world());
  if (s && s->isSignedIn()) {
    startRoutine(localImage());
    auto u = s->localUser();
    if (userName) userName->text = u ? u->name : std::string();
    showSignedIn(true);
  } else {
    showSignedIn(false);
  }
}

void PlayGamesAuth::authenticate() {
  auto* s = gameService(world());
  if (!s) {
    show(msg, true);
    logInfo("LOGIN FAILED: no game service on this build");
    showSignedIn(false);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  s->signIn([this, alive](bool ok, const std::string& failure) {
    if (alive.expired()) return;
    auto* svc = gameService(world());
    if (!ok || !svc) {
      show(msg, true);
      logInfo("LOGIN FAILED: " + failure);
      showSignedIn(false);
      return;
    }
    logInfo("login success");
    auto user = svc->localUser().value_or(GsUser{});
    if (auto p = SaveLoadManager::LoadPrefs()) {
      // A profile another account signed out of keeps its owner, so the merge can hand
      // this account its own cloud profile instead of relabelling someone else's.
      const std::string& owner = p->lastMail.empty() ? p->Mail() : p->lastMail;
      if (owner.empty() || owner == user.email) {
        p->setMail(user.email);
        p->setPlayerName(user.name);
      }
      // Not progress: the stamp stays, so the sync compares the play, not this write.
      if (auto r = SaveLoadManager::SavePrefsKeepingStamp(*p); !r) logWarn("PlayGamesAuth: profile not saved: " + r.error);
    }
    PlayGamesController::Instance(world()).updatePlayerData();
    show(msg, false);
    startRoutine(localImage());
    if (userName) userName->text = user.name;
    showSignedIn(true);
    if (prefs().getInt("sync", 0) == 0) prefs().setInt("sync", 1);
  });
}

void PlayGamesAuth::logout() {
  auto* s = gameService(world());
  const std::string email = s && s->localUser() ? s->localUser()->email : std::string();
  if (auto p = SaveLoadManager::LoadPrefs()) {
    // Only the owner's sign-out (or the first account's, on a profile nobody owned) says
    // whose profile this is: another account's sign-out must not relabel it as its own.
    const std::string& owner = p->lastMail.empty() ? p->Mail() : p->lastMail;
    if (owner.empty() || owner == email) {
      p->lastMail = email;
      if (auto r = SaveLoadManager::SavePrefsKeepingStamp(*p); !r) logWarn("PlayGamesAuth: profile not saved: " + r.error);
      logInfo("LAST MAIL: " + maskEmails(email));
    } else {
      logInfo("LAST MAIL: kept " + maskEmails(owner) + ", the profile's owner");
    }
  }
  if (s) s->signOut();
  showSignedIn(false);
  if (prefs().getInt("sync", 0) == 1) prefs().setInt("sync", 0);
}

// Looks for the avatar once per frame and stops when it has pixels or the session has ended. The
// picture is stored under one fixed sprite name, so userPic needs no new name for another account.
Routine PlayGamesAuth::localImage() {
  for (;;) {
    auto* s = gameService(world());
    const Image* avatar = s ? s->localUserAvatar() : nullptr;
    if (avatar && !avatar->empty()) {
      logDebug("Image found");
      if (auto* ui = world().service<UiSystem>())
        ui->sprites().setPixels(kAvatarSprite, avatar->width, avatar->height, avatar->pixels.data());
      if (userPic) {
        userPic->sprite = kAvatarSprite;
        userPic->color = Color{1, 1, 1, 1};
      }
      co_return;
    }
    if (!s || !s->isSignedIn()) co_return;  // signed out meanwhile: no picture to wait for
    logDebug("image not found");
    co_await NextFrame{};
  }
}

}  // namespace kv
