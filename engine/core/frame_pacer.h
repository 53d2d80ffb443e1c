// Keeps the frame loop at a chosen rate when nothing else does (no vertical sync), so a
// menu does not spin a core at hundreds of frames per second. Time comes from an
// injectable Clock and the wait from an injectable sleep, so the pacing is testable
// without timing anything.
#pragma once
#include <functional>
#include <optional>

#include "engine/core/clock.h"

namespace kv {

// The rate a loop should hold, in frames per second (0: uncapped). `requested` is the
// player's choice: from the command line (`fromCommandLine`) or the preference store,
// negative or absent for "automatic". Automatic caps to the display's refresh rate
// (60 when the display does not say) unless vertical sync already paces the swaps.
// Headless runs are paced only when the command line asks for it.
int resolveFrameCap(std::optional<int> requested, bool fromCommandLine, bool headless, bool vsync, int refreshHz);

class FramePacer {
 public:
  using Sleep = std::function<void(double seconds)>;
  // `sleep` defaults to the thread sleeping for real.
  explicit FramePacer(Clock& clock, Sleep sleep = {});

  // 0 (or less) turns the pacing off.
  void setCap(int fps);
  int cap() const { return cap_; }

  // Call once per frame, after its work: waits out the rest of the frame's slot.
  // Deadlines follow each other a period apart, so short and long frames even out; a
  // loop that fell more than a frame behind starts afresh instead of racing to catch up.
  // Returns the seconds waited.
  double pace();

 private:
  Clock& clock_;
  Sleep sleep_;
  int cap_ = 0;
  double next_ = 0;
  bool started_ = false;
};

}  // namespace kv
