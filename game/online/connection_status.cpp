/*
 * Refreshes the indicator in two passes a frame: the "sync" preference decides which parts are
 * visible, then the session's flags choose the icon's colour and the status text. The developer
 * buttons go through setAdminButtons, which also repeats the search by name while one of them is
 * missing. onStart fills the address list that the synchronised branch compares with the session's
 * account. The texts come from the language table, with English ones built in for scenes that lack
 * it.
 */
#include "game/online/connection_status.h"

#include "game/menus/borrar_cambia_exp.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/online/play_games_controller.h"
#include "game/shell/localization_manager.h"

namespace kv {

namespace {

// Called every frame, so it touches the object only when its own active flag has to change. Null
// is ignored, which lets callers pass optional objects.
void show(GameObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// A language table's text for `key`, else `fallback` (scenes without the table).
std::string localized(const std::string& key, const std::string& fallback) {
  auto* lm = LocalizationManager::instance;
  if (!lm || lm->destroyed()) return fallback;
  auto t = lm->GetLocalizedValue(key);
  // A missing entry and an empty one both give the fallback.
  return t && !t->empty() ? *t : fallback;
}

// Runs of separators give no empty entries: "one, two;" yields "one" and "two".
std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last entry has no separator after it to push it out.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

// The list holds copies of the pointers, so it must be taken again after findAdminButtons() has
// changed them.
std::vector<GameObject*> ConnectionStatus::adminButtons() const {
  return {btnExp1, btnExp2, btnCoins1, btnCoins2, btnLifes1, btnLifes2};
}

// Names and slots are paired by index, so both arrays must keep the same order and length. A
// button that is set and still alive is left alone, and only the empty or destroyed ones are
// looked up.
void ConnectionStatus::findAdminButtons() {
  const char* names[] = {"btnExp1", "btnExp2", "btnCoins1", "btnCoins2", "btnLifes1", "btnLifes2"};
  GameObject** slots[] = {&btnExp1, &btnExp2, &btnCoins1, &btnCoins2, &btnLifes1, &btnLifes2};
  for (size_t i = 0; i < 6; ++i)
    if (!*slots[i] || (*slots[i])->destroyed()) *slots[i] = world().find(names[i], true);
  if (!devTools_ || devTools_->destroyed()) devTools_ = world().find("DevTools", true);
}

void ConnectionStatus::onStart() {
  findAdminButtons();
  // Appends, so addresses already in the list are kept.
  for (auto& a : splitAddresses(prefs().getString("administratorEmails", ""))) administratorEmails.push_back(a);
}

// An account without an address never matches. The comparison is exact, including upper and lower
// case.
bool ConnectionStatus::isAdministrator(const std::string& email) const {
  if (email.empty()) return false;
  for (auto& a : administratorEmails)
    if (a == email) return true;
  return false;
}

void ConnectionStatus::setAdminButtons(bool on) {
  on = on || BorrarCambiaExp::forcedOn;  // --dev-tools keeps them shown
  // Buttons another part of the menu adds later are looked for again, once a second.
  bool missing = false;
  for (GameObject* b : adminButtons()) missing = missing || !b || b->destroyed();
  // With a button missing at frame 100, the next search comes no earlier than frame 160. The limit
  // starts at 0, so the first call may search at once.
  if (missing && world().time().frameCount >= nextLookupFrame_) {
    findAdminButtons();
    nextLookupFrame_ = world().time().frameCount + 60;
  }
  // The developer tools' container goes with its buttons.
  if (devTools_ && !devTools_->destroyed()) show(devTools_, on);
  // Taken afresh, because the search above may have filled slots that were null in the first list.
  for (GameObject* b : adminButtons())
    if (b && !b->destroyed()) show(b, on);
}

void ConnectionStatus::activateAdminBtns() { setAdminButtons(true); }
void ConnectionStatus::deactivateAdminBtns() { setAdminButtons(false); }

void ConnectionStatus::showAchievements() { PlayGamesController::Instance(world()).showAchievements(); }
void ConnectionStatus::showLeaderBoards() { PlayGamesController::Instance(world()).showLeaderBoards(); }

std::string ConnectionStatus::lastSyncText(int64_t utcTicks) {
  return localized("sync_last", "Last sync: ") + formatTicks(utcTicks + clock().localOffsetTicks(utcTicks));
}

// Counts down in whole steps: a timer of 0 shows 10, and 3.7 is cut to 3 and shows 7. The closing
// bracket is added here, so a translation has to end with the opening one, as the English text
// does.
std::string ConnectionStatus::waitingText(float timer) {
  return localized("sync_waiting", "Waiting for signal... (") + std::to_string(10 - int(std::trunc(timer))) + ")";
}

void ConnectionStatus::onFrame() {
  // 1.
  const bool sync = prefs().getInt("sync", 0) == 1;
  // Without an icon or a parent there is no container, and show() skips the null.
  GameObject* container = icon && icon->gameObject().transform().parent()
                              ? &icon->gameObject().transform().parent()->gameObject()
                              : nullptr;
  show(container, sync);
  if (date) show(&date->gameObject(), sync);
  if (!sync) deactivateAdminBtns();
  show(btnAchievements, sync);
  show(btnLeaderBoard, sync);

  // 2.
  auto& s = PlayGamesController::Instance(world());
  if (s.isAuthenticated() && s.isReady) {
    // A running synchronisation takes precedence over these three reasons and shows as busy. Among
    // them an open question is named first, then a profile of another account.
    if (!s.isProcessing && (!s.hasSynced() || s.openQuestion() || s.keptForOtherAccount())) {
      // Ready, but this profile is not in step with the cloud: no date to show as a sync.
      if (icon) icon->color = Color{1, 0, 0, 1};
      if (date)
        date->text = s.openQuestion()          ? localized("sync_choose", "Not synced: choose which progress to keep")
                     : s.keptForOtherAccount() ? localized("sync_other_account",
                                                           "Not synced: this profile belongs to another account")
                                               : localized("sync_not_yet", "Not synced yet");
    } else if (!s.isProcessing) {
      if (icon) icon->color = Color{0, 1, 0, 1};
      if (date) date->text = lastSyncText(s.cloudLastSavedDate);
      // Of the session's states, only this one decides on the developer buttons; the others leave
      // them as they were.
      if (isAdministrator(s.userEmail())) activateAdminBtns();
      else deactivateAdminBtns();
    } else {
      if (icon) icon->color = Color{0, 0, 1, 1};
      if (date) date->text = localized("sync_busy", "Synchronizing...");
    }
  } else {
    // 3.
    if (icon) icon->color = Color{1, 0, 0, 1};
    if (date) date->text = waitingText(s.timer);
  }
}

}  // namespace kv
