#include "game/menus/main_panel.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "game/menus/borrar_cambia_exp.h"
#include "game/menus/menu_panel.h"
#include "game/menus/profile_stats.h"
#include "game/menus/menu_refreshable.h"
#include "game/menus/settings_panel.h"
#include "game/results/week_challenge.h"
#include "game/online/ads_panel.h"
#include "game/online/play_games_controller.h"
#include "game/profile/experience_manager.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"
#include "game/results/reward_controller.h"
#include "game/shell/about_panel.h"
#include "game/shell/audio_controller.h"
#include "game/shell/localization_manager.h"
#include "game/shell/modal_panel.h"
#include "game/shell/windows_loading.h"
#include "game/shop/shop_panel_controller.h"

namespace kv {

namespace {

// Scene links may be left unset, so a null object is skipped here, and shown counts it as closed.
void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

bool shown(GameObject* o) { return o && o->activeSelf(); }

void setText(UiText* t, const std::string& s) {
  if (t) t->text = s;
}

PlayerData newProfile(const MainPanel& m, int64_t refillStart) {
  return PlayerData(m.startExperience, m.startLevel, m.startLives, refillStart, 1, 10, 10, 10);
}

// Lets a week be built in a scene without the weekly challenge panel, from the default type names.
std::vector<std::string> typeNames(WeekChallenge* w) {
  return w ? w->GetChallengeTypeNames() : WeekChallenge::defaultTypeNames();
}

}  // namespace

// The tag is tried first; a tagged object without the component is passed over, and the search by
// type is the fallback.
MainPanel* MainPanel::find(World& world) {
  for (GameObject* o : world.findAllWithTag("MainMenu"))
    if (auto* m = o->getComponent<MainPanel>()) return m;
  return world.findObjectOfType<MainPanel>(true);
}

// With 2 minutes per life and a maximum of 5 lives the period is 10 minutes, or 600 seconds' worth
// of ticks. It reads startLivesAux, so it means nothing until onStart has set that, and it grows
// when a skill raises the maximum. Widening to 64 bits before multiplying keeps the product from
// overflowing an int.
int64_t MainPanel::refillPeriodTicks() const {
  int64_t minutes = int64_t(startTimeToRefill) * startLivesAux;
  return minutes * 60 * kTicksPerSecond;
}

int64_t MainPanel::checkRemainingTime() const {
  int64_t start = playerData ? playerData->getLivesRefillTime() : 0;
  return clock().localTicks() - start;
}

// 125 seconds gives "2:05" and 3725 seconds gives "62:05". Parts of a second are dropped, and a
// negative remainder reads "0:00".
std::string MainPanel::countdownText(int64_t remainingTicks) {
  if (remainingTicks < 0) remainingTicks = 0;
  int64_t totalSeconds = remainingTicks / kTicksPerSecond;
  // Whole minutes rather than the minutes of the hour, so a period of an hour or more
  // still reads right (the scene keeps periods shorter than that).
  int64_t minutes = totalSeconds / 60;
  int64_t seconds = totalSeconds % 60;
  return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

// No date is tested here: onStart compares the dates before calling, while the two reset methods
// call it directly. Catching the exception lets the caller go on to save the rest of the profile.
void MainPanel::newWeekIfOver(PlayerData& p) {
  try {
    p.resetChallengeWeek(typeNames(weekChallengePanel));
  } catch (const std::exception& e) {
    logError(std::string("MainPanel: no week could be built: ") + e.what());
  }
}

// Days before today are gone (week index 0 = Monday; weekday 0 = Sunday).
void MainPanel::markPastDaysGone(PlayerData& p) {
  auto& w = p.weekChallenge;
  if (!w) return;
  int d = DateTime::today().dayOfWeek();
  int last = d == 0 ? 5 : d - 2;  // Monday: -1, none
  for (int i = 0; i <= last && i < 7; ++i) w->Week()[size_t(i)].setGone(true);
}

void MainPanel::showLives(bool small) {
  show(livesInfoLG, !small);
  show(livesInfoSM, small);
}

void MainPanel::saveProfile() {
  if (!playerData) return;
  if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("MainPanel: profile not saved: " + r.error);
}

void MainPanel::onStart() {
  // 1.
  show(challengePanel, true);
  show(doorsAnimation, true);
  started = false;
  authTried = false;
  leaving_ = false;

  // 2-3. The session hands back the local profile (and may later adopt a cloud one).
  playerData = PlayGamesController::Instance(world()).updatePlayerData();
  if (playerData) {
    prefs().setInt("firstTime", 0);
  } else {
    playerData = SaveLoadManager::LoadPrefs();
    prefs().setInt("firstTime", 1);
    if (!playerData) playerData = newProfile(*this, PlayerData::kRefillReferenceTicks);
    show(languagePanel, true);
    show(controlTypeFirstTime, true);
  }

  // 4.
  startLivesAux = startLives + static_cast<int>(std::trunc(stored::skill(1, playerData->getSkillValue(1))));

  // 5.
  if (playerData->getLivesNumber() < startLivesAux) {
    int64_t P = refillPeriodTicks();
    int64_t E = checkRemainingTime();
    if (E > P) {
      playerData->setLivesNumber(startLivesAux);
      showLives(true);
    } else {
      setText(TimeRemainingTextUI, countdownText(P - E));
      showLives(false);
    }
  }

  // 6. The week: replaced at once without stars, otherwise paid through the reward panel.
  auto& week = playerData->weekChallenge;
  DateTime today = DateTime::today();
  if (!week || today.ticks > week->EndDate().ticks) {
    if (!week || week->Stars() < 1) {
      newWeekIfOver(*playerData);
    } else {
      // A three-star week counts once, however often the menu starts before its
      // reward is taken: the profile remembers the last week it counted (by its end day).
      auto& counted = playerData->StatItems()[kCountedWeekStat];
      const auto endDay = static_cast<int32_t>(week->EndDate().ticks / kTicksPerDay);
      if (week->Stars() == 3 && counted != endDay) {
        playerData->addRewardScore(4);
        counted = endDay;
      }
      show(veilPanel, true);
      show(challengeRewardPanel, true);
    }
  }

  // 7.
  markPastDaysGone(*playerData);

  // 8.
  saveProfile();
  activateMainPanel();
  refreshDataPanels();

  // 9-10.
  setDoorsBool(world(), "idle", false);
  SettingsPanel::audioInit(world());
  if (auto* audio = sceneAudio(world())) {
    audio->TransitionTo("TotalPaused", 0);
    audio->TransitionTo("Paused", 7);
  }

  // 11-13.
  started = true;
  yesAction = [this] { fullResetPlayer(); };
  noAction = [] { logInfo("Evita borrar cuenta"); };
  // The notice waits for the first run's language and control choices, so the player
  // reads it in the language just chosen.
  if (prefs().getInt("privacy", 0) == 0 && !shown(languagePanel) && !shown(controlTypeFirstTime))
    show(privacyPanel, true);
  show(challengePanel, false);
  if (BorrarCambiaExp::forcedOn) setDevToolsVisible(world(), true);
}

void MainPanel::onFrame() {
  if (!started || leaving_) return;

  // Nothing signs in before the privacy notice is accepted: the account form would open
  // over the notice and send the player's name before they agreed to anything.
  if (!shown(languagePanel) && !shown(controlTypeFirstTime) && !shown(calibrationPanel) && !shown(privacyPanel) &&
      prefs().getInt("privacy", 0) == 1 && prefs().getInt("firstTime", 0) == 1 && prefs().getInt("sync", 0) == 0 &&
      !authTried) {
    PlayGamesController::Instance(world()).AuthenticateUser();
    authTried = true;
  }

  // The back key closes what is open on top, else asks whether to quit.
  if (input(world()).backPressed()) {
    // The scene's own dialog first: the class-wide one is only recorded once looked up.
    if (ModalPanel* m = modalPanel ? modalPanel : ModalPanel::instance;
        m && !m->destroyed() && m->gameObject().activeInHierarchy()) {
      if (m->noButton && m->noButton->gameObject().activeInHierarchy()) m->noButton->onClick.invoke();
      else m->ClosePanel();
    } else if (MenuPanel* top = MenuPanel::top(world())) top->back();
    else if (shown(calibrationPanel)) closeCalibrationPanel();
    else if (shown(quitPanel)) closeQuitPanelAction();
    else if (shown(adsPanel)) declineAdsPanel();
    else if (shown(levelUpPanel)) closeLevelUpPanel();
    else if (!shown(languagePanel) && !shown(controlTypeFirstTime) && !shown(calibrationPanel) && !shown(privacyPanel))
      openQuitPanelAction();
  }

  if (!playerData) return;
  int64_t P = refillPeriodTicks();
  int64_t E = checkRemainingTime();
  if (E > P || playerData->getLivesNumber() >= 1) {
    showLives(true);
    return;
  }
  int64_t R = P - E;
  setText(TimeRemainingTextUI, countdownText(R));
  if (LivesBar && P > 0) LivesBar->fillAmount = 1.f - float(E) / float(P);
  showLives(false);
  // The whole remaining time, not its minutes and seconds of the hour: a period of an
  // hour or more must not refill at the first full hour.
  if (R < kTicksPerSecond) {
    playerData->setLivesNumber(startLivesAux);
    saveProfile();
    setText(LivesTextUI, std::to_string(startLivesAux));
    showLives(true);
  }
}

void MainPanel::refreshDataPanels() {
  // If nothing can be loaded, the copy in memory stays and is drawn.
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(p);
  if (!playerData) return;
  // A skill bought in the shop moves the maximum at once.
  if (playerData->getSkill(1))
    startLivesAux = startLives + static_cast<int>(std::trunc(stored::skill(1, playerData->getSkillValue(1))));
  maxLevelScore = ExperienceManager::getCurrentMaxExp();
  // 50 experience out of 200 fills a quarter. A maximum of zero gives an empty bar instead of a
  // division by zero.
  if (expBar) expBar->fillAmount = maxLevelScore > 0 ? float(playerData->getExperience()) / float(maxLevelScore) : 0.f;
  setText(LevelTextUI, std::to_string(playerData->getLevel()));
  setText(ExperienceTextUI, std::to_string(playerData->getExperience()));
  setText(LivesTextUI, std::to_string(playerData->getLivesNumber()));
  setText(CoinsTextUI, std::to_string(playerData->getCoins()));
  setText(JumpTextUI, std::to_string(playerData->getBoosterJump()));
  setText(SpeedTextUI, std::to_string(playerData->getBoosterSpeed()));
  setText(ShieldTextUI, std::to_string(playerData->getBoosterShield()));
  if (weekChallengePanel) weekChallengePanel->refreshChallengePanel();
  for (auto* r : world().findObjectsOfType<MenuRefreshable>()) r->refreshData();
  // The reward list may be closed; its entries still decide the waiting-claim badge.
  for (auto* r : world().findObjectsOfType<RewardController>(true))
    if (!r->isActiveAndEnabled()) r->refreshData();
}

void MainPanel::checkLevelUp() {
  show(veilPanelAux, true);
  show(levelUpPanel, true);
}

void MainPanel::closeLevelUpPanel() {
  show(veilPanelAux, false);
  show(levelUpPanel, false);
}

// Both first-run panels open together; the language panel lies on top, so closing it
// uncovers the control choice.
void MainPanel::firstRunLanguageDone() { show(languagePanel, false); }

// Opens the privacy notice that onStart held back while the first-run panels were showing.
void MainPanel::firstRunControlDone() {
  show(controlTypeFirstTime, false);
  show(calibrationPanel, false);
  if (prefs().getInt("privacy", 0) == 0) show(privacyPanel, true);
}

void MainPanel::openCalibrationPanel() { show(calibrationPanel, true); }

void MainPanel::closeCalibrationPanel() { show(calibrationPanel, false); }

void MainPanel::notifyWaitingClaim(bool value) { show(challengeNotification, value); }

void MainPanel::activateMainPanel() {
  for (Button* b : {playBtn, settingsBtn, aboutBtn, shopBtn, tutorialBtn})
    if (b) b->interactable = true;
  for (Button* b : extraButtons)
    if (b) b->interactable = true;
}

// No count of calls is kept, so a single activateMainPanel undoes any number of these; MenuPanel
// therefore checks that no other panel is open first.
void MainPanel::deactivateMainPanel() {
  for (Button* b : {playBtn, settingsBtn, aboutBtn, shopBtn, tutorialBtn})
    if (b) b->interactable = false;
  for (Button* b : extraButtons)
    if (b) b->interactable = false;
}

void MainPanel::openShopAction() {
  if (auto* shop = ShopPanelController::find(world())) shop->openShopPanel();
  else logWarn("MainPanel: the scene has no shop");
}
void MainPanel::openStatsAction() {
  if (!stadisticsPanel) return logInfo("MainPanel: the scene has no statistics panel");
  // Opening through MenuPanel puts the panel on the back key's stack; a plain object is merely
  // shown.
  if (auto* p = stadisticsPanel->getComponent<MenuPanel>()) p->openPanel();
  else show(stadisticsPanel, true);
  if (auto* stats = stadisticsPanel->getComponentInChildren<ProfileStats>()) stats->refreshStats();
}
void MainPanel::openAboutAction() {
  auto* about = world().findObjectOfType<AboutPanel>(true);
  auto* panel = about ? about->getComponent<MenuPanel>() : nullptr;
  if (!panel) return logInfo("MainPanel: the scene has no about panel");
  panel->openPanel();
}

// The flag is set before the scene change is requested and is cleared only by onStart.
void MainPanel::leaveFor(const std::string& scene) {
  leaving_ = true;
  deactivateMainPanel();
  leaveScene(world(), scene);
}

void MainPanel::playAction() {
  if (leaving_) return;
  // The flag is cleared before the dialog opens, so when its second answer calls playAction again,
  // this branch is skipped and play goes on to the lives check.
  if (prefs().getInt("firstTime", 0) == 1) {
    prefs().setInt("firstTime", 0);
    ModalPanel* modal = modalPanel ? modalPanel : ModalPanel::Instance(world());
    if (modal) {
      modal->Choice(localized("tutorial00"), "", [this] { tutorialAction(); }, [this] { playAction(); });
      return;
    }
  }
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(p);
  if (!playerData || playerData->getLivesNumber() <= 0) {
    openAdsPanelAction();
    return;
  }
  leaveFor(WindowsLoading::GAME);
}

// Unlike playAction, this does not look at the lives, so the tutorial opens with none left.
void MainPanel::tutorialAction() {
  if (leaving_) return;
  // Saved, unlike a copy left to be overwritten: the statistics panel shows the count.
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(p);
  if (playerData) {
    playerData->increaseStatItem("tutorial");
    saveProfile();
  }
  leaveFor(WindowsLoading::TUTORIAL);
}

// The quit question can open over another veiled panel (the ended week's reward): "no"
// puts back the veil as it was, so the panel keeps the menu behind it blocked.
void MainPanel::openQuitPanelAction() {
  if (!shown(quitPanel)) veilBeforeQuit_ = shown(veilPanel);
  show(quitPanel, true);
  show(veilPanel, true);
  deactivateMainPanel();
}

void MainPanel::closeQuitPanelAction() {
  show(quitPanel, false);
  show(veilPanel, veilBeforeQuit_);
  veilBeforeQuit_ = false;
  activateMainPanel();
}

void MainPanel::openAdsPanelAction() {
  show(adsPanel, true);
  deactivateMainPanel();
}

// Every way of declining the offer goes through the panel's close, which reports it.
void MainPanel::declineAdsPanel() {
  if (auto* offer = adsPanel ? adsPanel->getComponent<AdsPanel>() : nullptr) offer->closeAdsPanel();
  else closeAdsPanelAction();
}

void MainPanel::closeAdsPanelAction() {
  show(adsPanel, false);
  activateMainPanel();
}

void MainPanel::resetPlayer() {
  ModalPanel* modal = modalPanel ? modalPanel : ModalPanel::Instance(world());
  if (!modal) return;
  modal->Choice(localized("sure_to_delete"), "", yesAction ? yesAction : [this] { fullResetPlayer(); },
                noAction ? noAction : [] { logInfo("Evita borrar cuenta"); }, true);
}

void MainPanel::fullResetPlayer() {
  SaveLoadManager::resetPlayer();
  playerData = newProfile(*this, 0);
  saveProfile();
  // Clearing the preferences also removes firstTime, so it has to be set again afterwards for the
  // next start to count as a first run.
  prefs().deleteAll();
  prefs().setInt("firstTime", 1);
  resetWeekChallenge();
  refreshDataPanels();
  show(stadisticsPanel, false);
  leaveFor(WindowsLoading::MAIN);
}

void MainPanel::resetWeekChallenge() {
  auto pd = SaveLoadManager::LoadPrefs();
  if (pd && pd->weekChallenge) {
    ExperienceManager::addExperience(pd->weekChallenge->getRewardExp());
    if (auto again = SaveLoadManager::LoadPrefs()) {
      pd = std::move(again);
      if (pd->weekChallenge) pd->setCoins(stored::add(pd->getCoins(), pd->weekChallenge->getRewardCoins()));
    }
  } else {
    logWarn("NULL: No existe ningún challenge anterior. " +
            std::string(pd ? "the profile holds no week" : "there is no saved profile"));
  }
  if (!pd) pd = playerData;
  if (!pd) return;
  newWeekIfOver(*pd);
  // The new week looks as it will after a restart: its days before today are gone.
  markPastDaysGone(*pd);
  playerData = std::move(pd);
  saveProfile();
  show(veilPanel, false);
  show(challengeRewardPanel, false);
  refreshDataPanels();
}

// Replaces the week as resetWeekChallenge does, but pays nothing and leaves the panels and labels
// as they are.
void MainPanel::resetPlayerDataWeekChallenge() {
  auto pd = SaveLoadManager::LoadPrefs();
  if (!pd) return;
  newWeekIfOver(*pd);
  playerData = std::move(pd);
  saveProfile();
}

}  // namespace kv
