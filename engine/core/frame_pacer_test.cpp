#include "engine/core/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// A loop on a manual clock: each frame "works" for the given seconds, then is paced; the
// pacer's sleep moves the clock.
struct PacedLoop {
  ManualClock clock;
  std::vector<double> waits;
  FramePacer pacer{clock, [this](double s) {
                     ASSERT_GT(s, 0);
                     clock.advanceSeconds(s);
                   }};
  double frame(double work) {
    clock.advanceSeconds(work);
    double w = pacer.pace();
    waits.push_back(w);
    return w;
  }
};

TEST(FramePacer, HoldsTheRateAndEvensOutALateFrame) {
  PacedLoop loop;
  loop.pacer.setCap(60);
  loop.frame(0.005);  // the first frame only starts the slots
  double start = loop.clock.monotonicSeconds();
  for (int i = 0; i < 60; ++i) {
    // Every tenth frame overruns its slot by 8 ms; the next one is shortened to match.
    double w = loop.frame(i % 10 == 3 ? 0.025 : 0.004);
    if (i % 10 == 3) EXPECT_EQ(w, 0);
    if (i % 10 == 4) EXPECT_NEAR(w, 1.0 / 60 - 0.004 - (0.025 - 1.0 / 60), 1e-9);
  }
  EXPECT_NEAR(loop.clock.monotonicSeconds() - start, 1.0, 1e-9) << "60 frames take one second";
}

TEST(FramePacer, AStallStartsAfreshInsteadOfRacing) {
  PacedLoop loop;
  loop.pacer.setCap(50);
  for (int i = 0; i < 5; ++i) loop.frame(0.002);
  EXPECT_EQ(loop.frame(0.5), 0);  // a half-second hitch
  // No burst of unpaced frames to make up for it: the next frame has its full slot.
  EXPECT_NEAR(loop.frame(0.002), 0.02 - 0.002, 1e-9);
  EXPECT_NEAR(loop.frame(0.002), 0.02 - 0.002, 1e-9);
}

TEST(FramePacer, UncappedNeverWaits) {
  PacedLoop loop;
  for (int cap : {0, -5}) {
    loop.pacer.setCap(cap);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(loop.frame(0.001), 0);
  }
  // Changing the cap restarts the slots from the next frame.
  loop.pacer.setCap(100);
  EXPECT_EQ(loop.frame(0.001), 0);
  EXPECT_NEAR(loop.frame(0.001), 0.009, 1e-9);
}

TEST(FramePacer, CapFollowsTheChoiceTheDisplayAndTheMode) {
  struct Case {
    std::optional<int> requested;
    bool commandLine, headless, vsync;
    int refresh, cap;
  } cases[] = {
      {std::nullopt, false, false, false, 144, 144},  // automatic: the display's rate
      {std::nullopt, false, false, false, 0, 60},     // the display does not say
      {-1, false, false, false, 75, 75},              // stored "automatic"
      {std::nullopt, false, false, true, 60, 0},      // the swaps are already paced
      {30, false, false, true, 60, 30},               // a chosen rate holds with vsync too
      {0, true, false, false, 60, 0},                 // 0: uncapped on request
      {0, false, false, false, 60, 0},
      {std::nullopt, false, true, false, 60, 0},      // headless: never paced by default,
      {90, false, true, false, 60, 0},                // nor by a stored choice,
      {90, true, true, false, 60, 90},                // only when the command line asks
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveFrameCap(c.requested, c.commandLine, c.headless, c.vsync, c.refresh), c.cap)
        << (c.requested ? *c.requested : -99) << " cl " << c.commandLine << " headless " << c.headless << " vsync "
        << c.vsync << " refresh " << c.refresh;
}

}  // namespace
}  // namespace kv
