// Frame-time statistics for --stats: one sample per frame, printed as the one line
// `stats frames=N frame_ms_p50=… frame_ms_p99=… logic_ms_p99=… physics_ms_p99=…
// render_ms_p99=… peak_rss_mb=…` when the program ends.
#pragma once
#include <vector>

#include "engine/core/world.h"

namespace kv::app {

class FrameStatsLog {
 public:
  void add(const FrameStats& s);
  void print() const;

 private:
  std::vector<double> frame_, logic_, physics_, render_;
};

// Peak resident memory of this process in MiB (0 where the system does not say).
double peakRssMb();
// Nearest-rank percentile, p in [0, 1]; 0 for no samples.
double percentile(std::vector<double> v, double p);

}  // namespace kv::app
