// The autopilot end to end: the real binary plays rounds headless at two levels and
// difficulties with a fixed seed; every round must end by a rule and the summary must
// add up.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "tests/support/run_command.h"

namespace {

using Outcome = kv::testing::CommandResult;

Outcome kelvora(const std::string& args) {
  return kv::testing::runCommand(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") + KV_KELVORA_BIN +
                                 "' " + args + " --content-dir '" + std::string(KV_SOURCE_DIR) +
                                 "/content' --log error 2>&1");
}

std::string freshDir(const std::string& tag) {
  auto d = std::filesystem::temp_directory_path() / ("kv-autoplay-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}

struct Case {
  int level, difficulty, rounds;
};

TEST(Autoplay, RoundsEndByARuleAtTwoLevelsAndDifficulties) {
  const std::regex roundLine(
      R"(round (\d+) level=(\d+) difficulty=(\d+) rings=(\d+) gems=(\d+)/(\d+) coins=(\d+) falls=(\d+) )"
      R"(time_left=([0-9.]+) stars=([0-3]) end=(success|time_out|deads|Resign) frames=(\d+))");
  const std::regex summaryLine(R"(summary rounds=(\d+) success=(\d+) time_out=(\d+) deads=(\d+) resign=(\d+))");
  for (const Case& run : {Case{1, 1, 3}, Case{3, 2, 2}}) {
    SCOPED_TRACE("level " + std::to_string(run.level) + " difficulty " + std::to_string(run.difficulty));
    std::string dir = freshDir(std::to_string(run.level));
    Outcome r = kelvora("--headless --autoplay " + std::to_string(run.rounds) + " --seed 1 --level " +
                        std::to_string(run.level) + " --difficulty " + std::to_string(run.difficulty) +
                        " --data-dir '" + dir + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    int rounds = 0, summaries = 0;
    int ends[4] = {0, 0, 0, 0};
    while (std::getline(lines, line)) {
      std::smatch m;
      if (std::regex_match(line, m, roundLine)) {
        ++rounds;
        EXPECT_EQ(std::stoi(m[1]), rounds);
        EXPECT_EQ(std::stoi(m[2]), run.level);
        EXPECT_EQ(std::stoi(m[3]), run.difficulty);
        EXPECT_LE(std::stoi(m[5]), std::stoi(m[6])) << line;
        std::string way = m[11];
        ends[way == "success" ? 0 : way == "time_out" ? 1 : way == "deads" ? 2 : 3]++;
        EXPECT_NE(way, "Resign") << "the autopilot never resigns: " << line;
        if (way == "success") {
          EXPECT_EQ(m[5], m[6]) << line;
        }
      } else if (std::regex_match(line, m, summaryLine)) {
        ++summaries;
        EXPECT_EQ(std::stoi(m[1]), run.rounds);
        EXPECT_EQ(std::stoi(m[2]), ends[0]);
        EXPECT_EQ(std::stoi(m[3]), ends[1]);
        EXPECT_EQ(std::stoi(m[4]), ends[2]);
        EXPECT_EQ(std::stoi(m[5]), ends[3]);
      }
    }
    EXPECT_EQ(rounds, run.rounds) << r.out;
    EXPECT_EQ(summaries, 1) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/player.sav"));
  }
}

// Levels 3 and 4 hold the hazards (speed strips met against their push, live bands,
// sinking slabs; from 4 disappearing tiles met against their band and pushers) and, at
// these seeds, courses grown into themselves: the autopilot must still win most rounds,
// not merely end them.
struct HazardRun {
  int level, difficulty, seed;
};
class AutoplayHazards : public ::testing::TestWithParam<HazardRun> {};

TEST_P(AutoplayHazards, WinsMostRounds) {
  const HazardRun run = GetParam();
  std::string dir = freshDir("hazards" + std::to_string(run.level));
  Outcome r = kelvora("--headless --autoplay 6 --seed " + std::to_string(run.seed) + " --level " +
                      std::to_string(run.level) + " --difficulty " + std::to_string(run.difficulty) +
                      " --data-dir '" + dir + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(summary rounds=6 success=(\d+) )"))) << r.out;
  EXPECT_GE(std::stoi(m[1]), 4) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayHazards, ::testing::Values(HazardRun{3, 3, 1}, HazardRun{4, 2, 1}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

// The human-like player (arrow keys, a reaction delay) finishes rounds by the rules and
// wins most first-level rounds: a floor under the playability the steering must keep.
TEST(Autoplay, HumanLikePlayerWinsMostFirstLevelRounds) {
  Outcome r = kelvora("--headless --autoplay 3 --human --seed 1 --level 1 --data-dir '" + freshDir("human") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(summary rounds=3 success=(\d+) )"))) << r.out;
  EXPECT_GE(std::stoi(m[1]), 2) << r.out;
}

// The exact player wins first-level rounds at a phone's and a desktop's screen, where the
// stick's rectangle falls between whole pixels: its full tilt lies on the stick's edge,
// and a press there must still land on the stick once the round reads the finger on a
// whole pixel (else the ball stands still for the rest of the round).
TEST(Autoplay, WinsFirstLevelRoundsWhateverTheScreenSize) {
  for (const char* size : {"844x390", "1280x720"}) {
    SCOPED_TRACE(size);
    Outcome r = kelvora("--headless --autoplay 2 --seed 3 --size " + std::string(size) + " --data-dir '" +
                        freshDir(std::string("size") + size) + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("summary rounds=2 success=2 "), std::string::npos) << r.out;
  }
}

TEST(Autoplay, RefusesADifficultyOutsideTheGame) {
  Outcome r = kelvora("--headless --autoplay 1 --difficulty 7 --data-dir '" + freshDir("bad") + "'");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("1 to 4"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A new player's first run: the autopilot goes through the menu's first-run panels and
// its Play button for every round; with no lives it watches the advert; the week's
// goals on disk move with the rounds it plays.
TEST(Autoplay, PlaysFromTheMenuThroughItsButtonsAndTheWeekMoves) {
  std::string dir = freshDir("menu");
  Outcome r = kelvora("--headless --autoplay 3 --seed 1 --ads finished --data-dir '" + dir + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("summary rounds=3"), std::string::npos) << r.out;
  Outcome dump = kv::testing::runCommand("'" + std::string(KV_KELVORA_BIN) + "' save dump '" + dir + "/player.sav'");
  ASSERT_EQ(dump.code, 0) << dump.out;
  // Some goal of the week has a count above zero.
  EXPECT_TRUE(std::regex_search(dump.out, std::regex(R"("currentValue": [1-9])"))) << dump.out;
  Outcome prefs = kv::testing::runCommand("cat '" + dir + "/prefs.json'");
  EXPECT_NE(prefs.out.find("\"privacy\": 1"), std::string::npos) << "the privacy notice was accepted: " << prefs.out;
}

}  // namespace
