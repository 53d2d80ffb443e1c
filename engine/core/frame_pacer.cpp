/*
 * Picks a frame rate limit and holds a loop to it by sleeping until a deadline that moves on one
 * period per frame.
 */
#include "engine/core/frame_pacer.h"

#include <algorithm>

#include "engine/core/host.h"

namespace kv {

int resolveFrameCap(std::optional<int> requested, bool fromCommandLine, bool headless, bool vsync, int refreshHz) {
  if (headless) return fromCommandLine && requested && *requested > 0 ? std::min(*requested, 1000) : 0;
  if (requested && *requested >= 0) return std::min(*requested, 1000);
  if (vsync) return 0;
  return refreshHz > 0 ? refreshHz : 60;
}

FramePacer::FramePacer(Clock& clock, Sleep sleep) : clock_(clock), sleep_(std::move(sleep)) {
  if (!sleep_) sleep_ = [](double s) { host::sleep(s); };
}

void FramePacer::setCap(int fps) {
  cap_ = fps > 0 ? fps : 0;
  // The old deadline was spaced for the previous cap, so the next pace() sets a new one without
  // waiting.
  started_ = false;
}

double FramePacer::pace() {
  if (cap_ <= 0) return 0;
  const double period = 1.0 / cap_;
  double now = clock_.monotonicSeconds();
  if (!started_ || now - next_ > period) {
    // First frame, or a stall (loading, a dragged window): no burst of catch-up frames.
    started_ = true;
    next_ = now + period;
    return 0;
  }
  double wait = next_ - now;
  // Steps from the old deadline, not from now: at 50 fps, a frame 5 ms late leaves the next one 15
  // ms.
  next_ += period;
  if (wait <= 0) return 0;
  sleep_(wait);
  return wait;
}

}  // namespace kv
