/*
 * Reads and writes the static Screen size; a width or height that is zero or negative reads as
 * 1280 or 720.
 */
#include "game/replay/replay_screen.h"

#include "engine/render/components.h"

namespace kv {

void replayScreenSize(int& width, int& height) {
  width = Screen::width > 0 ? Screen::width : 1280;
  height = Screen::height > 0 ? Screen::height : 720;
}

void setReplayScreenSize(int width, int height) {
  Screen::width = width;
  Screen::height = height;
}

}  // namespace kv
