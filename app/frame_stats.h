// Frame-time statistics for --stats, printed as the one line
// `stats frames=N frame_ms_p50=… frame_ms_p99=… logic_ms_p99=… physics_ms_p99=…
// render_ms_p99=… peak_rss_mb=…` when the program ends. Samples go into fixed-size
// histograms, so a run of any length costs the same few kilobytes.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/world.h"

namespace kv::app {

// Durations in milliseconds in logarithmic bins 1% wide, from 1 µs to a minute (shorter
// ones count in the first bin, longer in the last). Percentiles are nearest-rank and
// within half a bin (0.5%) of the exact sample, never outside the smallest and largest.
class DurationHistogram {
 public:
  void add(double ms);
  // p in [0, 1]; 0 for no samples.
  double percentile(double p) const;
  uint64_t count() const { return count_; }

 private:
  static constexpr double kLowestMs = 0.001, kRatio = 1.01;
  static constexpr int kBins = 1802;  // kLowestMs * kRatio^1800 is past 60 s
  std::array<uint64_t, kBins> bins_{};
  uint64_t count_ = 0;
  double min_ = 0, max_ = 0;
};

class FrameStatsLog {
 public:
  void add(const FrameStats& s);
  void print() const;
  const DurationHistogram& frames() const { return frame_; }

 private:
  DurationHistogram frame_, logic_, physics_, render_;
};

// Peak resident memory of this process in MiB (0 where the system does not say).
double peakRssMb();

}  // namespace kv::app
