/*
 * Runs one entry of the rewards list: it shows the progress toward the current of three tiers and
 * pays out when the player claims. Opening the entry finds its counter in the profile, or creates
 * it, and each refresh reloads the profile, works out the tier and fills the texts and the bar.
 * Claiming goes through the same tier check before it pays. The methods share a copy of the
 * profile, an index into its rewards and the current tier's amounts, so the index has to be
 * checked again whenever the copy is replaced.
 */
#include "game/results/reward_controller.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/menus/main_panel.h"
#include "game/online/play_games_controller.h"
#include "game/profile/experience_manager.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/localization_manager.h"

namespace kv {

namespace {
void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` cannot loop. `from`
  // must not be empty.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}
}  // namespace

void RewardController::activateStar(UiImage* star) {
  if (star) star->color = Color{1, 1, 1, 1};
}

// Null means no profile or no such counter. The pointer reaches into playerData, so it is valid
// until the profile is reloaded or its rewards list grows.
const RewardObject* RewardController::counter() const {
  if (!playerData || rewardIndex < 0 || size_t(rewardIndex) >= playerData->rewards.size()) return nullptr;
  return &playerData->rewards[size_t(rewardIndex)];
}

void RewardController::onEnable() {
  // The amounts start at the first tier's before the profile is loaded, so they are set even when
  // loading fails.
  requiredQuantityAux = requiredQuantity;
  coinRewardAux = coinReward;
  xpRewardAux = xpReward;
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData) return;
  rewardIndex = -1;
  for (size_t i = 0; i < playerData->rewards.size(); ++i)
    if (playerData->rewards[i].Id() == rewardID) {
      rewardIndex = int(i);
      break;
    }
  if (rewardIndex < 0) {
    playerData->rewards.emplace_back(rewardID);
    // Saved at once, so that the reload in refreshData finds the new counter at the same index.
    if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("RewardController: profile not saved: " + r.error);
    rewardIndex = int(playerData->rewards.size()) - 1;
  }
  refreshData();
}

// Active() is the number of tiers already claimed and picks the factor: 1, then m, then m squared.
// With a quantity of 10 and a multiplier of 3 the tiers need 10, 30 and 90, and the coins and
// experience grow by the same factors. After three claims, or after one if the multiplier is not
// positive, the entry counts as completed.
void RewardController::checkRewardLevel() {
  claimable_ = false;
  const RewardObject* R = counter();
  if (!R) return;
  const int q = requiredQuantity, c = coinReward, x = xpReward, m = rewardMultiplier;
  int active = R->Active();
  // Tier factors are widened so large settings cannot overflow.
  auto tier = [&](int64_t f) {
    requiredQuantityAux = int(std::min<int64_t>(f * q, INT32_MAX));
    coinRewardAux = int(std::min<int64_t>(f * c, INT32_MAX));
    xpRewardAux = int(std::min<int64_t>(f * x, INT32_MAX));
  };
  if (active == 0) {
    tier(1);
  } else if (active == 1 && m > 0) {
    tier(m);
    activateStar(star1);
  } else if (active == 2 && m > 0) {
    tier(static_cast<int64_t>(float(m) * float(m)));
    activateStar(star1);
    activateStar(star2);
  } else {
    show(claimRewardBtn, false);
    show(rewardProgressObj, false);
    show(rewardPanel, false);
    show(completedPanel, true);
    activateStar(star1);
    activateStar(star2);
    activateStar(star3);
    // A completed entry leaves before the score is compared, so claimable_ stays false however
    // high the score is.
    return;
  }
  show(completedPanel, false);
  show(rewardPanel, true);
  if (R->Score() >= requiredQuantityAux) {
    claimable_ = true;
    show(claimRewardBtn, true);
    show(rewardProgressObj, false);
    if (auto* menu = MainPanel::find(world())) menu->notifyWaitingClaim(true);
  } else {
    show(claimRewardBtn, false);
    show(rewardProgressObj, true);
  }
}

void RewardController::refreshData() {
  // A failed load keeps the previous copy, so the entry still shows its last known state.
  if (auto p = SaveLoadManager::LoadPrefs()) playerData = std::move(p);
  // Refreshed while its list is closed (for the menu's badge): find the counter without
  // creating it; the entry creates it when it is first shown.
  if (playerData && (rewardIndex < 0 || size_t(rewardIndex) >= playerData->rewards.size() ||
                     playerData->rewards[size_t(rewardIndex)].Id() != rewardID)) {
    rewardIndex = -1;
    for (size_t i = 0; i < playerData->rewards.size(); ++i)
      if (playerData->rewards[i].Id() == rewardID) {
        rewardIndex = int(i);
        break;
      }
    // With no counter the tier check returns early, so the first tier's quantity is set here and
    // the entry reads 0 out of that.
    if (rewardIndex < 0) requiredQuantityAux = requiredQuantity;
  }
  checkRewardLevel();
  const RewardObject* R = counter();
  if (title) title->text = localized(titleText_key);
  if (detail) {
    std::string text = localized(detailText_key);
    detail->text = replaceAll(text, "-VALUE-", std::to_string(requiredQuantityAux));
  }
  if (coinRewardTxt) coinRewardTxt->text = std::to_string(coinRewardAux) + " x";
  if (xpRewardTxt) xpRewardTxt->text = std::to_string(xpRewardAux) + " x";
  int score = R ? R->Score() : 0;
  if (progressBarTxt) progressBarTxt->text = std::to_string(score) + " / " + std::to_string(requiredQuantityAux);
  // The bar stops at full when the score exceeds the tier. A quantity of 0 shows a full bar and
  // avoids the division.
  if (rewardProgressBar)
    rewardProgressBar->fillAmount = requiredQuantityAux > 0 ? std::min(1.f, float(score) / float(requiredQuantityAux)) : 1.f;
}

void RewardController::claimReward() {
  playerData = SaveLoadManager::LoadPrefs();
  if (!playerData || rewardIndex < 0 || size_t(rewardIndex) >= playerData->rewards.size()) return;
  // Works out claimable_ and the tier's amounts again from the profile just loaded, since the
  // button may show an older state.
  checkRewardLevel();
  // A claim only when the counter really reached the tier (a stale button does nothing).
  if (!claimable_) return;
  // Refers into playerData, so it must not be used after the reload below.
  RewardObject& R = playerData->rewards[size_t(rewardIndex)];
  // A reward without a quantity has a single claim and jumps straight to completed.
  R.setActive(requiredQuantity != 0 ? R.Active() + 1 : 3);
  // The surplus counts toward the next tier: a score of 35 against a tier of 30 leaves 5.
  R.setScore(R.Score() - requiredQuantityAux);
  int64_t coins = int64_t(playerData->getCoins()) + coinRewardAux;
  playerData->setCoins(int(std::min<int64_t>(coins, INT32_MAX)));
  // The save comes before addExperience, which updates the stored profile itself; saving this copy
  // afterwards would undo that. The reload below then picks up the result.
  if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("RewardController: profile not saved: " + r.error);
  MainPanel* menu = MainPanel::find(world());
  // False means a level was gained. The call stands first in the condition, so the experience is
  // added even when there is no menu.
  if (!ExperienceManager::addExperience(xpRewardAux) && menu) menu->checkLevelUp();
  // Must come before refreshData, which raises the notice again if the surplus already reaches the
  // next tier.
  if (menu) menu->notifyWaitingClaim(false);
  playerData = SaveLoadManager::LoadPrefs();
  int active = playerData ? playerData->rewards[size_t(rewardIndex)].Active() : 0;
  // Active() now counts the tier just claimed, so the first claim uses key 0. Blank keys are
  // skipped, and so are rewards without a quantity, whose count jumps to 3.
  if (requiredQuantity != 0 && !googleplayKeys.empty() && active >= 1 && size_t(active - 1) < googleplayKeys.size() &&
      !googleplayKeys[size_t(active - 1)].empty())
    PlayGamesController::Instance(world()).unlockAchievement(googleplayKeys[size_t(active - 1)]);
  show(claimRewardBtn, false);
  show(rewardProgressObj, true);
  refreshData();
  if (menu) menu->refreshDataPanels();
}

}  // namespace kv
