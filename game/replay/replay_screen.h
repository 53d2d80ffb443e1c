// The screen size the round lays its controls out for (touches are recorded in its
// pixels), kept apart because the render and physics headers do not mix.
#pragma once

namespace kv {

void replayScreenSize(int& width, int& height);
void setReplayScreenSize(int width, int height);

}  // namespace kv
