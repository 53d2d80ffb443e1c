// `kelvora --screenshot` as a user runs it without a display (SDL_VIDEODRIVER=offscreen in
// the tests), and the window's fallback to headless when no display exists at all.
#include "tests/support/run_command.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "engine/render/image.h"

namespace {

using Outcome = kv::testing::CommandResult;

// The env text goes in front of the quoted program, so it can be a plain assignment or a whole env
// -u command. Paths stand in single quotes to survive spaces, and 2>&1 joins error output to
// normal output in Outcome::out, where the tests look for messages.
Outcome run(const std::string& env, const std::string& args) {
  std::string cmd = env + " '" + KV_KELVORA_BIN + "' " + args + " --content-dir '" + KV_SOURCE_DIR + "/content' 2>&1";
  return kv::testing::runCommand(cmd);
}

// The name depends only on the process id, so tests run in one process get the same folder and
// each removes it at its end. A folder left behind by a failed ASSERT is simply used again.
std::filesystem::path scratch() {
  auto d = std::filesystem::temp_directory_path() / ("kv-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

TEST(Screenshot, WritesTheLastFrameAtTheAskedSize) {
  auto dir = scratch();
  auto png = (dir / "lab.png").string();
  Outcome r = run("SDL_VIDEODRIVER=offscreen", "--scene RenderLab --frames 3 --size 480x270 --screenshot '" + png +
                                                   "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  kv::Image img;
  std::string err;
  ASSERT_TRUE(kv::loadImage(png, img, &err)) << err << "\n" << r.out;
  EXPECT_EQ(img.width, 480);
  EXPECT_EQ(img.height, 270);
  // RenderLab's red block stands at +x, the blue one at -x: the picture is not mirrored.
  long redX = 0, redN = 0, blueX = 0, blueN = 0, skyN = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      // Columns are summed along with the count, so redX / redN is the mean column of the red
      // pixels.
      if (p[0] > 150 && p[1] < 80 && p[2] < 80) redX += x, ++redN;
      if (p[2] > 150 && p[0] < 90 && p[1] < 110) blueX += x, ++blueN;
      if (y < 6 && p[0] < 60 && p[1] < 60 && p[2] < 80) ++skyN;
    }
  // The block must cover more than a few stray pixels, and the mean below needs a count above
  // zero.
  ASSERT_GT(redN, 100) << r.out;
  ASSERT_GT(blueN, 100) << r.out;
  EXPECT_GT(redX / redN, img.width / 2);
  EXPECT_LT(blueX / blueN, img.width / 2);
  // Six rows of 480 pixels make 2880, and more than nine tenths of them, 2592, must be dark.
  EXPECT_GT(skyN, img.width * 6 * 9 / 10) << "the top of the picture should be dark space";
  std::filesystem::remove_all(dir);
}

TEST(Screenshot, FailuresAreNotReportedAsSuccess) {
  auto dir = scratch();
  Outcome zero = run("SDL_VIDEODRIVER=offscreen", "--scene RenderLab --frames 0 --screenshot '" + (dir / "a.png").string() +
                                                     "' --data-dir '" + dir.string() + "'");
  EXPECT_NE(zero.code, 0) << zero.out;
  EXPECT_NE(zero.out.find("at least one frame"), std::string::npos) << zero.out;
  // Only the scratch folder exists; the folders named below it are missing, so the picture cannot
  // be written.
  Outcome unwritable = run("SDL_VIDEODRIVER=offscreen", "--scene RenderLab --frames 1 --screenshot '" +
                                                            (dir / "no/such/folder/a.png").string() + "' --data-dir '" +
                                                            dir.string() + "'");
  EXPECT_EQ(unwritable.code, 1) << unwritable.out;
  EXPECT_NE(unwritable.out.find("cannot write the screenshot"), std::string::npos) << unwritable.out;
  std::filesystem::remove_all(dir);
}

TEST(Window, WithoutADisplayTheGameSaysSoAndRunsHeadless) {
  auto dir = scratch();
  // env -u removes the variables for this command alone, so a display or driver set on the machine
  // running the test cannot change the outcome.
  Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--scene RenderLab --frames 5 --data-dir '" +
                                                                              dir.string() + "'");
  // A missing display leads to a fallback and is no error, hence exit code 0.
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(headless)"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
