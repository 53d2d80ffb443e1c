// The shell through the executable: the game starts in the main menu in the language
// given on the command line, and its first frames show the doors, then the menu.
#include "tests/support/run_command.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "engine/core/files.h"
#include "engine/render/image.h"

namespace kv {
namespace {

using Outcome = kv::testing::CommandResult;

Outcome run(const std::string& args) {
  std::string cmd = std::string("'") + KV_KELVORA_BIN + "' " + args + " --content-dir '" + KV_SOURCE_DIR +
                    "/content' 2>&1";
  return kv::testing::runCommand(cmd);
}

class ShellCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / ("kv-shell-cli-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The privacy notice accepted, so the menu itself shows.
  void acceptPrivacy() { std::ofstream(dir_ + "/prefs.json") << R"({"float": {}, "int": {"privacy": 1}, "text": {}})"; }
  std::string dir_;
};

TEST_F(ShellCli, StartsInTheMainMenuInTheLanguageGivenAndRemembersIt) {
  Outcome r = run("--headless --frames 120 --seed 3 --lang lt --data-dir '" + dir_ + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("scene 'MainMenu' loaded"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Cannot find file!"), std::string::npos) << r.out;
  auto prefs = files::readFile(dir_ + "/prefs.json");
  ASSERT_TRUE(prefs.has_value());
  EXPECT_NE(prefs->find("localizedText_lt.json"), std::string::npos) << *prefs;
}

TEST_F(ShellCli, FirstFramesShowTheShutDoorsThenTheyOpenOntoThePlayButton) {
  acceptPrivacy();
  auto shot = [&](int frames) {
    std::string png = dir_ + "/f" + std::to_string(frames) + ".png";
    Outcome r = run("--screenshot '" + png + "' --scene MainMenu --frames " + std::to_string(frames) + " --data-dir '" +
                    dir_ + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    Image img;
    std::string err;
    EXPECT_TRUE(loadImage(png, img, &err)) << err;
    return img;
  };
  // A point on the play button, left of the doors' seam.
  auto orange = [](const Image& img) {
    if (img.empty()) return false;
    const uint8_t* p = img.at(img.width * 44 / 100, img.height * 57 / 100);
    return p[0] > 200 && p[1] > 130 && p[1] < 210 && p[2] < 110;
  };
  Image shut = shot(2);
  Image open = shot(90);
  ASSERT_FALSE(open.empty());
  EXPECT_FALSE(orange(shut)) << "the doors hide the menu while they are shut";
  EXPECT_TRUE(orange(open)) << "the open doors show the play button";
}

}  // namespace
}  // namespace kv
