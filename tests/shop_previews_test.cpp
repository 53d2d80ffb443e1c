// `kelvora previews`, as the shop's pictures are made: one picture per skin and effect,
// clear around the subject, drawn from the round's own looks; and the pictures checked in
// under content/ui/shop are the ones the current looks give.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/previews_command.h"
#include "engine/render/image.h"
#include "tests/support/run_command.h"

namespace {

using kv::Image;

// Runs the built program's previews command as a separate process and judges it by its exit code,
// its output and the picture files it leaves. The picture tests draw into a scratch folder, then
// walk pictureNames() to load each expected file; one checks the shape of the result, the other
// compares it with the pictures in the source tree. Both are skipped where the machine cannot
// draw, and the argument test looks only at codes and messages.
kv::testing::CommandResult previews(const std::string& args) {
  // The arguments go into a shell command as they are, so callers must quote paths themselves.
  // Error output is merged into the normal output, which lets the tests search r.out for messages.
  std::string cmd = std::string("SDL_VIDEODRIVER=offscreen '") + KV_KELVORA_BIN + "' previews " + args +
                    " --content-dir '" + KV_SOURCE_DIR + "/content' 2>&1";
  return kv::testing::runCommand(cmd);
}

// The process id keeps test runs going on at the same time apart, and clearing the folder first
// removes leftovers from an earlier process with the same id.
std::filesystem::path scratch(const char* name) {
  auto d = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// Gives names such as marble_1.png and effect_trail_comet.png, which must equal what the command
// writes. Skins follow the program's own list, but the effects are listed here by hand, so a new
// effect must be added to be checked.
std::vector<std::string> pictureNames() {
  std::vector<std::string> names;
  for (auto& id : kv::app::kShopSkinIds) names.push_back("marble_" + id + ".png");
  for (const char* id : {"trail_comet", "trail_ion", "burst_star", "burst_prism"})
    names.push_back(std::string("effect_") + id + ".png");
  return names;
}

// Pixels hold four bytes each, with alpha last.
int alphaAt(const Image& img, int x, int y) { return img.at(x, y)[3]; }

TEST(ShopPreviews, OnePicturePerLookClearAroundIt) {
  auto dir = scratch("kv-previews");
  auto r = previews("--size 64 --out '" + dir.string() + "'");
  // Skips only when the command failed and said it cannot draw; any other failure goes on to the
  // assertion below.
  if (r.code != 0 && r.out.find("cannot draw") != std::string::npos) GTEST_SKIP() << "no GL here: " << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  std::map<std::string, Image> pics;
  for (auto& name : pictureNames()) {
    SCOPED_TRACE(name);
    Image img;
    std::string err;
    ASSERT_TRUE(kv::loadImage((dir / name).string(), img, &err)) << err << "\n" << r.out;
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(alphaAt(img, x, y), 0) << "a corner";
    long shown = 0;
    // Starts at the first alpha byte and steps one pixel at a time, leaving out nearly clear
    // pixels. The limit is 4096 / 100 = 40 in whole numbers, so at least 41 pixels must show.
    for (size_t i = 3; i < img.pixels.size(); i += 4) shown += img.pixels[i] > 40;
    EXPECT_GT(shown, 64 * 64 / 100) << "hardly anything drawn";
    if (name.starts_with("marble_")) EXPECT_EQ(alphaAt(img, 32, 32), 255) << "the ball is solid";
    pics[name] = img;
  }
  // Guards against every file being drawn with the same look, which the checks on single pictures
  // would not notice.
  EXPECT_NE(pics["marble_1.png"].pixels, pics["marble_3.png"].pixels);
  EXPECT_NE(pics["effect_trail_comet.png"].pixels, pics["effect_trail_ion.png"].pixels);
  std::filesystem::remove_all(dir);
}

TEST(ShopPreviews, BadArgumentsSayWhatIsWrong) {
  // A number that is refused, a value that is no number, an option without its value and an
  // unknown option.
  for (const char* args : {"--size 7", "--size big", "--out", "--colour red"}) {
    auto r = previews(args);
    EXPECT_EQ(r.code, 2) << args << ": " << r.out;
    EXPECT_NE(r.out.find("usage: kelvora previews"), std::string::npos) << args;
  }
  // The arguments are well formed here, but no folder can be made under /proc, so the code is 1
  // for a failed run and not 2 for wrong usage.
  auto r = previews("--out /proc/no-such-place");
  EXPECT_EQ(r.code, 1) << r.out;
}

// A changed look needs new pictures: run `kelvora previews` (it writes them into the
// content) and check them in.
TEST(ShopPreviews, CheckedInPicturesMatchTheLooks) {
  auto dir = scratch("kv-previews-now");
  // No size is given, so the command's default must match the size of the stored pictures.
  auto r = previews("--out '" + dir.string() + "'");
  if (r.code != 0 && r.out.find("cannot draw") != std::string::npos) GTEST_SKIP() << "no GL here: " << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  for (auto& name : pictureNames()) {
    SCOPED_TRACE(name);
    Image now, shipped;
    std::string err;
    ASSERT_TRUE(kv::loadImage((dir / name).string(), now, &err)) << err;
    ASSERT_TRUE(kv::loadImage(std::string(KV_SOURCE_DIR) + "/content/ui/shop/" + name, shipped, &err))
        << err << " (run `kelvora previews` and check the pictures in)";
    // Sizes must agree before the loop below, which uses one index for both pixel arrays.
    ASSERT_EQ(now.width, shipped.width);
    ASSERT_EQ(now.height, shipped.height);
    double diff = 0;
    // Averages the difference over all colour and alpha bytes, so small drawing differences pass.
    // A 64 by 64 picture has 16384 bytes, and its differences would have to add up to less than
    // 32768.
    for (size_t i = 0; i < now.pixels.size(); ++i) diff += std::abs(now.pixels[i] - shipped.pixels[i]);
    EXPECT_LT(diff / now.pixels.size(), 2.0) << "the picture is out of step with its look: run `kelvora previews`";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
