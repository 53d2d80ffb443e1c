/*
 * Reads a round's end from the live scene and keeps no state of its own. The ball decides whether
 * there is an outcome at all, and the result panel adds only the score.
 */
#include "game/replay/round_outcome.h"

#include "game/ball/player_controller.h"
#include "game/results/result_panel.h"

namespace kv {

PlayerController* roundBall(World& world) {
  GameObject* o = world.findWithTag("Player");
  return o ? o->getComponent<PlayerController>() : nullptr;
}

std::optional<ReplayOutcome> roundOutcome(World& world, long frame) {
  PlayerController* ball = roundBall(world);
  // No ball and a round still running give the same answer, so a caller can ask again in a later
  // frame.
  if (!ball || !ball->isGameOver()) return std::nullopt;
  ReplayOutcome o;
  o.ended = true;
  o.gems = ball->getGottenItems();
  o.totalGems = ball->getItemsToTake();
  o.coins = ball->getGottenCoins();
  o.falls = ball->getDeads();
  o.timeLeft = ball->getTimeLeft();
  o.wayToEnd = ball->getWayToEnd();
  o.ballPosition = ball->transform().position();
  o.frame = frame;
  // Without a panel that has scored, the outcome is still returned and its score keeps the
  // default.
  if (auto* panel = world.findObjectOfType<ResultPanel>(true); panel && panel->scoredYet())
    o.score = panel->scored().score;
  return o;
}

}  // namespace kv
