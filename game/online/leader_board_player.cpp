/*
 * Copies ready-made text into a leaderboard row's labels, leaving out any label that is not set.
 */
#include "game/online/leader_board_player.h"

#include "engine/ui/graphic.h"

namespace kv {

void LeaderBoardPlayer::updateData(const std::string& r, const std::string& name, const std::string& score) {
  if (rank) rank->text = r;
  if (playerName) playerName->text = name;
  if (xp) xp->text = score;
}

}  // namespace kv
