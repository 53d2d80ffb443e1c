// A notice that shows a text and fades out over `time` seconds of real time (it keeps
// fading while the game is paused), then removes its object.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

class NotificationPanel final : public Component {
  KV_COMPONENT(NotificationPanel)
 public:
  float time = 2;
  float alpha = 1;
  float alphaPortion = 0.5f;

  void init(const std::string& text);
  void init(const std::string& text, float seconds);
  void showPanel();
  void hidePanel();

  void onStart() override;
  void onFrame() override;

 private:
  void applyAlpha(float a);
};

}  // namespace kv
