// Frame-time percentiles from the fixed-size histogram against the exact ones.
#include "app/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace kv::app {
namespace {

double exact(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

TEST(DurationHistogram, PercentilesStayWithinHalfAPercentOfTheExactOnes) {
  // Mostly 16 ms frames, a slow tail and a few hitches, in no particular order.
  std::vector<double> samples;
  for (int i = 0; i < 200000; ++i) {
    double ms = 14 + (i * 7919 % 1000) / 250.0;
    if (i % 97 == 0) ms = 40 + (i % 13);
    if (i % 5003 == 0) ms = 900 + i % 7;
    if (i % 1001 == 0) ms = 0.0004;
    samples.push_back(ms);
  }
  DurationHistogram h;
  for (double s : samples) h.add(s);
  EXPECT_EQ(h.count(), samples.size());
  for (double p : {0.01, 0.1, 0.5, 0.9, 0.99, 0.999}) {
    double want = exact(samples, p);
    EXPECT_NEAR(h.percentile(p), want, want * 0.005 + 1e-9) << p;
  }
  EXPECT_DOUBLE_EQ(h.percentile(0), 0.0004);
  EXPECT_DOUBLE_EQ(h.percentile(1), 906);
}

TEST(DurationHistogram, EdgesReadAsTheSamplesThemselves) {
  DurationHistogram none;
  EXPECT_EQ(none.percentile(0.5), 0);

  DurationHistogram one;
  one.add(16.7);
  EXPECT_DOUBLE_EQ(one.percentile(0.5), 16.7);
  EXPECT_DOUBLE_EQ(one.percentile(0.99), 16.7);

  DurationHistogram same;  // every sample in one bin: the bin's middle is clamped to them
  for (int i = 0; i < 1000; ++i) same.add(3.25);
  EXPECT_DOUBLE_EQ(same.percentile(0.5), 3.25);

  DurationHistogram odd;  // beyond the top bin, and values that are no duration
  odd.add(5);
  odd.add(250000);
  odd.add(-1);
  odd.add(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(odd.count(), 4u);
  EXPECT_DOUBLE_EQ(odd.percentile(1), 250000);
  EXPECT_DOUBLE_EQ(odd.percentile(0), 0);
}

}  // namespace
}  // namespace kv::app
