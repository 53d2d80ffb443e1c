#include "game/menus/video_controller.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/video_player.h"

namespace kv {

// The desktop game keeps running while its window is in the background, so there is no
// setting to change for that here.
void VideoController::onStart() {
  player = getComponent<VideoPlayer>();
  image = getComponent<UiImage>();
  playVideo();
}

void VideoController::playVideo() {
  if (!player || !image) {
    logWarn("VideoController: its object needs a VideoPlayer and a UiImage");
    return;
  }
  stopAllRoutines();  // the play routine is this component's only one
  startRoutine(playRoutine());
}

void VideoController::stopVideo() {
  stopAllRoutines();
  if (player) player->Stop();
}

Routine VideoController::playRoutine() {
  player->Prepare();
  while (!player->isPrepared()) {
    if (player->failed()) co_return;  // said in the log; the image keeps what it shows
    co_await NextFrame{};
  }
  // The picture as the clip draws it, untinted.
  image->sprite = player->texture();
  image->color = {1, 1, 1, image->color.a};
  player->Play();
}

}  // namespace kv
