// How a round ended, read from its scene: the ball's counts and position and the result
// screen's score. Recorder and replay read it the same way in the frame the round ends.
#pragma once
#include <optional>

#include "game/replay/replay.h"

namespace kv {

class PlayerController;

// The round's ball, or nullptr.
PlayerController* roundBall(World& world);
// The outcome once the ball has ended the round (and the result screen scored it).
std::optional<ReplayOutcome> roundOutcome(World& world, long frame);

}  // namespace kv
