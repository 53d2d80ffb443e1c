// The local game service as the executable installs it: its database in the data folder
// (a damaged one moved aside by a real run), the fault chosen by option or preference,
// and a headless run that never waits on an account chooser nobody can see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/services/game_service_store.h"
#include "tests/support/run_command.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs the real executable as a separate process. Runs within one test share the data folder, so
// what one run stores the next one finds.
struct GameServiceCli : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // The process id and the test's name together keep tests apart even when they run at the same
    // time.
    dir = (fs::temp_directory_path() / ("kv-gs-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Error output is folded into standard output, so r.out holds both streams. The arguments go to
  // the shell as they are, so a value the shell would split or interpret needs its own quotes.
  testing::CommandResult run(const std::string& args) {
    return testing::runCommand(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") + KV_KELVORA_BIN +
                               "' --headless --frames 30 --log info --data-dir '" + dir + "' --content-dir '" +
                               KV_SOURCE_DIR + "/content' " + args + " 2>&1");
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // is on disk before the next run starts. The fault is put into the JSON unescaped and must be a
  // plain word.
  void prefs(const std::string& fault) {
    std::ofstream(dir + "/prefs.json") << R"({"float": {}, "int": {"privacy": 1}, "text": {"GameServiceFault": ")" << fault
                                       << R"("}})";
  }
};

TEST_F(GameServiceCli, ADamagedDatabaseIsMovedAsideAndANewOneMade) {
  const std::string junk(3000, '#');
  std::ofstream(dir + "/game_service.db") << junk;
  auto r = run("");
  ASSERT_EQ(r.code, 0) << r.out;
  // Has to hold before the size is asked for, because file_size throws on a missing file. The
  // equal size then shows that the old bytes were kept.
  ASSERT_TRUE(fs::exists(dir + "/game_service.db.damaged-1")) << r.out;
  EXPECT_EQ(fs::file_size(dir + "/game_service.db.damaged-1"), junk.size());
  EXPECT_NE(r.out.find("moved aside"), std::string::npos) << r.out;
  // Opened after the run has ended. An empty movedAside() means this open accepted the file as it
  // stood, so the run itself had already made a good one.
  GameServiceStore s;
  ASSERT_TRUE(s.open(dir + "/game_service.db")) << s.error();
  EXPECT_TRUE(s.movedAside().empty());
  EXPECT_EQ(s.integrityCheck(), "ok");
}

TEST_F(GameServiceCli, TheOptionWinsOverThePreference) {
  prefs("timeout");
  auto r = run("");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("injected fault timeout"), std::string::npos) << r.out;
  // The preference still says timeout during this run, so the absence of that fault from the log
  // shows the option replaced it.
  r = run("--game-service-fault slow");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("injected fault slow"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("injected fault timeout"), std::string::npos) << r.out;
  // An unknown name is treated differently by source: in the preferences it is reported and the
  // run still ends with 0, as an option it ends the run with 2.
  prefs("sometimes");
  r = run("");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("'sometimes' is not a fault"), std::string::npos) << r.out;
  r = run("--game-service-fault sometimes");
  EXPECT_EQ(r.code, 2) << r.out;
}

TEST_F(GameServiceCli, HeadlessSignInFailsRatherThanWaitForAChooser) {
  auto r = run("--game-service-view chooser");
  // A failed sign-in is only logged; the run itself still succeeds.
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("sign-in failed: no account is signed in"), std::string::npos) << r.out;
  // A scripted account signs in without it, and is remembered in the database.
  r = run("--game-service-view chooser --game-service-account 'Ana,ana@example.com'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("signed in as Ana"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ana@example.com"), std::string::npos) << "no whole e-mail in the log";
  GameServiceStore s;
  ASSERT_TRUE(s.open(dir + "/game_service.db"));
  auto in = s.signedInAccount();
  // Checked first because the optional is dereferenced below.
  ASSERT_TRUE(in);
  EXPECT_EQ(s.account(*in)->email, "ana@example.com");
  // The option gave only a name and an address, yet the stored account has picture data too.
  EXPECT_FALSE(s.account(*in)->avatarPng.empty());
}

}  // namespace
}  // namespace kv
