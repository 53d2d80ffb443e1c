#include "app/frame_stats.h"

#include <algorithm>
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

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void FrameStatsLog::add(const FrameStats& s) {
  frame_.push_back(s.totalMs);
  logic_.push_back(s.logicMs);
  physics_.push_back(s.physicsMs);
  render_.push_back(s.renderMs);
}

void FrameStatsLog::print() const {
  std::printf("stats frames=%zu frame_ms_p50=%.3f frame_ms_p99=%.3f logic_ms_p99=%.3f physics_ms_p99=%.3f "
              "render_ms_p99=%.3f peak_rss_mb=%.1f\n",
              frame_.size(), percentile(frame_, 0.5), percentile(frame_, 0.99), percentile(logic_, 0.99),
              percentile(physics_, 0.99), percentile(render_, 0.99), peakRssMb());
  std::fflush(stdout);
}

}  // namespace kv::app
