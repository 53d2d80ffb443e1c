// The autopilot through the tutorial end to end: the real binary, headless, starts in the
// tutorial, reads every dialog, plays every exercise through the on-screen controls, lets
// the last one run out of time once and plays it again, then plays the round the tutorial
// leads into. The analytics log records the tutorial's start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "tests/support/run_command.h"

namespace {

TEST(TutorialAutoplay, PlaysEveryStepRepeatsTheLastExerciseOnceAndThenARound) {
  auto dir = std::filesystem::temp_directory_path() / ("kv-tutorial-autoplay-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto r = kv::testing::runCommand(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") + KV_KELVORA_BIN +
                                   "' --headless --scene Tutorial --autoplay 1 --seed 1 --content-dir '" +
                                   std::string(KV_SOURCE_DIR) + "/content' --data-dir '" + dir.string() +
                                   "' --log error 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  std::smatch m;
  // Texts 0 to 7, then 9 (the repeat of the timed exercise), then 8; five exercises begun.
  EXPECT_TRUE(std::regex_search(r.out, m, std::regex(R"(tutorial texts=0,1,2,3,4,5,6,7,9,8 exercises=5 repeats=1 )")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, m, std::regex(R"(round 1 level=\d+ .* end=(success|time_out|deads) )"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, m, std::regex(R"(summary rounds=1 )"))) << r.out;

  std::ifstream log(dir / "analytics.jsonl");
  std::string line, events;
  while (std::getline(log, line))
    for (const char* e : {"Tutorial_started", "Tutorial_completed"})
      if (line.find(std::string("\"event\":\"") + e + "\"") != std::string::npos) events += std::string(e) + " ";
  EXPECT_EQ(events, "Tutorial_started Tutorial_completed ");
  std::filesystem::remove_all(dir);
}

}  // namespace
