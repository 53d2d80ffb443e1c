// The result screen of a round. The ball hands it the round's counts when the round
// ends (setValues, then setScore); it scores the round, applies it to the saved profile
// at once (lives, coins, stars, counters, statistics, rewards, experience), posts the
// score and the analytics event, and then counts its numbers up frame by frame before
// enabling the buttons that lead to the next round or back to the menu.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/ball/player_controller.h"
#include "game/profile/player_data.h"
#include "game/results/round_score.h"

namespace kv {

class ResultPanel : public Component, public RoundResultTarget {
  KV_COMPONENT(ResultPanel)
 public:
  // Texts.
  GameObject* scoreText = nullptr;
  GameObject* timeBonusText = nullptr;
  GameObject* fallsPenaltyText = nullptr;
  // The score's sum as the player reads it: the gems' share first, then the time bonus
  // and the falls penalty with their signs, the score last; the note shows when the sum
  // fell below 0 and the score stopped there.
  GameObject* gemsScoreText = nullptr;
  GameObject* scoreFloorNote = nullptr;
  GameObject* gottenCoinsText = nullptr;
  GameObject* livesText = nullptr;
  GameObject* levelText = nullptr;
  GameObject* expText = nullptr;
  GameObject* coinsText = nullptr;
  GameObject* boosterSpeedText = nullptr;
  GameObject* boosterJumpText = nullptr;
  GameObject* boosterShieldText = nullptr;
  // Star and panel animators.
  GameObject* leftStar = nullptr;
  GameObject* centerStar = nullptr;
  GameObject* rightStar = nullptr;
  GameObject* animExpPanel = nullptr;
  GameObject* animGemsPanel = nullptr;
  GameObject* animStarsPanel = nullptr;
  GameObject* animTimePanel = nullptr;
  GameObject* animLivePanel = nullptr;
  GameObject* animBoostersPanel = nullptr;
  // Buttons.
  GameObject* buttonExitHome = nullptr;
  GameObject* buttonNextRound = nullptr;
  GameObject* buttonTW = nullptr;
  GameObject* buttonFB = nullptr;
  GameObject* buttonNative = nullptr;
  // Fill images and panels.
  GameObject* scoreBar = nullptr;
  GameObject* expBar = nullptr;
  GameObject* adsPanel = nullptr;
  GameObject* giftPanel = nullptr;
  GameObject* nextLevelPanel = nullptr;
  GameObject* boosterPanelInfo = nullptr;
  GameObject* veilLayerMiniPanels = nullptr;
  // Gift visuals (the gift flow itself lives with the offer).
  std::vector<GameObject*> giftImages;
  GameObject* giftText = nullptr;
  GameObject* giftText_ResultPanel = nullptr;
  GameObject* giftImage = nullptr;
  GameObject* giftImage_ResultPanel = nullptr;

  int probabilityGift = 50;
  int expSpeed = 9;

  // How the round went, at a glance: the title names the outcome in its colour; on a won
  // round the celebration shows and its animator's "win" is set as the first star lights. The round's own counters and controls
  // (`roundHud`) are hidden while the screen shows, so nothing of the round stands over it.
  GameObject* titleText = nullptr;
  GameObject* celebration = nullptr;
  std::vector<GameObject*> roundHud;
  Color winColor{1.f, 0.78f, 0.24f, 1.f};
  Color lossColor{1.f, 0.38f, 0.38f, 1.f};
  // The title's localisation key for a round with `stars` stars that ended `wayToEnd`.
  static const char* titleKey(int stars, const std::string& wayToEnd);

  void setValues(int gottenItems, int gottenCoins, int totalItems, float timeLeft, float totalTime, int falls,
                 const std::string& wayToEnd) override;
  void setScore() override;
  int getFinalScore() const { return finalScore; }

  void playAgainAction();
  void quitToMainMenuAction();
  void openNextLevelPanelAction();
  void closeNextLevelPanelAction();
  void openAdsPanelAction();
  void closeAdsPanelAction();
  void setUpdateGiftPanels();
  // The gift offer's video and the prize draw.
  void ShowRewardedAd();
  void HandleShowResult(int result);  // failed 0, skipped 1, finished 2
  void giftLotery();
  // One draw of the lottery: the prize's image name ("Heart", "Coin", "Experience",
  // "Jump", "Speed", "Shield"), its amount, and the score multiplier of "Experience".
  struct GiftDraw {
    std::string image;
    int amount = 0;
    double multiplier = 1;
  };
  static GiftDraw drawGift();
  // Test hook: the score the experience prize multiplies.
  void setFinalScoreForTesting(int v) { finalScore = v; }
  void openGiftPanelAction();
  void closeGiftPanelAction();
  const std::string& lastGift() const { return lastGift_; }
  void activateResultMenuButtons();
  void deactivateResultMenuButtons();

  // Read by tests and the autopilot.
  const RoundCounts& round() const { return round_; }
  const RoundScore& scored() const { return scored_; }
  bool scoredYet() const { return scoredYet_; }
  int getNumStars() const { return numStars; }
  int getRunningScore() const { return runningScore; }
  bool getRegalo() const { return regalo; }
  bool getNextLevelOver() const { return nextLevelOver; }
  // Every counter has arrived and the buttons are enabled.
  bool buttonsEnabled() const;

  // The gift offer roll with G rounds without gift: sets `regalo` and the profile's count.
  void giftRoll(PlayerData& profile, int roundsWithoutGift);

  void onStart() override;
  void onFrame() override;

 private:
  void updateScoreResults();
  void showOutcome();
  Routine updateCoins(float waitTime);
  // One step of the gift counters (coins, lives, boosters) after a prize.
  Routine updateGiftsResults(float waitTime);
  void setButtons(bool on);
  void leaveTo(const std::string& scene);

  RoundCounts round_;
  RoundScore scored_;
  bool scoredYet_ = false;
  int maxScore = 0;
  int finalScore = -1;
  int runningScore = 0;
  int numStars = 0;
  int runningStars = 0;
  std::optional<PlayerData> playerData;
  int64_t playerExp = 0;
  int playerLevel = 1;
  int playerCoins = 0;
  int64_t maxLevelScore = 0;
  bool regalo = false;
  bool nextLevelOver = true;
  bool scoreBarActive = true;
  bool updateCoinsPanel = true;
  bool updateCoinsByGift = false;
  bool updateGiftPanels = false;
  bool developerMode = false;
  std::string lastGift_;
};

}  // namespace kv
