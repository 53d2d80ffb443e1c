// The executable as a user starts it: exit codes, messages, a headless run of a scene.
#include "tests/support/run_command.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "engine/core/files.h"

namespace {

using Outcome = kv::testing::CommandResult;

// The binary path is quoted here but args goes to the shell as written, so a caller must put its
// own single quotes round a value that holds spaces. Standard error is merged into standard
// output, which lets the tests look for log lines and error messages in one string.
Outcome kelvora(const std::string& args) {
  std::string cmd = std::string("'") + KV_KELVORA_BIN + "' " + args + " 2>&1";
  return kv::testing::runCommand(cmd);
}

// The process id keeps test processes that run at once apart. Within one process each call gives
// the same folder, so a later run sees whatever an earlier one left there, and nothing here
// removes it.
std::string dataDir() {
  auto d = std::filesystem::temp_directory_path() / ("kv-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d.string();
}

TEST(Cli, HeadlessSceneRunsItsComponents) {
  Outcome r = kelvora("--headless --frames 300 --scene CoreDemo --seed 1 --data-dir '" + dataDir() +
                  "' --content-dir '" + std::string(KV_SOURCE_DIR) + "/content'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Heartbeat on 'Pulse' started"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("core demo alive at frame 300"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 s of game time"), std::string::npos) << r.out;
  // A find that ends at npos is a check for absence: the pacing line must not be printed when no
  // cap was given.
  EXPECT_EQ(r.out.find("frame rate held"), std::string::npos) << "headless runs are not paced unless asked";
  // Twelve frames held at 240 per second take about 0.05 s, so the paced run adds almost nothing
  // to the length of the test.
  Outcome paced = kelvora("--headless --frames 12 --fps-cap 240 --scene CoreDemo --data-dir '" + dataDir() +
                          "' --content-dir '" + std::string(KV_SOURCE_DIR) + "/content'");
  EXPECT_EQ(paced.code, 0) << paced.out;
  EXPECT_NE(paced.out.find("frame rate held at 240 per second"), std::string::npos) << paced.out;
}

TEST(Cli, BadOptionsExitTwoWithAMessage) {
  struct Case {
    const char* args;
    // A fragment of the output, not the whole of it, so the wording around it may change freely.
    const char* message;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--frames", "--frames needs a value"},
      {"--frames ten", "--frames needs a whole number"},
      {"--seed -3", "--seed needs a whole number"},
      {"--lang fr", "--lang must be es, en or lt"},
      {"--size 100", "--size needs WIDTHxHEIGHT"},
      {"--fps-cap -1", "--fps-cap needs frames per second from 0 to 1000"},
      {"--fps-cap fast", "--fps-cap needs frames per second from 0 to 1000"},
      {"--headless=yes", "--headless takes no value"},
      {"--autoplay 2 --difficulty 7", "--difficulty needs a number from 1 to 4"},
      {"--ads sometimes", "--ads must be finished, skipped, failed or unready"},
      // A value never swallows the option after it.
      {"--data-dir --headless", "--data-dir needs a value (DIR), got the option '--headless'"},
      {"--screenshot --stats", "--screenshot needs a value (FILE), got the option '--stats'"},
      {"--headless --scene -x", "--scene needs a value (NAME), got the option '-x'"},
      {"--autoplay --level 2", "--autoplay needs a value (N), got the option '--level'"},
      // Numbers are plain decimal.
      {"--autoplay 2 --difficulty 0x2", "--difficulty needs a number from 1 to 4, got '0x2'"},
      {"--autoplay 2 --difficulty ' 2'", "--difficulty needs a number from 1 to 4, got ' 2'"},
      {"--autoplay 2 --difficulty 2e0", "--difficulty needs a number from 1 to 4, got '2e0'"},
      {"--autoplay 2 --difficulty inf", "--difficulty needs a number from 1 to 4, got 'inf'"},
      {"--frames +5", "--frames needs a whole number from 0, got '+5'"},
      {"--frames '5 '", "--frames needs a whole number from 0, got '5 '"},
      {"--autoplay 2 --level 0x2", "--level needs a level from 1, got '0x2'"},
      {"--autoplay 2 --level -5", "--level needs a level from 1, got '-5'"},
      {"--seed ' 7'", "--seed needs a whole number, got ' 7'"},
  };
  for (auto& c : cases) {
    // The shell strips the quotes in the table: ' 2' reaches the program as one argument with a
    // leading space, while an unquoted space would be lost in word splitting.
    Outcome r = kelvora(c.args);
    // Code 2 is for a command line that cannot be understood; a run refused for another reason,
    // such as the autopilot on a folder in use, ends with 1.
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(Cli, AdsOptionScriptsTheAdvertOutcome) {
  // The demo scene shows the advert once it is ready and logs the answer.
  const std::pair<const char*, const char*> cases[] = {
      {"finished", "AdvertProbe: finished"},
      {"skipped", "AdvertProbe: skipped"},
      {"failed", "AdvertProbe: failed"},
      {"unready", nullptr},
  };
  for (auto& [mode, line] : cases) {
    Outcome r = kelvora(std::string("--headless --frames 150 --scene AdvertLab --ads ") + mode + " --data-dir '" +
                        dataDir() + "' --content-dir '" + std::string(KV_SOURCE_DIR) + "/content'");
    EXPECT_EQ(r.code, 0) << mode << "\n" << r.out;
    // A null line marks the mode in which no answer may be logged at all.
    if (line) {
      EXPECT_NE(r.out.find(line), std::string::npos) << mode << "\n" << r.out;
    } else {
      // Only the prefix is searched for, so an answer of whatever kind fails the case, not just
      // the three outcomes named above.
      EXPECT_EQ(r.out.find("AdvertProbe:"), std::string::npos) << mode << "\n" << r.out;
    }
  }
}

TEST(Cli, HelpListsOptionsAndMissingSceneFails) {
  Outcome h = kelvora("--help");
  EXPECT_EQ(h.code, 0);
  for (const char* opt : {"--headless", "--frames", "--scene", "--data-dir", "--content-dir", "--seed", "--ads"})
    EXPECT_NE(h.out.find(opt), std::string::npos) << opt;
  Outcome m = kelvora("--headless --frames 5 --scene NoSuchScene --data-dir '" + dataDir() + "' --content-dir '" +
                  std::string(KV_SOURCE_DIR) + "/content'");
  // The exact code is left open here; what counts is that the run fails and its output names the
  // scene asked for.
  EXPECT_NE(m.code, 0);
  EXPECT_NE(m.out.find("NoSuchScene"), std::string::npos) << m.out;
}

}  // namespace

// A second game on a data folder in use saves nothing there; the autopilot, whose
// results would be lost, refuses to start.
TEST(Cli, ADataFolderInUseIsNotSavedOver) {
  // This test has a folder of its own instead of dataDir(), because it checks whether player.sav
  // exists and a file left by another run would spoil that. Clearing it first also covers
  // leftovers of an earlier process with the same id.
  auto dir = std::filesystem::temp_directory_path() / ("kv-cli-lock-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The test process itself plays the part of the first game: it holds the lock while the child
  // processes below try to use the folder.
  auto held = kv::files::FolderLock::take(dir.string());
  ASSERT_TRUE(held.held()) << held.error;
  std::string common = " --data-dir '" + dir.string() + "' --content-dir '" + std::string(KV_SOURCE_DIR) + "/content'";
  Outcome a = kelvora("--autoplay 1 --seed 1" + common);
  EXPECT_EQ(a.code, 1) << a.out;
  EXPECT_NE(a.out.find("is in use by another running game; the autopilot needs a data folder of its own"),
            std::string::npos)
      << a.out;
  // Unlike the autopilot, an ordinary run goes on and ends with 0, but it must say that progress
  // is not saved and leave no player.sav behind.
  Outcome m = kelvora("--headless --frames 120 --scene MiniGame --seed 1" + common);
  EXPECT_EQ(m.code, 0) << m.out;
  EXPECT_NE(m.out.find("this one runs without saving progress"), std::string::npos) << m.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "player.sav")) << "the round start was not saved";
  // Assigning an empty lock gives up the one held, so the folder is free before the next child
  // starts. Without this step the last run would be turned away like the first two.
  held = {};
  // The arguments are the same as in the blocked run, so the save file that appears now shows that
  // the lock alone kept it from being written before.
  Outcome free = kelvora("--headless --frames 120 --scene MiniGame --seed 1" + common);
  EXPECT_EQ(free.code, 0) << free.out;
  EXPECT_EQ(free.out.find("in use"), std::string::npos) << free.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "player.sav"));
  std::filesystem::remove_all(dir);
}
