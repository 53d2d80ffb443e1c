/*
 * Loads a clip's frames from disk into memory and shows them as one sprite whose pixels are
 * replaced as time passes. Prepare checks the clip's name and clip.json, then onFrame reads one
 * picture per call until the declared number is reached. From then on Play lets onFrame advance a
 * clock, turn it into a frame index and pass that to show. An error on the way goes through fail,
 * which ends the preparation until Prepare is called again.
 */
#include "engine/ui/video_player.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/font.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace kv {

void VideoPlayer::onCreate() { texture_ = "video:" + std::to_string(gameObject().id()); }

// Drops the frames read so far, so a half-read clip is never played.
void VideoPlayer::fail(const std::string& why) {
  logWarn("video '" + clip + "': " + why);
  failed_ = true;
  preparing_ = false;
  frames_.clear();
}

void VideoPlayer::Prepare() {
  if (prepared_ || preparing_) return;
  failed_ = false;
  frames_.clear();
  // The clip's name stays inside the content's video folder.
  if (clip.empty() || clip.find('/') != std::string::npos || clip.find('\\') != std::string::npos || clip == "." ||
      clip == "..")
    return fail("not a clip name");
  const Content* content = world().service<Content>();
  if (!content) return fail("no content to read it from");
  std::string err;
  auto text = files::readFile(files::join(content->dir(), "video/" + clip + "/clip.json"), &err, 64 * 1024);
  if (!text) return fail("cannot read clip.json: " + err);
  // With exceptions off, bad JSON gives a value that is not an object, and a missing key reads as
  // null and fails the type tests.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.value("frames", nlohmann::json()).is_number_integer() ||
      !j.value("fps", nlohmann::json()).is_number())
    return fail("clip.json needs a whole number of frames and a rate");
  wanted_ = j["frames"].get<int>();
  fps_ = j["fps"].get<float>();
  if (wanted_ < 1 || wanted_ > kMaxFrames) return fail("frames out of range (1 to " + std::to_string(kMaxFrames) + ")");
  if (!(fps_ >= 1 && fps_ <= 60)) return fail("rate out of range (1 to 60)");
  if (j.contains("loop") && j["loop"].is_boolean()) isLooping = j["loop"].get<bool>();
  preparing_ = true;
}

void VideoPlayer::Play() {
  if (!prepared_) {
    logWarn("video '" + clip + "': played before it was prepared");
    return;
  }
  playing_ = true;
}

// The frames stay loaded. A clip that ended without looping needs this rewind before Play runs it
// from the start again.
void VideoPlayer::Stop() {
  playing_ = false;
  clock_ = 0;
  if (prepared_) show(0);
}

void VideoPlayer::show(int index) {
  if (index < 0 || size_t(index) >= frames_.size()) return;
  frame_ = index;
  const Image& f = frames_[size_t(index)];
  if (UiSystem* ui = uiSystem(world())) ui->sprites().setPixels(texture_, f.width, f.height, f.pixels.data());
}

void VideoPlayer::onFrame() {
  if (preparing_) {
    const Content* content = world().service<Content>();
    char name[32];
    // The count of frames already read is the number of the next one.
    std::snprintf(name, sizeof name, "frame_%03d.png", int(frames_.size()));
    Image img;
    std::string err;
    if (!content || !loadImage(files::join(content->dir(), "video/" + clip + "/" + name), img, &err))
      return fail(std::string("cannot read ") + name + ": " + err);
    if (img.width > kMaxSide || img.height > kMaxSide) return fail(std::string(name) + " is too large");
    if (!frames_.empty() && (img.width != frames_[0].width || img.height != frames_[0].height))
      return fail(std::string(name) + " differs in size from the first frame");
    frames_.push_back(std::move(img));
    if (int(frames_.size()) == wanted_) {
      preparing_ = false;
      prepared_ = true;
      show(0);
    }
    return;
  }
  if (!playing_ || frames_.empty()) return;
  clock_ += world().time().unscaledDeltaTime;
  int next = int(std::floor(clock_ * fps_));
  if (next >= int(frames_.size())) {
    if (!isLooping) {
      playing_ = false;
      show(int(frames_.size()) - 1);
      return;
    }
    // Keeps the remainder so that looping does not drift: 4 frames at 10 per second last 0.4 s, so
    // a clock of 0.45 becomes 0.05, frame 0. The modulo below guards against rounding up to the
    // frame count.
    clock_ = std::fmod(clock_, double(frames_.size()) / fps_);
    next = int(std::floor(clock_ * fps_)) % int(frames_.size());
  }
  // Uploads pixels only when the index changes, not on every game frame.
  if (next != frame_) show(next);
}

void VideoPlayer::onDestroy() { frames_.clear(); }

}  // namespace kv
