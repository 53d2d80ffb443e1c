// The gift side of the result screen: the offer's video, its answer, the lottery that
// draws the prize and the gift panel. The offer roll and the gift counters live with the
// scoring in result_panel.cpp.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/math/geometry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/icon.h"
#include "game/ball/round_platform.h"
#include "game/online/ads_panel.h"
#include "game/profile/analytics.h"
#include "game/profile/experience_manager.h"
#include "game/profile/save_load_manager.h"
#include "game/results/result_panel.h"
#include "game/shell/localization_manager.h"

namespace kv {

namespace {
void show(GameObject* o, bool on) {
  if (o) o->setActive(on);
}

// Caps the sum at the top only, so the callers' casts back to int lose nothing: INT32_MAX plus 10
// stays INT32_MAX. The 64-bit parameters keep the addition itself from overflowing for int-sized
// inputs.
int64_t saturatedAdd(int64_t a, int64_t b, int64_t hi = INT32_MAX) { return std::min(a + b, hi); }
}  // namespace

// If the video cannot be started the offer stays open as it is. Otherwise the offer is hidden
// directly rather than through closeAdsPanelAction, which would report it as "Cancelled". The veil
// is left to HandleShowResult: a failed or skipped video removes it, a finished one keeps it for
// the gift panel.
void ResultPanel::ShowRewardedAd() {
  if (!showRewardedVideo(*this, [](Component& c, int r) { static_cast<ResultPanel&>(c).HandleShowResult(r); })) return;
  show(adsPanel, false);
  activateResultMenuButtons();
}

void ResultPanel::HandleShowResult(int result) {
  std::string status;
  switch (result) {
    case 0:
      logError("The ad failed to be shown.");
      show(veilLayerMiniPanels, false);
      status = "Failed";
      break;
    case 1:
      logInfo("The ad was skipped before reaching the end.");
      show(veilLayerMiniPanels, false);
      status = "Skipped";
      break;
    case 2:
      logInfo("The ad was successfully shown.");
      // The draw comes first because it fills in the text and picture that the panel then shows.
      // It also replaces playerData, so the level reported below is the one after the prize.
      giftLotery();
      openGiftPanelAction();
      status = "Completed";
      break;
    default:
      // An unknown result changes nothing and sends no event.
      return;
  }
  Analytics::eventAds("Random reward", status, playerData ? playerData->getLevel() : 1);
}

// One draw picks the kind and a second the size: 35 falls to "Coin", and a second draw of 70 then
// gives 5 coins. "Experience" leaves the amount at 0 and uses the multiplier, which stays 1 for
// the other prizes.
ResultPanel::GiftDraw ResultPanel::drawGift() {
  GiftDraw g;
  const int a = random().range(1, 100);
  if (a <= 10) {
    g.image = "Heart";
    g.amount = 1;
  } else if (a <= 40) {
    const int b = random().range(1, 100);
    g.image = "Coin";
    g.amount = b <= 30 ? 1 : b <= 60 ? 3 : b <= 80 ? 5 : 10;
  } else if (a <= 80) {
    const int b = random().range(1, 100);
    g.image = "Experience";
    g.multiplier = b <= 60 ? 1.5 : b <= 90 ? 2.0 : 3.0;
  } else {
    const int b = random().range(1, 100);
    g.amount = random().range(1, 3);
    g.image = b <= 33 ? "Jump" : b <= 66 ? "Speed" : "Shield";
  }
  return g;
}

// Draws a prize, books it in the freshly loaded profile, fills both gift displays and saves. If
// nothing can be loaded, the screen's own copy is used, and failing that a default profile. In the
// end playerData takes the result, which gives the gift counters their new targets.
void ResultPanel::giftLotery() {
  auto pd = SaveLoadManager::LoadPrefs();
  if (!pd) pd = playerData ? playerData : std::optional<PlayerData>(PlayerData());
  const GiftDraw g = drawGift();
  show(giftImage, true);
  show(giftImage_ResultPanel, true);
  std::string text;
  const std::string x = " x" + std::to_string(g.amount);
  if (g.image == "Heart") {
    pd->setLivesNumber(int(saturatedAdd(pd->getLivesNumber(), g.amount)));
    text = localized("life") + x;
  } else if (g.image == "Coin") {
    pd->setCoins(int(saturatedAdd(pd->getCoins(), g.amount)));
    text = localized("coin") + x;
  } else if (g.image == "Experience") {
    text = localized("gift_experience") + (g.multiplier == 1.5 ? " x1.5" : g.multiplier == 2.0 ? " x2" : " x3");
    // A score of 1141 at 1.5 is 1711.5, which rounds to the even 1712.
    const int64_t N = static_cast<int64_t>(roundHalfEven(double(finalScore) * g.multiplier));
    // addExperience stores the experience itself; the profile is read again after it.
    if (auto r = SaveLoadManager::SavePrefs(*pd); !r) logWarn("ResultPanel: the profile was not saved: " + r.error);
    // setScore has already credited the original score, so only the difference is added: 1712 -
    // 1141 = 571. finalScore must therefore still hold the old value here.
    nextLevelOver = ExperienceManager::addExperience(N - finalScore);
    // Raising the target makes onFrame count on from the old score. numStars is untouched, so the
    // larger score lights no further star.
    finalScore = int(std::min<int64_t>(N, INT32_MAX));
    if (auto again = SaveLoadManager::LoadPrefs()) pd = std::move(again);
    playerExp = pd->getExperience();
  } else if (g.image == "Jump") {
    pd->setBoosterJump(int(saturatedAdd(pd->getBoosterJump(), g.amount)));
    text = localized("jump") + x;
  } else if (g.image == "Speed") {
    pd->setBoosterSpeed(int(saturatedAdd(pd->getBoosterSpeed(), g.amount)));
    text = localized("speed") + x;
  } else {
    pd->setBoosterShield(int(saturatedAdd(pd->getBoosterShield(), g.amount)));
    text = localized("shield") + x;
  }
  round::setText(giftText, text);
  round::setText(giftText_ResultPanel, text);
  // Finds the picture by object name, so the names in giftImages must match those drawGift
  // returns; without a match the displays keep their old look.
  for (GameObject* src : giftImages)
    if (src && src->name == g.image) {
      // A prize picture is an image or an icon; the shown one takes what its kind carries.
      for (GameObject* target : {giftImage, giftImage_ResultPanel}) {
        if (!target) continue;
        auto* dst = target->getComponent<UiImage>();
        auto* from = src->getComponent<UiImage>();
        if (dst && from) {
          dst->sprite = from->sprite;
          dst->color = from->color;
        }
        auto* dstIcon = target->getComponent<UiIcon>();
        auto* fromIcon = src->getComponent<UiIcon>();
        if (dstIcon && fromIcon) {
          dstIcon->icon = fromIcon->icon;
          dstIcon->color = fromIcon->color;
        }
      }
      break;
    }
  lastGift_ = g.image;
  pd->setLivesRefillTime(PlayerData::kRefillReferenceTicks);
  if (auto r = SaveLoadManager::SavePrefs(*pd); !r) logWarn("ResultPanel: the profile was not saved: " + r.error);
  playerData = pd;
  show(giftPanel, true);
  show(veilLayerMiniPanels, true);
}

// While this panel is up onFrame holds the score count, so an experience prize starts counting
// after closeGiftPanelAction.
void ResultPanel::openGiftPanelAction() {
  show(giftPanel, true);
  show(veilLayerMiniPanels, true);
  deactivateResultMenuButtons();
}

// The veil goes with the panel: left up, it would cover the result screen's buttons.
void ResultPanel::closeGiftPanelAction() {
  show(giftPanel, false);
  show(veilLayerMiniPanels, false);
  activateResultMenuButtons();
}

}  // namespace kv
