// The video player on clip folders written here: preparing reads a frame per game frame,
// playing follows real time at the clip's rate (also while the game is paused), loops or
// stops at the end, Stop rewinds, and a missing, damaged or outsized clip fails without
// showing anything.
#include "engine/ui/video_player.h"

#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Writes clips into a temporary folder named after the process id, so that test processes running
// side by side do not share files. The content service is registered before a test runs because
// Prepare and onFrame look it up in the world.
struct Video : uitest::UnitCanvas {
  fs::path dir = fs::temp_directory_path() / ("kv-video-" + std::to_string(::getpid()));
  ComponentRegistry registry;
  std::unique_ptr<Content> content;
  void SetUp() override {
    UnitCanvas::SetUp();
    // Silences the log, as the broken clips warn on purpose.
    setLogSink([](LogLevel, const std::string&) {});
    fs::create_directories(dir / "video");
    content = std::make_unique<Content>(world, registry, dir.string());
    world.setService<Content>(content.get());
  }
  void TearDown() override {
    setLogSink(nullptr);
    fs::remove_all(dir);
  }
  // A clip of `n` frames, frame i filled with grey level 10 * i.
  void writeClip(const std::string& name, int n, const std::string& json, int side = 4) {
    // The JSON is written as given and may disagree with the number of frames, which is how the
    // broken clips are made.
    fs::create_directories(dir / "video" / name);
    ASSERT_TRUE(files::writeFileAtomic((dir / "video" / name / "clip.json").string(), json));
    for (int i = 0; i < n; ++i) {
      Image img;
      img.width = img.height = side;
      // All four channels get the same byte, so reading the first one tells which frame is shown:
      // 10 means frame 1.
      img.pixels.assign(size_t(side) * side * 4, uint8_t(10 * i));
      char file[32];
      std::snprintf(file, sizeof file, "frame_%03d.png", i);
      ASSERT_TRUE(writePng((dir / "video" / name / file).string(), img));
    }
  }
  VideoPlayer* player(const std::string& clip) {
    auto* o = element("Clip", {100, 100});
    auto* p = o->addComponent<VideoPlayer>();
    p->clip = clip;
    return p;
  }
  // Gives 0 when there is no current frame, the same as for frame 0, so check isPrepared first.
  uint8_t shownGrey(VideoPlayer* p) {
    EXPECT_NE(uiSystem(world)->sprites().find(p->texture()), nullptr) << "shown under its sprite name";
    const Image* f = p->currentFrame();
    return f ? f->pixels[0] : 0;
  }
};

TEST_F(Video, PreparesAFramePerFramePlaysInRealTimeLoopsAndRewinds) {
  writeClip("four", 4, R"({"frames": 4, "fps": 10, "loop": true})");
  VideoPlayer* p = player("four");
  world.frame(0.02);
  p->Prepare();
  // Four frames need four updates after Prepare, so the first three must leave it unprepared.
  for (int i = 0; i < 3; ++i) {
    world.frame(0.02);
    EXPECT_FALSE(p->isPrepared()) << i;
  }
  world.frame(0.02);
  ASSERT_TRUE(p->isPrepared());
  EXPECT_EQ(p->frameCount(), 4);
  EXPECT_EQ(shownGrey(p), 0);
  world.time().timeScale = 0;  // a paused game: the menu's clip goes on
  p->Play();
  // At 10 frames per second the clock goes 0.15, 0.35, 0.45, giving frames 1 and 3, then past the
  // 0.4 s length and back to 0.
  world.frame(0.15);
  EXPECT_EQ(p->frame(), 1);
  EXPECT_EQ(shownGrey(p), 10);
  world.frame(0.2);
  EXPECT_EQ(p->frame(), 3);
  world.frame(0.1);
  EXPECT_EQ(p->frame(), 0) << "it loops";
  EXPECT_TRUE(p->isPlaying());
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->frame(), 0);
}

TEST_F(Video, AClipThatDoesNotLoopStopsOnItsLastFrame) {
  writeClip("once", 3, R"({"frames": 3, "fps": 10, "loop": false})");
  VideoPlayer* p = player("once");
  world.frame(0.02);
  p->Prepare();
  for (int i = 0; i < 3; ++i) world.frame(0.02);
  ASSERT_TRUE(p->isPrepared());
  p->Play();
  // One second in total, well past the clip's 0.3 s.
  for (int i = 0; i < 20; ++i) world.frame(0.05);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->frame(), 2);
}

TEST_F(Video, ABrokenClipFailsAndShowsNothing) {
  writeClip("short", 2, R"({"frames": 3, "fps": 10})");          // a frame missing
  writeClip("mixed", 0, R"({"frames": 2, "fps": 10})");
  {
    // The second picture differs in size from the first, so preparing fails on the second read.
    // The pixel counts are side times side times 4 channels.
    Image a, b;
    a.width = a.height = 4;
    a.pixels.assign(64, 1);
    b.width = b.height = 8;
    b.pixels.assign(256, 1);
    ASSERT_TRUE(writePng((dir / "video/mixed/frame_000.png").string(), a));
    ASSERT_TRUE(writePng((dir / "video/mixed/frame_001.png").string(), b));
  }
  // Refused on clip.json alone, so no pictures are needed.
  writeClip("many", 0, R"({"frames": 100000, "fps": 10})");
  writeClip("fast", 1, R"({"frames": 1, "fps": 1000})");
  writeClip("text", 0, "not json");
  // The last two names are refused before any file is read: one has a slash, the other is empty.
  for (const char* clip : {"short", "mixed", "many", "fast", "text", "absent", "../video", ""}) {
    SCOPED_TRACE(clip);
    VideoPlayer* p = player(clip);
    world.frame(0.02);
    p->Prepare();
    // Enough updates for the longest of these clips to reach its bad or absent frame, which is the
    // third read of "short".
    for (int i = 0; i < 5; ++i) world.frame(0.02);
    EXPECT_TRUE(p->failed());
    EXPECT_FALSE(p->isPrepared());
    // Play on an unprepared clip only warns and must not start it.
    p->Play();
    EXPECT_FALSE(p->isPlaying());
  }
}

}  // namespace
}  // namespace kv
