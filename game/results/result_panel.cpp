/*
 * Scores a finished round once, books it in the saved profile, then animates the screen from the
 * old numbers to the new ones. setScore fills the counters with the values from before the round,
 * saves the changed profile, adds the experience and loads the result back into playerData.
 * onFrame then moves runningScore towards finalScore; the experience, level and coin labels hold
 * their own progress, so a step reads the text, adds to it and writes it back. Once the score has
 * arrived, onFrame starts the coin or gift routines, opens a pending offer and enables the
 * buttons, with flags such as regalo and nextLevelOver deciding which.
 */
#include "game/results/result_panel.h"

#include <algorithm>
#include <charconv>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/ball/round_platform.h"
#include "game/online/play_games_controller.h"
#include "game/profile/analytics.h"
#include "game/profile/experience_manager.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"
#include "game/results/scene_exit.h"
#include "game/shell/localized_text.h"

namespace kv {
namespace {

void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}
bool shown(GameObject* o) { return o && o->activeSelf(); }

// The number a counter shows; 0 for anything that is not one.
int64_t shownNumber(GameObject* o) {
  std::string t = round::text(o);
  int64_t v = 0;
  // from_chars reads a leading number and ignores the rest, so "12(x2)" gives 12. Empty text, a
  // leading plus sign or a value too large for int64_t ends in an error and counts as 0.
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// The gain mark beside a counter: the first child of `o`'s parent (`up` levels up).
GameObject* gainMark(GameObject* o, int up = 1) {
  // The mark must stand first among the children of that ancestor, ahead of the label, or another
  // object is returned in its place. A null label, too few ancestors or an ancestor without
  // children gives nullptr, which callers must allow for.
  if (!o) return nullptr;
  Transform* t = &o->transform();
  for (int i = 0; i < up && t; ++i) t = t->parent();
  if (!t || t->childCount() == 0) return nullptr;
  return &t->child(0)->gameObject();
}

}  // namespace

void ResultPanel::onStart() {
  developerMode = roundIsDeveloper(world());
  round::setFill(scoreBar, 0);
  scoreBarActive = true;
  show(adsPanel, false);
  show(giftPanel, false);
  show(nextLevelPanel, false);
  show(boosterPanelInfo, true);
  regalo = false;
  nextLevelOver = true;
  // -1 stands for "no score yet"; onFrame replaces it with the running score, so the two then
  // count as equal.
  finalScore = -1;
  runningScore = numStars = runningStars = 0;
  round::setText(scoreText, "0");
  round::setText(timeBonusText, "0");
  round::setText(fallsPenaltyText, "0");
  round::setText(gemsScoreText, "0");
  show(scoreFloorNote, false);
  deactivateResultMenuButtons();
  // Scored before it ever started: the ball ended the round in the frame the screen was
  // first shown, so its onStart must not undo that.
  if (!scoredYet_) gameObject().setActive(false);
  updateCoinsByGift = false;
  updateGiftPanels = false;
  updateCoinsPanel = true;
}

void ResultPanel::setValues(int gottenItems, int gottenCoins, int totalItems, float timeLeft, float totalTime,
                            int falls, const std::string& wayToEnd) {
  round_ = {gottenItems, gottenCoins, totalItems, timeLeft, totalTime, falls, wayToEnd};
}

// Loads the old profile, shows its numbers, applies the round, saves, adds the experience and
// loads again. The order matters: the labels need the old values to count up from, and playerData
// must end as the new values to count up to. A second call for the same screen changes nothing, so
// a round cannot pay out twice.
void ResultPanel::setScore() {
  if (scoredYet_) {
    logWarn("ResultPanel: the round was already scored");
    return;
  }
  scoredYet_ = true;
  show(boosterPanelInfo, false);
  world().time().timeScale = 1;
  for (GameObject* a : {animExpPanel, animGemsPanel, animStarsPanel, animTimePanel, animLivePanel})
    round::setBool(a, "isResult", true);
  show(animBoostersPanel, true);
  round::setBool(animBoostersPanel, "isResult", true);

  playerData = SaveLoadManager::LoadPrefs();
  // Without a profile the round still counts: it is applied to a default one, which is then saved
  // as the player's profile.
  if (!playerData) {
    logWarn("ResultPanel: no saved profile; the round is scored on a fresh one");
    playerData = PlayerData();
  }
  PlayerData& pd = *playerData;
  playerLevel = stored::level(pd.getLevel());
  playerExp = pd.getExperience();
  // These are read before any change, so the resets and increments below start from the counts as
  // they stood before this round.
  int G = pd.getRoundsWithoutGift(), W = pd.getRoundsWining(), L = pd.getRoundsLosing();
  playerCoins = pd.getCoins();
  round::setText(coinsText, std::to_string(playerCoins));
  round::setText(expText, std::to_string(playerExp));
  round::setText(levelText, std::to_string(playerLevel));
  // The booster counters start from the profile (the gift counters count on from them).
  round::setText(boosterSpeedText, std::to_string(pd.getBoosterSpeed()));
  round::setText(boosterJumpText, std::to_string(pd.getBoosterJump()));
  round::setText(boosterShieldText, std::to_string(pd.getBoosterShield()));

  // Read before addExperience runs, because updateScoreResults compares the shown experience with
  // this ceiling until the shown level steps up, and reads it again then.
  maxLevelScore = ExperienceManager::getCurrentMaxExp();
  maxScore = ExperienceManager::getMaxGemXP();
  logInfo("maxScore: " + std::to_string(maxScore));

  scored_ = scoreRound(round_, maxScore, ExperienceManager::getFallXP(), ExperienceManager::getTimeXP());
  // Kept so that the analytics event below reports the time left as the scoring settled it.
  round_.timeLeft = scored_.timeLeft;
  finalScore = scored_.score;
  // Each term with its sign, so the score beside them reads as their sum.
  round::setText(gemsScoreText, std::to_string(scored_.gemsScore));
  round::setText(timeBonusText, signedTerm(scored_.timeBonus));
  round::setText(fallsPenaltyText, signedTerm(-scored_.fallsPenalty));
  // Widened to 64 bits so the sum cannot overflow an int. With 100 for the gems, no bonus and a
  // penalty of 150 the sum is -50, and the note appears.
  show(scoreFloorNote, int64_t(scored_.gemsScore) + scored_.timeBonus - scored_.fallsPenalty < 0);

  // The multiplier is the whole part of skill 7's value plus one: a value of 1.0 gives 2, so 12
  // coins on top of 40 make 64. Coins are paid on lost rounds too.
  int M = static_cast<int>(stored::skill(7, pd.getSkillValue(7))) + 1;
  // The namespace is spelled out because the member coinsText hides the function of that name
  // here.
  round::setText(gottenCoinsText, kv::coinsText(round_.gottenCoins, M));
  pd.setCoins(stored::add(playerCoins, static_cast<int64_t>(round_.gottenCoins) * M));

  numStars = scored_.stars;
  if (numStars == 0) {
    pd.setRoundsWining(0);
    pd.setRoundsLosing(stored::add(L, 1));
    pd.resetRewardScore(3);
  }
  pd.setStars(stored::add(pd.getStars(), numStars));
  if (numStars == 3) pd.increaseStatItem("threeStarGames");
  else if (numStars == 2) pd.increaseStatItem("twoStarGames");
  else if (numStars == 1) pd.increaseStatItem("oneStarGames");

  if (numStars == 0) {
    round::setText(livesText, std::to_string(pd.getLivesNumber()));
  } else {
    // The life comes back only outside developer mode. A win also takes one off lostLives and, in
    // either mode, one off lostRounds; a lost round leaves both counts as they are.
    if (!developerMode) {
      pd.setLivesNumber(stored::add(pd.getLivesNumber(), 1));
      pd.decreaseStatItem("lostLives");
    }
    pd.setRoundsLosing(0);
    pd.setRoundsWining(stored::add(W, 1));
    pd.addRewardScore(0);
    pd.addRewardScore(3);
    pd.increaseStatItem("wonRounds");
    pd.decreaseStatItem("lostRounds");
    giftRoll(pd, G);
  }

  // A won round shows the life it gave back (a lost one was shown above, as it is).
  if (numStars > 0) round::setText(livesText, std::to_string(pd.getLivesNumber()));
  pd.setLivesRefillTime(clock().localTicks());
  // This save has to come before addExperience, which writes to the stored profile itself; saving
  // pd afterwards would put the old experience back. A failed save is logged and the screen
  // carries on.
  if (auto r = SaveLoadManager::SavePrefs(pd); !r) logWarn("ResultPanel: the profile was not saved: " + r.error);
  SaveLoadManager::settleRoundStake();

  // False means a level was gained, and onFrame then holds back a gift offer until the level
  // notice is closed.
  nextLevelOver = ExperienceManager::addExperience(finalScore);

  // Picks up the level and experience just stored. If loading fails, playerData stays the copy
  // from above, without the new experience.
  if (auto again = SaveLoadManager::LoadPrefs()) playerData = std::move(again);
  playerExp = playerData->getExperience();

  PlayGamesController::Instance(world()).addScoreToLeaderBoard(PlayGamesController::LEADERBOARD_XP, finalScore);
  // The round's progress goes to the cloud now, not up to ten seconds later: another
  // device, or a quit, must not come first.
  PlayGamesController::Instance(world()).syncNow();
  Analytics::eventLevelEnd(round_.wayToEnd, numStars, round_.falls, round_.timeLeft, playerData->getLevel());
  showOutcome();
}

const char* ResultPanel::titleKey(int stars, const std::string& wayToEnd) {
  // A round is won by its stars, however it ended (a time-out with enough gems wins).
  if (stars > 0) return "result_win";
  if (wayToEnd == "time out") return "result_time_out";
  if (wayToEnd == "deads") return "result_deads";
  return "result_lost";
}

void ResultPanel::showOutcome() {
  for (GameObject* o : roundHud) show(o, false);
  const bool won = numStars > 0;
  const char* key = titleKey(numStars, round_.wayToEnd);
  // A localised title keeps the outcome's key, so a language change shows the same words.
  if (auto* lt = titleText ? titleText->getComponent<LocalizedText>() : nullptr) lt->key = key;
  round::setText(titleText, round::localized(world(), key));
  round::setColor(titleText, won ? winColor : lossColor);
  show(celebration, won);
}

// Counts won rounds until two have passed without a gift, then rolls on each further win. From 0,
// the first two wins raise the count to 1 and 2, and the third rolls. A failed roll leaves the
// count alone, so the next win rolls again. Only the passed profile changes; the caller saves it.
void ResultPanel::giftRoll(PlayerData& pd, int G) {
  if (G >= 2) {
    int r = random().range(0, 100);
    if (r < probabilityGift) {
      regalo = true;
      pd.setRoundsWithoutGift(0);
    }
  } else {
    pd.setRoundsWithoutGift(stored::add(G, 1));
  }
}

void ResultPanel::onFrame() {
  if (finalScore < 0) finalScore = runningScore;
  // Counting pauses while the gift panel is up. The test is <= rather than < so that the block
  // keeps running after the score arrives, which lets the experience counter finish a longer way
  // of its own.
  if (!shown(giftPanel) && runningScore <= finalScore) {
    // The last step is cut short to land exactly on the target: with steps of 9, a score of 1141
    // goes from 1134 straight to 1141.
    runningScore = std::min(finalScore, runningScore + expSpeed);
    if (scoreBarActive && maxScore > 0) round::setFill(scoreBar, static_cast<float>(runningScore) / maxScore);
    round::setText(scoreText, std::to_string(runningScore));
    if (GameObject* mark = gainMark(expText)) {
      mark->setActive(true);
      round::setBool(mark, "fadeOut", false);
    }
    updateScoreResults();
    if (numStars > 0) {
      // The stars light in order, at most one per frame, and no more than numStars of them. With a
      // maxScore of 1000 they light at 500, 750 and 1000.
      if (runningStars == 0 && runningScore >= maxScore / 2) {
        runningStars = 1;
        round::setBool(leftStar, "IsOneStar", true);
        round::setBool(celebration, "win", true);  // the burst goes off with the first star
      } else if (numStars >= 2 && runningStars == 1 && runningScore >= (maxScore * 3) / 4) {
        runningStars = 2;
        round::setBool(centerStar, "IsTwoStars", true);
      } else if (numStars == 3 && runningStars == 2 && runningScore >= maxScore) {
        round::setBool(rightStar, "IsThreeStars", true);
      }
    }
  }
  if (finalScore != runningScore) return;

  round::setBool(gainMark(expText), "fadeOut", true);
  // The flag is cleared before the routine starts and set again after its wait, so one step runs
  // at a time. The gift step also moves the coins, hence the second branch stays out once
  // updateCoinsByGift is set.
  if (playerData && updateGiftPanels) {
    updateGiftPanels = false;
    startRoutine(updateGiftsResults(0.05f));
  } else if (updateCoinsPanel && !updateCoinsByGift) {
    startRoutine(updateCoins(0.05f));
  }
  // Clearing regalo makes the offer open once. The score bar is frozen from here, so an experience
  // prize that raises finalScore moves the number but not the bar.
  if (nextLevelOver && regalo) {
    scoreBarActive = false;
    regalo = false;
    openAdsPanelAction();
  }
  // This runs on each frame after the score has arrived, so without the test it would undo the
  // disabling done by openAdsPanelAction.
  if (!shown(adsPanel)) activateResultMenuButtons();
}

// Moves the experience label one step and rolls the level over when the saved level is ahead of
// the shown one. From 9500 with a ceiling of 10000, 56 steps of 9 reach 10004; the next call shows
// 0, raises the level and opens the notice. On the final level the label may pass its target by
// less than a step, and the following call sets it exactly.
void ResultPanel::updateScoreResults() {
  if (!playerData) return;
  int64_t Ls = shownNumber(levelText), Es = shownNumber(expText);
  int64_t shownExp;
  if (Ls < stored::level(playerData->getLevel())) {
    if (Es < maxLevelScore) {
      shownExp = stored::add64(Es, expSpeed);
    } else {
      shownExp = 0;
      round::setText(levelText, std::to_string(Ls + 1));
      maxLevelScore = ExperienceManager::getCurrentMaxExp();
      openNextLevelPanelAction();
    }
  } else {
    shownExp = Es < playerData->getExperience() ? stored::add64(Es, expSpeed) : playerData->getExperience();
  }
  round::setText(expText, std::to_string(shownExp));
  if (maxLevelScore > 0) round::setFill(expBar, static_cast<float>(shownExp) / static_cast<float>(maxLevelScore));
}

// Adds one coin after the wait. The flag drops first, so onFrame cannot start a second step
// meanwhile, and rises again only if a coin was added. Going from 40 to 52 takes twelve such steps
// and one more that fades the mark and leaves the flag down, which ends the count.
Routine ResultPanel::updateCoins(float waitTime) {
  updateCoinsPanel = false;
  co_await WaitSeconds{waitTime};
  if (!playerData) co_return;
  GameObject* mark = gainMark(coinsText);
  int64_t shownCoins = shownNumber(coinsText);
  if (shownCoins < playerData->getCoins()) {
    round::setText(coinsText, std::to_string(shownCoins + 1));
    updateCoinsPanel = true;
    if (mark) {
      mark->setActive(true);
      round::setBool(mark, "fadeOut", false);
    }
  } else {
    round::setText(coinsText, std::to_string(playerData->getCoins()));
    round::setBool(mark, "fadeOut", true);
  }
}

Routine ResultPanel::updateGiftsResults(float waitTime) {
  ResultPanel* self = this;
  struct Counter {
    GameObject* label;
    int up;
    int64_t value;
  };
  // onFrame checks that playerData is set before starting this routine. The targets are taken anew
  // on each run, so a profile replaced in between is followed from the next step.
  const PlayerData& pd = *self->playerData;
  Counter counters[] = {{self->coinsText, 1, pd.getCoins()},
                        {self->livesText, 2, pd.getLivesNumber()},
                        {self->boosterSpeedText, 2, pd.getBoosterSpeed()},
                        {self->boosterJumpText, 2, pd.getBoosterJump()},
                        {self->boosterShieldText, 2, pd.getBoosterShield()}};
  for (auto& c : counters) {
    GameObject* mark = gainMark(c.label, c.up);
    int64_t n = shownNumber(c.label);
    if (n < c.value) {
      round::setText(c.label, std::to_string(n + 1));
      show(mark, true);
    } else {
      round::setText(c.label, std::to_string(c.value));
      round::setBool(mark, "fadeOut", true);
    }
  }
  self->updateGiftPanels = false;
  co_await WaitSeconds{waitTime};
  self->updateGiftPanels = true;
}

void ResultPanel::setButtons(bool on) {
  for (GameObject* b : {buttonExitHome, buttonNextRound, buttonTW, buttonFB, buttonNative}) round::setInteractable(b, on);
}
void ResultPanel::activateResultMenuButtons() { setButtons(true); }
void ResultPanel::deactivateResultMenuButtons() { setButtons(false); }

// Tests the arrival of the score alone; the experience may still need a few frames and the coins
// many more.
bool ResultPanel::buttonsEnabled() const {
  return scoredYet_ && finalScore == runningScore && round::interactable(buttonNextRound) &&
         round::interactable(buttonExitHome);
}

void ResultPanel::playAgainAction() {
  // The stored profile decides, not playerData. With no lives left, or no profile, the player goes
  // to the menu instead.
  auto pd = SaveLoadManager::LoadPrefs();
  if (!pd || pd->getLivesNumber() <= 0) {
    quitToMainMenuAction();
    return;
  }
  leaveSceneTo(world(), WindowsLoading::GAME);
}

void ResultPanel::quitToMainMenuAction() {
  deactivateResultMenuButtons();
  world().time().timeScale = 1;
  if (auto pd = SaveLoadManager::LoadPrefs()) {
    pd->setLivesRefillTime(clock().localTicks());
    if (auto r = SaveLoadManager::SavePrefs(*pd); !r) logWarn("ResultPanel: the profile was not saved: " + r.error);
  }
  leaveSceneTo(world(), WindowsLoading::MAIN);
}

void ResultPanel::openNextLevelPanelAction() {
  show(nextLevelPanel, true);
  show(veilLayerMiniPanels, true);
  deactivateResultMenuButtons();
}

void ResultPanel::closeNextLevelPanelAction() {
  show(nextLevelPanel, false);
  // The veil opened with the notice would otherwise stay over the result buttons and
  // leave the player no way out; it stays while another small panel needs it.
  if (!shown(adsPanel) && !shown(giftPanel)) show(veilLayerMiniPanels, false);
  // Lets onFrame open a gift offer that was waiting for the notice to close.
  nextLevelOver = true;
  activateResultMenuButtons();
}

void ResultPanel::openAdsPanelAction() {
  show(adsPanel, true);
  show(veilLayerMiniPanels, true);
  deactivateResultMenuButtons();
}

void ResultPanel::closeAdsPanelAction() {
  show(adsPanel, false);
  activateResultMenuButtons();
  show(veilLayerMiniPanels, false);
  Analytics::eventAds("Random reward", "Cancelled", playerData ? playerData->getLevel() : 1);
}

void ResultPanel::setUpdateGiftPanels() {
  // Both flags go together: without the first, updateCoins and the gift counters would each add to
  // the same coin label.
  updateCoinsByGift = true;
  updateGiftPanels = true;
}

}  // namespace kv
