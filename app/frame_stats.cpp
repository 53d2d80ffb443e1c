/*
 * Collects frame durations in fixed-size histograms and prints percentiles from them. Each frame
 * adds one sample to each of four histograms, and print reads them back together with the
 * process's peak memory.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace kv::app {

double peakRssMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void DurationHistogram::add(double ms) {
  if (!(ms >= 0)) ms = 0;  // NaN and negatives count as nothing
  int bin = 0;
  // Bin 0 holds everything below kLowestMs, and the 1 + puts kLowestMs itself in bin 1. A 16.7 ms
  // sample lands in bin 978, whose middle is about 16.76.
  if (ms >= kLowestMs)
    bin = std::min(kBins - 1, 1 + static_cast<int>(std::log(ms / kLowestMs) / std::log(kRatio)));
  ++bins_[static_cast<size_t>(bin)];
  min_ = count_ == 0 ? ms : std::min(min_, ms);
  max_ = count_ == 0 ? ms : std::max(max_, ms);
  ++count_;
}

double DurationHistogram::percentile(double p) const {
  if (count_ == 0) return 0;
  p = std::clamp(p, 0.0, 1.0);
  // A zero-based rank, rounded to nearest: p 0.99 of 101 samples is rank 99, reached once more
  // than 99 samples are seen.
  uint64_t rank = static_cast<uint64_t>(p * static_cast<double>(count_ - 1) + 0.5);
  if (rank == 0) return min_;
  if (rank == count_ - 1) return max_;
  uint64_t seen = 0;
  int bin = 0;
  for (; bin < kBins; ++bin) {
    seen += bins_[static_cast<size_t>(bin)];
    if (seen > rank) break;
  }
  // The bin's middle on the logarithmic scale.
  double v = bin == 0 ? 0.0 : kLowestMs * std::pow(kRatio, bin - 0.5);
  // Keeps the bin's middle from leaving the range of real samples.
  return std::clamp(v, min_, max_);
}

void FrameStatsLog::add(const FrameStats& s) {
  frame_.add(s.totalMs);
  logic_.add(s.logicMs);
  physics_.add(s.physicsMs);
  render_.add(s.renderMs);
}

void FrameStatsLog::print() const {
  std::printf("stats frames=%llu frame_ms_p50=%.3f frame_ms_p99=%.3f logic_ms_p99=%.3f physics_ms_p99=%.3f "
              "render_ms_p99=%.3f peak_rss_mb=%.1f\n",
              static_cast<unsigned long long>(frame_.count()), frame_.percentile(0.5), frame_.percentile(0.99),
              logic_.percentile(0.99), physics_.percentile(0.99), render_.percentile(0.99), peakRssMb());
  std::fflush(stdout);
}

}  // namespace kv::app
