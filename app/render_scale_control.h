// Carries the render-scale choice to the renderer every frame: --render-scale when given,
// else the "RenderScale" preference (read each frame, so a change in either settings panel
// shows at once). Automatic runs the governor on each frame's work time; where frame times
// mean nothing (screenshots, offscreen drawing) automatic draws at full scale, so pictures
// come out the same on a busy machine.
#pragma once
#include <optional>

#include "engine/render/render_scale.h"

namespace kv {
class Renderer;
}

namespace kv::app {

class RenderScaleControl {
 public:
  RenderScaleControl(Renderer& renderer, std::optional<int> fromCommandLine, bool governed)
      : renderer_(renderer), fromCommandLine_(fromCommandLine), governed_(governed) {}
  void setBudget(double seconds) { governor_.setBudget(seconds); }
  // After each frame, with the seconds it worked (the wait for its slot left out).
  void frame(double workSeconds);
  // The choice in force: kRenderScaleAuto or a percentage.
  int setting() const;
  int percent() const { return percent_; }

 private:
  Renderer& renderer_;
  std::optional<int> fromCommandLine_;
  bool governed_;
  bool wasAuto_ = false;
  int percent_ = kRenderScaleMax;
  RenderScaleGovernor governor_;
};

}  // namespace kv::app
