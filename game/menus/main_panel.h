// The main menu's controller and the home of the profile: at start it loads (or, on the
// very first run, creates) the profile, restores lives whose refill period is over, pays
// or replaces an ended week, marks the week's past days, saves, fills the labels and shows
// the first-run panels. Every frame it runs the lives countdown and the one automatic
// sign-in of the first run. It owns the menu's actions (play, tutorial, quit, advert,
// account reset) and is called by the reward list, the advert panel and the session to
// refresh what it shows.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/profile/player_data.h"

namespace kv {

class WeekChallenge;
class ModalPanel;

class MainPanel final : public Component {
  KV_COMPONENT(MainPanel)
 public:
  // Scene settings. The refill period is startTimeToRefill x the maximum lives, in
  // minutes; the scene keeps it below an hour.
  int startLives = 5;
  int startLevel = 1;
  int startExperience = 0;
  int startTimeToRefill = 2;

  Button* playBtn = nullptr;
  Button* settingsBtn = nullptr;
  Button* aboutBtn = nullptr;
  Button* shopBtn = nullptr;
  Button* tutorialBtn = nullptr;
  // The menu's other buttons (weekly challenge, rewards, statistics), switched with the five.
  std::vector<Button*> extraButtons;

  GameObject* quitPanel = nullptr;
  GameObject* adsPanel = nullptr;
  GameObject* livesInfoSM = nullptr;
  GameObject* livesInfoLG = nullptr;
  GameObject* veilPanel = nullptr;
  GameObject* veilPanelAux = nullptr;
  GameObject* levelUpPanel = nullptr;
  GameObject* challengePanel = nullptr;
  GameObject* challengeNotification = nullptr;
  GameObject* challengeRewardPanel = nullptr;
  GameObject* languagePanel = nullptr;
  GameObject* controlTypeFirstTime = nullptr;
  GameObject* calibrationPanel = nullptr;
  GameObject* privacyPanel = nullptr;
  GameObject* stadisticsPanel = nullptr;
  GameObject* doorsAnimation = nullptr;

  UiText* LevelTextUI = nullptr;
  UiText* ExperienceTextUI = nullptr;
  UiText* TimeRemainingTextUI = nullptr;
  UiText* LivesTextUI = nullptr;
  UiText* CoinsTextUI = nullptr;
  UiText* JumpTextUI = nullptr;
  UiText* SpeedTextUI = nullptr;
  UiText* ShieldTextUI = nullptr;
  UiImage* expBar = nullptr;
  UiImage* LivesBar = nullptr;

  WeekChallenge* weekChallengePanel = nullptr;
  ModalPanel* modalPanel = nullptr;

  // Working state.
  int startLivesAux = 0;
  std::optional<PlayerData> playerData;
  int64_t maxLevelScore = 0;
  bool started = false;
  bool authTried = false;
  std::function<void()> yesAction, noAction;

  void onStart() override;
  void onFrame() override;

  // Button actions.
  void playAction();
  void tutorialAction();
  void resetPlayer();
  void fullResetPlayer();
  void openQuitPanelAction();
  void closeQuitPanelAction();
  void openAdsPanelAction();
  void closeAdsPanelAction();
  // The back key on the advert offer: declined as its close button declines it.
  void declineAdsPanel();
  void resetWeekChallenge();
  void resetPlayerDataWeekChallenge();
  void closeLevelUpPanel();
  // Shop, statistics and about open their panels once those exist; until then they say so.
  void openShopAction();
  void openStatsAction();
  void openAboutAction();
  // The first run's panels, in order: language, control type (with the tilt
  // calibration), then the privacy notice.
  void firstRunLanguageDone();
  void firstRunControlDone();
  void openCalibrationPanel();
  void closeCalibrationPanel();

  // Called by the other menu parts.
  void refreshDataPanels();
  void checkLevelUp();
  void notifyWaitingClaim(bool value);
  int getLivesToRefill() const { return startLivesAux; }
  UiText* GetJumpTextUI() const { return JumpTextUI; }
  UiText* GetSpeedTextUI() const { return SpeedTextUI; }
  UiText* GetShieldTextUI() const { return ShieldTextUI; }
  // Ticks elapsed since the profile's refill start (despite the name, not the remainder).
  int64_t checkRemainingTime() const;
  void activateMainPanel();
  void deactivateMainPanel();

  // The statistic holding the end day (days since 0001-01-01) of the last three-star week
  // counted into reward counter 4; kept in the profile so it travels with the cloud save.
  static constexpr const char* kCountedWeekStat = "countedThreeStarWeek";
  // The countdown text of a remaining time: minutes, ":" and two-digit seconds.
  static std::string countdownText(int64_t remainingTicks);
  // The menu of the current scene (the object tagged "MainMenu"), or null.
  static MainPanel* find(World& world);

 private:
  int64_t refillPeriodTicks() const;
  void showLives(bool small);
  // A new week when the profile's is missing or over (a type list that cannot build one
  // is logged and leaves the profile as it was).
  void newWeekIfOver(PlayerData& p);
  static void markPastDaysGone(PlayerData& p);
  void leaveFor(const std::string& scene);
  void saveProfile();
  bool leaving_ = false;
  bool veilBeforeQuit_ = false;
};

}  // namespace kv
