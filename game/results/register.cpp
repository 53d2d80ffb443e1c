/*
 * Registers the result screen's component with the fields and methods that can be reached by a
 * text name, and the online games controller beside it. Fields are chained onto the entry that
 * add() returns, while methods go through registerMethod, one call for each name. It works only on
 * types and member pointers, so it needs no scene and no live panel.
 */
#include "game/results/register.h"

#include "engine/ui/events.h"
#include "game/online/play_games_controller.h"
#include "game/results/result_panel.h"

namespace kv {

void registerResultsComponents(ComponentRegistry& reg) {
  // The compiler checks each member pointer but not the text beside it. Renaming a member forces
  // an edit here, yet the old text still compiles, and it is the text that a lookup by name has to
  // match. A new member of ResultPanel stays out of the registry until it gets a line of its own
  // in this chain.
  reg.add<ResultPanel>()
      .field("scoreText", &ResultPanel::scoreText)
      .field("timeBonusText", &ResultPanel::timeBonusText)
      .field("fallsPenaltyText", &ResultPanel::fallsPenaltyText)
      .field("gemsScoreText", &ResultPanel::gemsScoreText)
      .field("scoreFloorNote", &ResultPanel::scoreFloorNote)
      .field("gottenCoinsText", &ResultPanel::gottenCoinsText)
      .field("livesText", &ResultPanel::livesText)
      .field("levelText", &ResultPanel::levelText)
      .field("expText", &ResultPanel::expText)
      .field("coinsText", &ResultPanel::coinsText)
      .field("boosterSpeedText", &ResultPanel::boosterSpeedText)
      .field("boosterJumpText", &ResultPanel::boosterJumpText)
      .field("boosterShieldText", &ResultPanel::boosterShieldText)
      .field("leftStar", &ResultPanel::leftStar)
      .field("centerStar", &ResultPanel::centerStar)
      .field("rightStar", &ResultPanel::rightStar)
      .field("animExpPanel", &ResultPanel::animExpPanel)
      .field("animGemsPanel", &ResultPanel::animGemsPanel)
      .field("animStarsPanel", &ResultPanel::animStarsPanel)
      .field("animTimePanel", &ResultPanel::animTimePanel)
      .field("animLivePanel", &ResultPanel::animLivePanel)
      .field("animBoostersPanel", &ResultPanel::animBoostersPanel)
      .field("buttonExitHome", &ResultPanel::buttonExitHome)
      .field("buttonNextRound", &ResultPanel::buttonNextRound)
      .field("buttonTW", &ResultPanel::buttonTW)
      .field("buttonFB", &ResultPanel::buttonFB)
      .field("buttonNative", &ResultPanel::buttonNative)
      .field("scoreBar", &ResultPanel::scoreBar)
      .field("expBar", &ResultPanel::expBar)
      .field("adsPanel", &ResultPanel::adsPanel)
      .field("giftPanel", &ResultPanel::giftPanel)
      .field("nextLevelPanel", &ResultPanel::nextLevelPanel)
      .field("boosterPanelInfo", &ResultPanel::boosterPanelInfo)
      .field("veilLayerMiniPanels", &ResultPanel::veilLayerMiniPanels)
      .field("giftImages", &ResultPanel::giftImages)
      .field("giftText", &ResultPanel::giftText)
      .field("giftText_ResultPanel", &ResultPanel::giftText_ResultPanel)
      .field("giftImage", &ResultPanel::giftImage)
      .field("giftImage_ResultPanel", &ResultPanel::giftImage_ResultPanel)
      .field("probabilityGift", &ResultPanel::probabilityGift)
      .field("expSpeed", &ResultPanel::expSpeed)
      .field("titleText", &ResultPanel::titleText)
      .field("celebration", &ResultPanel::celebration)
      .field("roundHud", &ResultPanel::roundHud)
      .field("winColor", &ResultPanel::winColor)
      .field("lossColor", &ResultPanel::lossColor);
  // The pair's type admits only methods that take nothing and return nothing, so one with a
  // parameter does not compile in this list. To make another method callable by name, add a pair;
  // the loop does the rest. The names are string literals, so they stay valid after the temporary
  // list is gone.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (ResultPanel::*)()>>{
           {"playAgainAction", &ResultPanel::playAgainAction},
           {"quitToMainMenuAction", &ResultPanel::quitToMainMenuAction},
           {"openNextLevelPanelAction", &ResultPanel::openNextLevelPanelAction},
           {"closeNextLevelPanelAction", &ResultPanel::closeNextLevelPanelAction},
           {"openAdsPanelAction", &ResultPanel::openAdsPanelAction},
           {"closeAdsPanelAction", &ResultPanel::closeAdsPanelAction},
           {"setUpdateGiftPanels", &ResultPanel::setUpdateGiftPanels},
           {"activateResultMenuButtons", &ResultPanel::activateResultMenuButtons},
           {"deactivateResultMenuButtons", &ResultPanel::deactivateResultMenuButtons}})
    registerMethod<ResultPanel>(name, fn);
  // Added without fields, so the type is registered but this call offers none of its members by
  // name.
  reg.add<PlayGamesController>();
}

}  // namespace kv
