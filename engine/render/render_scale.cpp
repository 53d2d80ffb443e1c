#include "engine/render/render_scale.h"

#include <algorithm>
#include <charconv>

namespace kv {

std::optional<int> parseRenderScale(const std::string& text) {
  if (text == "auto" || text == "0") return kRenderScaleAuto;
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text[0] == '-' || text[0] == '+') return std::nullopt;
  if (v < kRenderScaleMin || v > kRenderScaleMax) return std::nullopt;
  return v;
}

int sanitizeRenderScale(int stored) {
  return stored >= kRenderScaleMin && stored <= kRenderScaleMax ? stored : kRenderScaleAuto;
}

namespace {

double median(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last) {
  std::vector<double> v(first, last);
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

int RenderScaleGovernor::frame(double work) {
  recent_.push_back(work);
  // A frame misses when it ran past its slot (a little slack: timers and the swap jitter).
  const double missAt = budget_ * 1.05;
  const size_t n = recent_.size();
  if (n == static_cast<size_t>(kWindow) && beforeStep_ > 0) {
    const double after = median(recent_.begin(), recent_.end());
    const bool paid = after <= beforeStep_ * (1 - kMinGain);
    beforeStep_ = 0;
    if (!paid) {
      percent_ = std::min(kRenderScaleMax, percent_ + kRenderScaleStep);
      floor_ = percent_;
      recent_.clear();
      return percent_;
    }
  }
  if (n >= static_cast<size_t>(kWindow) && percent_ > floor_) {
    auto first = recent_.end() - kWindow;
    long misses = std::count_if(first, recent_.end(), [&](double t) { return t > missAt; });
    if (misses >= kMissesToLower) {
      beforeStep_ = median(first, recent_.end());
      percent_ = std::max(floor_, percent_ - kRenderScaleStep);
      recent_.clear();
      return percent_;
    }
  }
  if (n >= static_cast<size_t>(kSettle) && percent_ < kRenderScaleMax) {
    // The pixel work grows with the area: the slowest of the settled frames (bar a few)
    // scaled by the larger share's area must still leave a margin, or the step would be
    // taken back at once and the picture would pump.
    std::vector<double> last(recent_.end() - kSettle, recent_.end());
    std::nth_element(last.begin(), last.begin() + kSettle * 95 / 100, last.end());
    const double p95 = last[kSettle * 95 / 100];
    const double up = percent_ + kRenderScaleStep, ratio = (up * up) / (double(percent_) * percent_);
    if (p95 * ratio < budget_ * 0.85) {
      percent_ = std::min(kRenderScaleMax, percent_ + kRenderScaleStep);
      recent_.clear();
      return percent_;
    }
  }
  // Only the frames a decision looks at are kept.
  if (n > static_cast<size_t>(2 * kSettle)) recent_.erase(recent_.begin(), recent_.end() - kSettle);
  return percent_;
}

}  // namespace kv
