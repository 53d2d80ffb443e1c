/*
 * Offers a rewarded video for lives and applies its outcome. ShowRewardedAd starts the video and
 * hides the panel; the answer comes back later through showRewardedVideo, which finds the panel
 * again and calls HandleShowResult. That method grants the livesToRefill set in onEnable, so the
 * amount is the one the player was offered.
 */
#include "game/online/ads_panel.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/menus/main_panel.h"
#include "game/profile/analytics.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"
#include "game/shell/localization_manager.h"
#include "game/shell/localized_text.h"

namespace kv {

bool showRewardedVideo(Component& owner, std::function<void(Component&, int)> onResult) {
  AdsService* ads = adsService(owner.world());
  if (!ads || !ads->isReady(kRewardedVideoPlacement)) {
    logInfo("rewarded video not ready");
    return false;
  }
  // The advert speaks the player's language.
  ads->setTexts({localized("ads_video_title"), localized("ads_video_message"), localized("ads_video_skip")});
  // The callback keeps the object's id and class name instead of a pointer to the owner, which
  // could dangle by then. The world pointer is kept as it is, so the world must outlive the
  // answer.
  World* w = &owner.world();
  uint64_t id = owner.gameObject().id();
  const std::string cls = owner.className();
  ads->show(kRewardedVideoPlacement, [w, id, cls, onResult](AdResult r) {
    // The owner may be gone by the time the video answers (a scene change).
    for (auto& o : w->objects())
      if (!o->destroyed() && o->id() == id)
        for (auto& c : o->components())
          if (!c->destroyed() && cls == c->className()) {
            onResult(*c, static_cast<int>(r));
            // Stops at once, because onResult may change the very lists these loops walk.
            return;
          }
    logWarn("rewarded video answered after its panel was gone");
  });
  return true;
}

namespace {
// The search starts at the parent, so a panel placed inside a menu gets that menu before one found
// elsewhere in the world.
MainPanel* menuOf(Component& c) {
  if (Transform* p = c.transform().parent())
    if (auto* m = p->gameObject().getComponentInParent<MainPanel>()) return m;
  return MainPanel::find(c.world());
}

// Analytics gets level 1 when no profile could be loaded.
int levelOf(const std::optional<PlayerData>& p) { return p ? p->getLevel() : 1; }
}  // namespace

// Refreshed at every opening (not only the first), so the offer names the maximum lives
// the menu has now.
void AdsPanel::onEnable() {
  playerData = SaveLoadManager::LoadPrefs();
  if (auto* m = menuOf(*this)) livesToRefill = m->getLivesToRefill();
  std::string t = localized("ads_earn");
  // Replaces each "--" with the number: with 5 lives, "Get -- lives" becomes "Get 5 lives".
  for (size_t p = t.find("--"); p != std::string::npos; p = t.find("--", p + 1))
    t.replace(p, 2, std::to_string(livesToRefill));
  for (auto* text : gameObject().getComponentsInChildren<UiText>(true)) {
    // Texts with a LocalizedText are passed over, and the first one without it receives the offer.
    if (text->getComponent<LocalizedText>()) continue;
    text->text = t;
    break;
  }
}

void AdsPanel::ShowRewardedAd() {
  // The cast holds because the answer goes only to a component of the same class name. When no
  // video starts, the panel stays open and the menu is not told of a closing.
  if (!showRewardedVideo(*this, [](Component& c, int r) { static_cast<AdsPanel&>(c).HandleShowResult(r); })) return;
  // An inactive panel still gets its answer, since the lookup skips only destroyed objects.
  gameObject().setActive(false);
  if (auto* m = menuOf(*this)) m->closeAdsPanelAction();
}

void AdsPanel::openAdsPanel() { gameObject().setActive(true); }

void AdsPanel::closeAdsPanel() {
  gameObject().setActive(false);
  if (auto* m = menuOf(*this)) m->closeAdsPanelAction();
  Analytics::eventAds("Waiting Time", "Cancelled", levelOf(playerData));
}

void AdsPanel::HandleShowResult(int result) {
  // Loaded again because the copy from onEnable may be out of date, and saving it would undo
  // changes made since.
  playerData = SaveLoadManager::LoadPrefs();
  std::string status;
  switch (result) {
    case 0:
      logError("The ad failed to be shown.");
      status = "Failed";
      break;
    case 1:
      logInfo("The ad was skipped before reaching the end.");
      status = "Skipped";
      break;
    case 2:
      logInfo("Anuncio visualizado con éxito");
      if (playerData) {
        // The refill is added to the lives held now: 0 held and 5 offered gives 5.
        playerData->setLivesNumber(stored::add(playerData->getLivesNumber(), livesToRefill));
        playerData->setLivesRefillTime(PlayerData::kRefillReferenceTicks);
        if (auto r = SaveLoadManager::SavePrefs(*playerData); !r) logWarn("AdsPanel: profile not saved: " + r.error);
      }
      // Comes after the save, so panels that reload the profile see the new count.
      if (auto* m = menuOf(*this)) m->refreshDataPanels();
      status = "Completed";
      break;
    default:
      // An unknown code sends no event and leaves the veil as it is.
      return;
  }
  Analytics::eventAds("Waiting Time", status, levelOf(playerData));
  if (veilLayer) veilLayer->setActive(false);
}

}  // namespace kv
