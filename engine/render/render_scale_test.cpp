// The automatic render scale: it steps down while frames miss their slot, not for a lone
// slow frame, and climbs back only when the larger picture would still fit.
#include "engine/render/render_scale.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

constexpr double kSlot = 1.0 / 60;

int run(RenderScaleGovernor& g, int frames, double work) {
  int pct = g.percent();
  for (int i = 0; i < frames; ++i) pct = g.frame(work);
  return pct;
}

// Frames whose work follows the share drawn, as where pixels are the cost.
double pixelBound(const RenderScaleGovernor& g, double atFull) {
  double s = g.percent() / 100.0;
  return atFull * s * s;
}

TEST(RenderScaleGovernor, StepsDownWhileFramesMissAndStopsAtHalf) {
  RenderScaleGovernor g;
  g.setBudget(kSlot);
  EXPECT_EQ(run(g, 29, kSlot * 4), 100) << "no decision before a window of frames";
  EXPECT_EQ(g.frame(kSlot * 4), 90);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(g.frame(pixelBound(g, kSlot * 4)), 90) << "a step is judged on frames after it";
  for (int i = 0; i < 1000; ++i) g.frame(pixelBound(g, kSlot * 4));
  EXPECT_EQ(g.percent(), kRenderScaleMin);
}

TEST(RenderScaleGovernor, AStepThatDoesNotPayIsTakenBackForGood) {
  RenderScaleGovernor g;
  g.setBudget(kSlot);
  // Pixels pay down to 80%; below that the stretch costs what the smaller picture saves.
  auto work = [&] { return g.percent() >= 80 ? pixelBound(g, kSlot * 2) : pixelBound(g, kSlot * 2) * 1.3; };
  for (int i = 0; i < 2000; ++i) g.frame(work());
  EXPECT_EQ(g.percent(), 80);
  EXPECT_EQ(g.floor(), 80);
}

TEST(RenderScaleGovernor, ALoneHitchOrSlackFramesChangeNothing) {
  RenderScaleGovernor g;
  g.setBudget(kSlot);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(g.frame(i % 10 == 0 ? kSlot * 3 : kSlot * 0.9), 100) << i;
  // Just inside the slot (timer jitter) is not a miss.
  EXPECT_EQ(run(g, 300, kSlot * 1.03), 100);
}

TEST(RenderScaleGovernor, ClimbsBackOnlyWhenTheLargerPictureFits) {
  RenderScaleGovernor g;
  g.setBudget(kSlot);
  run(g, 30, kSlot * 1.5);
  run(g, 30, kSlot * 1.2);
  ASSERT_EQ(g.percent(), 80);
  // 0.8 of the slot at 80% would be 1.0 of it at 90% (area 81/64): too tight, it stays.
  EXPECT_EQ(run(g, 600, kSlot * 0.8), 80);
  // Half the slot leaves room: back to full scale one step at a time, a settling time apart.
  auto framesUntilChange = [&] {
    int n = 0, from = g.percent();
    while (g.percent() == from && n < 1000) g.frame(kSlot * 0.5), ++n;
    return n;
  };
  EXPECT_LE(framesUntilChange(), RenderScaleGovernor::kSettle);
  EXPECT_EQ(g.percent(), 90);
  EXPECT_EQ(framesUntilChange(), RenderScaleGovernor::kSettle);
  EXPECT_EQ(g.percent(), 100);
  EXPECT_EQ(run(g, 600, kSlot * 0.1), 100);
}

TEST(RenderScaleSetting, ParsesAndSanitizesStoredValues) {
  EXPECT_EQ(parseRenderScale("auto"), kRenderScaleAuto);
  EXPECT_EQ(parseRenderScale("0"), kRenderScaleAuto);
  EXPECT_EQ(parseRenderScale("65"), 65);
  for (const char* bad : {"", "40", "101", "1e2", " 60", "60 ", "x"}) EXPECT_FALSE(parseRenderScale(bad)) << bad;
  const std::pair<int, int> stored[] = {{0, 0}, {50, 50}, {100, 100}, {49, 0}, {101, 0}, {-3, 0}};
  for (auto [in, out] : stored) EXPECT_EQ(sanitizeRenderScale(in), out) << in;
}

}  // namespace
}  // namespace kv
