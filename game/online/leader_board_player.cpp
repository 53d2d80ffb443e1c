/*
 * Writes a row's texts into the labels that are set, and passes "Watch" up to the nearest board
 * above the row.
 */
#include "game/online/leader_board_player.h"

#include "engine/ui/graphic.h"
#include "game/online/leader_board_controller.h"

namespace kv {

void LeaderBoardPlayer::updateData(const std::string& r, const std::string& name, const std::string& score) {
  if (rank) rank->text = r;
  if (playerName) playerName->text = name;
  if (xp) xp->text = score;
}

void LeaderBoardPlayer::watch() {
  // With no board among the ancestors, nothing happens.
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (auto* board = t->gameObject().getComponent<LeaderBoardController>()) return board->watchReplay(userId);
}

}  // namespace kv
