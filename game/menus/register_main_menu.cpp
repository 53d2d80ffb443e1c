/*
 * Makes the main menu's classes known to the content loader: the menu itself and its dialogs, the
 * weekly challenge, rewards, account and leaderboard, sharing, video and statistics. For a
 * component, reg.add lists the members that scene data can set, and registerMethod lists the
 * methods that scene events can call, by class and text name. Plain structs go through addStruct
 * instead. Bindings for one class are not always in one place, so search the whole function before
 * adding a name.
 */
#include "game/menus/register_main_menu.h"

#include "engine/ui/events.h"
#include "game/menus/borrar_cambia_exp.h"
#include "game/menus/main_panel.h"
#include "game/menus/menu_panel.h"
#include "game/menus/profile_stats.h"
#include "game/menus/skill_stat.h"
#include "game/menus/stat.h"
#include "game/menus/video_controller.h"
#include "game/online/ads_panel.h"
#include "game/online/connection_status.h"
#include "game/online/leader_board_controller.h"
#include "game/online/leader_board_player.h"
#include "game/online/play_games_auth.h"
#include "game/online/play_games_controller.h"
#include "game/online/social_utils.h"
#include "game/results/result_panel.h"
#include "game/results/reward_controller.h"
#include "game/results/week_challenge.h"
#include "game/shell/modal_panel.h"
#include "game/shop/register.h"

namespace kv {

// A field or method that is missing from these lists still compiles; it just cannot be reached by
// name through this function's registrations. When a member is added to one of these classes and a
// scene should set it, it needs a line here as well.
void registerMainMenuComponents(ComponentRegistry& reg) {
  // The shop's classes come with this call, so code that registers the main menu need not register
  // the shop itself.
  registerShopComponents(reg);
  // The text names copy the members letter for letter, mixed capitals included: LevelTextUI and
  // LivesBar start with a capital, livesInfoSM and expBar do not. A scene has to spell them the
  // same way.
  reg.add<MainPanel>()
      .field("startLives", &MainPanel::startLives)
      .field("startLevel", &MainPanel::startLevel)
      .field("startExperience", &MainPanel::startExperience)
      .field("startTimeToRefill", &MainPanel::startTimeToRefill)
      .field("playBtn", &MainPanel::playBtn)
      .field("settingsBtn", &MainPanel::settingsBtn)
      .field("aboutBtn", &MainPanel::aboutBtn)
      .field("shopBtn", &MainPanel::shopBtn)
      .field("tutorialBtn", &MainPanel::tutorialBtn)
      .field("extraButtons", &MainPanel::extraButtons)
      .field("quitPanel", &MainPanel::quitPanel)
      .field("adsPanel", &MainPanel::adsPanel)
      .field("livesInfoSM", &MainPanel::livesInfoSM)
      .field("livesInfoLG", &MainPanel::livesInfoLG)
      .field("veilPanel", &MainPanel::veilPanel)
      .field("veilPanelAux", &MainPanel::veilPanelAux)
      .field("levelUpPanel", &MainPanel::levelUpPanel)
      .field("challengePanel", &MainPanel::challengePanel)
      .field("challengeNotification", &MainPanel::challengeNotification)
      .field("challengeRewardPanel", &MainPanel::challengeRewardPanel)
      .field("languagePanel", &MainPanel::languagePanel)
      .field("controlTypeFirstTime", &MainPanel::controlTypeFirstTime)
      .field("calibrationPanel", &MainPanel::calibrationPanel)
      .field("privacyPanel", &MainPanel::privacyPanel)
      .field("stadisticsPanel", &MainPanel::stadisticsPanel)
      .field("doorsAnimation", &MainPanel::doorsAnimation)
      .field("LevelTextUI", &MainPanel::LevelTextUI)
      .field("ExperienceTextUI", &MainPanel::ExperienceTextUI)
      .field("TimeRemainingTextUI", &MainPanel::TimeRemainingTextUI)
      .field("LivesTextUI", &MainPanel::LivesTextUI)
      .field("CoinsTextUI", &MainPanel::CoinsTextUI)
      .field("JumpTextUI", &MainPanel::JumpTextUI)
      .field("SpeedTextUI", &MainPanel::SpeedTextUI)
      .field("ShieldTextUI", &MainPanel::ShieldTextUI)
      .field("expBar", &MainPanel::expBar)
      .field("LivesBar", &MainPanel::LivesBar)
      .field("weekChallengePanel", &MainPanel::weekChallengePanel)
      .field("modalPanel", &MainPanel::modalPanel);
  // The names below are what the menu's buttons can be bound to. Two classes may share a name:
  // closeQuitPanelAction is bound for PauseMenu as well, and the class given to registerMethod
  // keeps the two apart.
  registerMethod<MainPanel>("playAction", &MainPanel::playAction);
  registerMethod<MainPanel>("tutorialAction", &MainPanel::tutorialAction);
  registerMethod<MainPanel>("resetPlayer", &MainPanel::resetPlayer);
  registerMethod<MainPanel>("openQuitPanelAction", &MainPanel::openQuitPanelAction);
  registerMethod<MainPanel>("closeQuitPanelAction", &MainPanel::closeQuitPanelAction);
  registerMethod<MainPanel>("openAdsPanelAction", &MainPanel::openAdsPanelAction);
  registerMethod<MainPanel>("closeAdsPanelAction", &MainPanel::closeAdsPanelAction);
  registerMethod<MainPanel>("resetWeekChallenge", &MainPanel::resetWeekChallenge);
  registerMethod<MainPanel>("resetPlayerDataWeekChallenge", &MainPanel::resetPlayerDataWeekChallenge);
  registerMethod<MainPanel>("closeLevelUpPanel", &MainPanel::closeLevelUpPanel);
  registerMethod<MainPanel>("openShopAction", &MainPanel::openShopAction);
  registerMethod<MainPanel>("openStatsAction", &MainPanel::openStatsAction);
  registerMethod<MainPanel>("openAboutAction", &MainPanel::openAboutAction);
  // The result screen's gift offer (its other methods register with the result screen).
  registerMethod<ResultPanel>("ShowRewardedAd", &ResultPanel::ShowRewardedAd);
  registerMethod<ResultPanel>("openGiftPanelAction", &ResultPanel::openGiftPanelAction);
  registerMethod<ResultPanel>("closeGiftPanelAction", &ResultPanel::closeGiftPanelAction);
  reg.add<AdsPanel>().field("veilLayer", &AdsPanel::veilLayer);
  registerMethod<AdsPanel>("ShowRewardedAd", &AdsPanel::ShowRewardedAd);
  registerMethod<AdsPanel>("openAdsPanel", &AdsPanel::openAdsPanel);
  registerMethod<AdsPanel>("closeAdsPanel", &AdsPanel::closeAdsPanel);
  registerMethod<MainPanel>("firstRunLanguageDone", &MainPanel::firstRunLanguageDone);
  registerMethod<MainPanel>("firstRunControlDone", &MainPanel::firstRunControlDone);
  registerMethod<MainPanel>("openCalibrationPanel", &MainPanel::openCalibrationPanel);
  registerMethod<MainPanel>("closeCalibrationPanel", &MainPanel::closeCalibrationPanel);
  {
    // The result of reg.add is kept in a local here because eventField is a free function that
    // takes it as its first argument, so it cannot be part of a chain of field calls. The braces
    // end the local's life once the class is described.
    auto menuPanel = reg.add<MenuPanel>();
    menuPanel.field("panel", &MenuPanel::panel);
    // onBack goes through eventField and not field, as it is an event for the scene to fill and
    // not a plain value. It is separate from the method back, which is bound below for others to
    // call.
    eventField(menuPanel, "onBack", &MenuPanel::onBack);
  }
  registerMethod<MenuPanel>("openPanel", &MenuPanel::openPanel);
  registerMethod<MenuPanel>("closePanel", &MenuPanel::closePanel);
  registerMethod<MenuPanel>("back", &MenuPanel::back);
  registerMethod<MainPanel>("refreshDataPanels", &MainPanel::refreshDataPanels);
  registerMethod<MainPanel>("activateMainPanel", &MainPanel::activateMainPanel);
  registerMethod<MainPanel>("deactivateMainPanel", &MainPanel::deactivateMainPanel);

  // ChallengeType is a plain struct and not a component, so it is added with addStruct and its
  // name is passed as text; reg.add is given no name.
  reg.addStruct<ChallengeType>("ChallengeType")
      .field("type", &ChallengeType::type)
      .field("icon", &ChallengeType::icon)
      .field("color", &ChallengeType::color);
  reg.add<Challenge>().field("text", &Challenge::text).field("icon", &Challenge::icon);
  reg.add<DayChallenge>()
      .field("challenges", &DayChallenge::challenges)
      .field("bgPanel", &DayChallenge::bgPanel)
      .field("completed", &DayChallenge::completed);
  // exp1 to exp3 and coin1 to coin3 are six single members, not arrays, so a scene sets each by
  // its own name and a fourth would need a new member and a new line here.
  reg.add<WeekChallenge>()
      .field("challengeTypes", &WeekChallenge::challengeTypes)
      .field("normalPanel", &WeekChallenge::normalPanel)
      .field("currentDayPanel", &WeekChallenge::currentDayPanel)
      .field("normalColor", &WeekChallenge::normalColor)
      .field("currentDayColor", &WeekChallenge::currentDayColor)
      .field("completedPanel", &WeekChallenge::completedPanel)
      .field("nonCompletedPanel", &WeekChallenge::nonCompletedPanel)
      .field("stars", &WeekChallenge::stars)
      .field("exp1", &WeekChallenge::exp1)
      .field("exp2", &WeekChallenge::exp2)
      .field("exp3", &WeekChallenge::exp3)
      .field("coin1", &WeekChallenge::coin1)
      .field("coin2", &WeekChallenge::coin2)
      .field("coin3", &WeekChallenge::coin3)
      .field("dayChallenges", &WeekChallenge::dayChallenges);
  registerMethod<WeekChallenge>("refreshChallengePanel", &WeekChallenge::refreshChallengePanel);
  reg.add<ChallengeRewardPanel>()
      .field("expReward", &ChallengeRewardPanel::expReward)
      .field("coinReward", &ChallengeRewardPanel::coinReward)
      .field("stars", &ChallengeRewardPanel::stars);

  // Here star1, star2 and star3 are separate members, while WeekChallenge and ChallengeRewardPanel
  // each have a single stars field, so scene data for one form does not fit the other.
  // titleText_key and detailText_key are fields in their own right beside title and detail, and
  // each is set by its own name.
  reg.add<RewardController>()
      .field("rewardID", &RewardController::rewardID)
      .field("requiredQuantity", &RewardController::requiredQuantity)
      .field("coinReward", &RewardController::coinReward)
      .field("xpReward", &RewardController::xpReward)
      .field("rewardMultiplier", &RewardController::rewardMultiplier)
      .field("titleText_key", &RewardController::titleText_key)
      .field("detailText_key", &RewardController::detailText_key)
      .field("googleplayKeys", &RewardController::googleplayKeys)
      .field("title", &RewardController::title)
      .field("detail", &RewardController::detail)
      .field("coinRewardTxt", &RewardController::coinRewardTxt)
      .field("xpRewardTxt", &RewardController::xpRewardTxt)
      .field("progressBarTxt", &RewardController::progressBarTxt)
      .field("rewardProgressBar", &RewardController::rewardProgressBar)
      .field("claimRewardBtn", &RewardController::claimRewardBtn)
      .field("rewardProgressObj", &RewardController::rewardProgressObj)
      .field("rewardPanel", &RewardController::rewardPanel)
      .field("completedPanel", &RewardController::completedPanel)
      .field("star1", &RewardController::star1)
      .field("star2", &RewardController::star2)
      .field("star3", &RewardController::star3);
  registerMethod<RewardController>("claimReward", &RewardController::claimReward);
  registerMethod<RewardController>("refreshData", &RewardController::refreshData);

  // The account panel, the status line, the leaderboard and sharing.
  reg.add<PlayGamesAuth>()
      .field("loginPanel", &PlayGamesAuth::loginPanel)
      .field("userInfoPanel", &PlayGamesAuth::userInfoPanel)
      .field("userPic", &PlayGamesAuth::userPic)
      .field("userName", &PlayGamesAuth::userName)
      .field("msg", &PlayGamesAuth::msg);
  registerMethod<PlayGamesAuth>("authenticate", &PlayGamesAuth::authenticate);
  registerMethod<PlayGamesAuth>("logout", &PlayGamesAuth::logout);
  registerMethod<PlayGamesAuth>("checkStatus", &PlayGamesAuth::checkStatus);
  // The button members are named one by one: btnExp, btnCoins and btnLifes each come as a numbered
  // pair, so adding a third of a kind means a new member and a new field line.
  reg.add<ConnectionStatus>()
      .field("icon", &ConnectionStatus::icon)
      .field("date", &ConnectionStatus::date)
      .field("btnAchievements", &ConnectionStatus::btnAchievements)
      .field("btnLeaderBoard", &ConnectionStatus::btnLeaderBoard)
      .field("btnExp1", &ConnectionStatus::btnExp1)
      .field("btnExp2", &ConnectionStatus::btnExp2)
      .field("btnCoins1", &ConnectionStatus::btnCoins1)
      .field("btnCoins2", &ConnectionStatus::btnCoins2)
      .field("btnLifes1", &ConnectionStatus::btnLifes1)
      .field("btnLifes2", &ConnectionStatus::btnLifes2)
      .field("administratorEmails", &ConnectionStatus::administratorEmails);
  registerMethod<ConnectionStatus>("showAchievements", &ConnectionStatus::showAchievements);
  registerMethod<ConnectionStatus>("showLeaderBoards", &ConnectionStatus::showLeaderBoards);
  registerMethod<ConnectionStatus>("activateAdminBtns", &ConnectionStatus::activateAdminBtns);
  registerMethod<ConnectionStatus>("deactivateAdminBtns", &ConnectionStatus::deactivateAdminBtns);
  reg.add<LeaderBoardPlayer>()
      .field("rank", &LeaderBoardPlayer::rank)
      .field("playerName", &LeaderBoardPlayer::playerName)
      .field("xp", &LeaderBoardPlayer::xp);
  registerMethod<LeaderBoardPlayer>("watch", &LeaderBoardPlayer::watch);
  reg.add<LeaderBoardController>()
      .field("leaderBoardPlayerTemplate", &LeaderBoardController::leaderBoardPlayerTemplate)
      .field("panelConnect", &LeaderBoardController::panelConnect)
      .field("emptyNotice", &LeaderBoardController::emptyNotice)
      .field("watchNotice", &LeaderBoardController::watchNotice)
      .field("separator", &LeaderBoardController::separator)
      .field("userColor", &LeaderBoardController::userColor)
      .field("content", &LeaderBoardController::content);
  // The store and social addresses and the package id are fields, so they can be set in scene data
  // and changed there without rebuilding the program.
  reg.add<SocialUtils>()
      .field("logo", &SocialUtils::logo)
      .field("storeUrl", &SocialUtils::storeUrl)
      .field("packageId", &SocialUtils::packageId)
      .field("socialFbUrl", &SocialUtils::socialFbUrl)
      .field("socialTwUrl", &SocialUtils::socialTwUrl)
      .field("stamp", &SocialUtils::stamp)
      .field("notice", &SocialUtils::notice)
      .field("noticeParent", &SocialUtils::noticeParent);
  registerMethod<SocialUtils>("sharingNative", &SocialUtils::sharingNative);
  registerMethod<SocialUtils>("rateApp", &SocialUtils::rateApp);
  registerMethod<SocialUtils>("SocialFB", &SocialUtils::SocialFB);
  registerMethod<SocialUtils>("SocialTW", &SocialUtils::SocialTW);

  // No fields: the scene has nothing to set, but the class must still be added before the loader
  // can put it on an object and the two methods can be reached.
  reg.add<VideoController>();
  registerMethod<VideoController>("playVideo", &VideoController::playVideo);
  registerMethod<VideoController>("stopVideo", &VideoController::stopVideo);
  // The order of marbles matters, since the first name containing the selected item's id is used.
  // The widgets may be left unset, as refreshHeader tests each before writing to it; without
  // marblePlaceholder the image is neither hidden nor replaced when its sprite cannot be drawn.
  // playerData and skillStats are public too but not listed, being filled while the game runs.
  reg.add<ProfileStats>()
      .field("marbles", &ProfileStats::marbles)
      .field("marbleImg", &ProfileStats::marbleImg)
      .field("marblePlaceholder", &ProfileStats::marblePlaceholder)
      .field("playerName", &ProfileStats::playerName)
      .field("playerLevel", &ProfileStats::playerLevel)
      .field("playerExp", &ProfileStats::playerExp)
      .field("expBar", &ProfileStats::expBar);
  // refreshStats redraws the header, the Stat lines and the skill rows, so a scene event bound to
  // it updates the whole panel; refreshData covers only the header and is not bound.
  registerMethod<ProfileStats>("refreshStats", &ProfileStats::refreshStats);
  // ProfileStats finds Stat objects by type through the world, so a line need not sit below the
  // panel to be refreshed.
  reg.add<Stat>().field("key", &Stat::key).field("value", &Stat::value);
  reg.addStruct<SkillEntry>("SkillEntry")
      .field("price", &SkillEntry::price)
      .field("description", &SkillEntry::description)
      .field("value", &SkillEntry::value)
      .field("minLevel", &SkillEntry::minLevel)
      .field("limitLevel", &SkillEntry::limitLevel)
      .field("picture", &SkillEntry::picture)
      .field("glyph", &SkillEntry::glyph);
  // Unlike a Stat, a row must be in the ProfileStats object's hierarchy, as it is gathered from
  // there. That happens once, so a row created later is not picked up, and an inactive row is
  // skipped until a refresh finds it active.
  reg.add<SkillStat>()
      .field("id", &SkillStat::id)
      .field("icon", &SkillStat::icon)
      .field("iconGlyph", &SkillStat::iconGlyph)
      .field("description", &SkillStat::description)
      .field("progressBar", &SkillStat::progressBar)
      .field("progressDetail", &SkillStat::progressDetail)
      .field("shopElementsContent", &SkillStat::shopElementsContent)
      .field("entry", &SkillStat::entry);
  // Three texts and six methods: Experiencia, Lifes and Coins each have one name with sumar and
  // one with restar. Scenes refer to these exact words, so translating them here would break
  // existing bindings.
  reg.add<BorrarCambiaExp>()
      .field("expText", &BorrarCambiaExp::expText)
      .field("lifesText", &BorrarCambiaExp::lifesText)
      .field("coinsText", &BorrarCambiaExp::coinsText);
  registerMethod<BorrarCambiaExp>("sumarExperiencia", &BorrarCambiaExp::sumarExperiencia);
  registerMethod<BorrarCambiaExp>("restarExperiencia", &BorrarCambiaExp::restarExperiencia);
  registerMethod<BorrarCambiaExp>("sumarLifes", &BorrarCambiaExp::sumarLifes);
  registerMethod<BorrarCambiaExp>("restarLifes", &BorrarCambiaExp::restarLifes);
  registerMethod<BorrarCambiaExp>("sumarCoins", &BorrarCambiaExp::sumarCoins);
  registerMethod<BorrarCambiaExp>("restarCoins", &BorrarCambiaExp::restarCoins);
}

}  // namespace kv
