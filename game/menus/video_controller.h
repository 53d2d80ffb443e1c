// Plays the video clip of its own object's VideoPlayer into the UiImage beside it: when it
// starts it prepares the clip, waits frame by frame until the clip is ready, then shows the
// player's picture in the image and starts playing. playVideo starts that over, stopVideo
// stops the clip.
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class UiImage;
class VideoPlayer;

class VideoController final : public Component {
  KV_COMPONENT(VideoController)
 public:
  VideoPlayer* player = nullptr;
  UiImage* image = nullptr;

  void onStart() override;
  void playVideo();
  void stopVideo();

 private:
  Routine playRoutine();
};

}  // namespace kv
