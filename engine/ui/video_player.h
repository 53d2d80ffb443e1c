// A short video clip played into a UI picture. A clip is a folder of the content,
// video/<clip>/, holding clip.json ({"frames": N, "fps": F, "loop": true}) and the frames
// frame_000.png ... as checked-in generators write them. Preparing reads one frame per
// frame of the game, so a long clip never stalls one; once prepared, playing shows the
// frames in real time (a paused game does not stop a menu's clip) under the sprite name
// `texture()`, which any UiImage can show. A missing or damaged clip fails with a warning
// and shows nothing.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/image.h"

namespace kv {

class VideoPlayer final : public Component {
  KV_COMPONENT(VideoPlayer)
 public:
  std::string clip;  // the folder under content/video
  bool isLooping = true;

  static constexpr int kMaxFrames = 600;
  static constexpr int kMaxSide = 1024;

  void Prepare();
  bool isPrepared() const { return prepared_; }
  bool failed() const { return failed_; }
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  int frame() const { return frame_; }
  // The picture shown now; null before the clip is prepared.
  const Image* currentFrame() const { return prepared_ && size_t(frame_) < frames_.size() ? &frames_[size_t(frame_)] : nullptr; }
  int frameCount() const { return int(frames_.size()); }
  float frameRate() const { return fps_; }
  // The sprite the current frame is shown under.
  const std::string& texture() const { return texture_; }

  void onCreate() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  void fail(const std::string& why);
  void show(int index);
  std::vector<Image> frames_;
  int wanted_ = 0;  // frames clip.json declares
  float fps_ = 0;
  bool preparing_ = false, prepared_ = false, failed_ = false, playing_ = false;
  int frame_ = 0;
  double clock_ = 0;
  std::string texture_;
};

}  // namespace kv
