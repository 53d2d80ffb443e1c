/*
 * Tests mixing, playback, synthesis and WAV coding without an audio device. The fixture loads the
 * game's real mixer content into a World and adds a generated tone, so blocks are mixed directly
 * inside world.frame() and the meters can be read straight after. Expected values follow from
 * counted frames of 1/60 s, while the positions test uses uneven ones and compares two whole runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/register.h"
#include "engine/audio/synth.h"
#include "engine/core/files.h"

namespace kv {
namespace {

// The environment variable wins; otherwise the content folder in the source tree is used.
std::string contentDir() { return std::getenv("KV_CONTENT_DIR") ? std::getenv("KV_CONTENT_DIR") : KV_SOURCE_DIR "/content"; }

// A sine at half amplitude, lasting one second by default. The playback tests work out their
// timings from that length.
std::shared_ptr<AudioClip> tone(const std::string& name, float seconds = 1) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.resize(size_t(seconds * AudioClip::kRate));
  for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = 0.5f * std::sin(i * 0.05f);
  return c;
}

// The tone is added after load() and found by clip() in the mixer's own map, so these tests need
// no sound file for it.
struct AudioFixture : ::testing::Test {
  World world;
  AudioMixer* mixer = nullptr;
  void SetUp() override {
    auto m = std::make_unique<AudioMixer>(false);
    mixer = &world.addSystem(std::move(m));
    ASSERT_TRUE(mixer->load(contentDir(), "mixer"));
    mixer->addClip(tone("tone"));
  }
  // Returns a looping source that has not been started, so a test can set it up before calling
  // play().
  AudioSource* source(const std::string& group, Vec3 pos = {0, 0, 0}) {
    auto* o = world.createObject("Src");
    o->transform().setPosition(pos);
    auto* s = o->addComponent<AudioSource>();
    s->setOutputGroup(group);
    s->setClip(mixer->clip("tone"));
    s->loop = true;
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
  }
};

TEST_F(AudioFixture, MixerContentHasTheNamesTheGameUses) {
  for (auto* s : {"Paused", "Unpaused", "TotalPaused", "InitPaused", "Result"}) EXPECT_TRUE(mixer->hasSnapshot(s)) << s;
  for (auto* p : {"music", "sfx", "master", "rollingBall"}) EXPECT_TRUE(mixer->hasParameter(p)) << p;
  EXPECT_GE(mixer->findGroup("Music"), 0);
  EXPECT_EQ(mixer->findGroup("Master/Sfx/UI"), mixer->findGroup("UI"));
  // The ball applies the effects volume itself ("master"): under Sfx it would count twice.
  EXPECT_EQ(mixer->findGroup("Master/Ball"), mixer->findGroup("Ball"));
  float v;
  EXPECT_FALSE(mixer->getFloat("nope", v));
  EXPECT_FALSE(mixer->setFloat("nope", 0));
}

// Thirty frames are half of the one-second blend, so the level must lie between the two ends; 35
// more pass its end at about 1.08 s.
TEST_F(AudioFixture, SnapshotBlendsOverRealTimeAndReachesItsTarget) {
  auto* s = source("Music");
  s->play();
  frames(5);
  float before = mixer->meter("Music").rms;
  ASSERT_GT(before, 0.05f);
  // Scaled time stands still from here on, so the blend can finish only if it runs on unscaled
  // time.
  world.time().timeScale = 0;  // snapshots move while paused
  mixer->transitionTo("TotalPaused", 1.0f);
  frames(30);
  EXPECT_TRUE(mixer->inTransition());
  float mid = mixer->meter("Music").rms;
  EXPECT_LT(mid, before);
  EXPECT_GT(mid, 0);
  frames(35);
  EXPECT_FALSE(mixer->inTransition());
  EXPECT_EQ(mixer->currentSnapshot(), "TotalPaused");
  // Exact zero is expected, since a volume at the floor gives a gain of 0 and not merely a small
  // one.
  EXPECT_EQ(mixer->meter("Music").rms, 0);
  mixer->transitionTo("Unpaused", 0);
  frames(2);
  // The 5% margin is there because a block's RMS depends a little on which part of the sine it
  // covers.
  EXPECT_NEAR(mixer->meter("Music").rms, before, before * 0.05f);
}

TEST_F(AudioFixture, ExposedParametersInDecibelsScaleTheirGroupAndMinusInfinityIsSilence) {
  auto* s = source("Sfx");
  s->play();
  frames(3);
  float full = mixer->meter("Sfx").rms;
  // 20 * log10(0.5) is about -6.02 dB, which halves the amplitude and so the RMS.
  ASSERT_TRUE(mixer->setFloat("sfx", 20 * std::log10(0.5f)));
  frames(3);
  EXPECT_NEAR(mixer->meter("Sfx").rms, full * 0.5f, full * 0.02f);
  ASSERT_TRUE(mixer->setFloat("sfx", -INFINITY));
  frames(3);
  EXPECT_EQ(mixer->meter("Sfx").rms, 0);
  float v;
  ASSERT_TRUE(mixer->getFloat("sfx", v));
  // Minus infinity is stored as the floor, so reading the parameter back gives a finite number.
  EXPECT_EQ(v, -80);
}

// Covers distances inside the minimum, between the two, at the maximum and beyond it, for both
// roll-off modes.
TEST_F(AudioFixture, ThreeDRollOffByDistanceToTheListener) {
  auto* l = world.createObject("Ears");
  l->addComponent<AudioListener>();
  auto* s = source("Sfx", {0, 0, 0});
  s->spatialBlend = 1;
  s->minDistance = 2;
  s->maxDistance = 12;
  struct Case {
    RolloffMode mode;
    float distance, gain;
  } cases[] = {{RolloffMode::Linear, 1, 1},   {RolloffMode::Linear, 7, 0.5f},      {RolloffMode::Linear, 12, 0},
               {RolloffMode::Linear, 30, 0},  {RolloffMode::Logarithmic, 1, 1},    {RolloffMode::Logarithmic, 4, 0.5f},
               {RolloffMode::Logarithmic, 12, 2.f / 12}, {RolloffMode::Logarithmic, 40, 2.f / 12}};
  for (auto& c : cases) {
    s->rolloffMode = c.mode;
    s->transform().setPosition({0, 0, c.distance});
    EXPECT_NEAR(s->distanceGain(), c.gain, 1e-4) << int(c.mode) << " at " << c.distance;
  }
  s->spatialBlend = 0.5f;
  s->rolloffMode = RolloffMode::Linear;
  s->transform().setPosition({0, 0, 12});
  // Linear roll-off is 0 at the maximum distance, so half a blend leaves just the flat half: 1 -
  // 0.5 + 0.5 * 0 = 0.5.
  EXPECT_NEAR(s->distanceGain(), 0.5f, 1e-4);
  // A source to the listener's right is louder on the right.
  s->spatialBlend = 1;
  // Being 1.5 away is within the minimum distance of 2, so the roll-off is 1 and any difference
  // between the sides comes from panning.
  s->transform().setPosition({1.5f, 0, 0});
  s->play();
  std::vector<float> out(2 * 480);
  // Calls the mixer directly to get at the output samples, which the meters don't split by
  // channel.
  mixer->mix(world, 480, out.data());
  float lsum = 0, rsum = 0;
  for (int i = 0; i < 480; ++i) lsum += std::fabs(out[2 * i]), rsum += std::fabs(out[2 * i + 1]);
  EXPECT_GT(rsum, lsum * 3);
}

TEST_F(AudioFixture, SourcesPlayPauseStopAndLoop) {
  auto* s = source("Sfx");
  s->loop = false;
  s->pitch = 2;
  s->play();
  frames(15);  // 0.25 s at double pitch = 0.5 s of clip
  EXPECT_NEAR(s->time(), 0.5f, 0.05f);
  s->pause();
  frames(10);
  EXPECT_NEAR(s->time(), 0.5f, 0.05f);
  EXPECT_FALSE(s->isPlaying());
  // Half a second of clip is left, and 20 frames at double pitch cover 0.67 s, so the one-shot
  // runs out.
  s->play();  // resumes
  frames(20);
  EXPECT_FALSE(s->isPlaying()) << "a one-shot ends";
  s->loop = true;
  s->play();
  // 40 frames at double pitch cover 1.33 s, past the end of the one-second tone, so it must have
  // wrapped to be still playing.
  frames(40);
  EXPECT_TRUE(s->isPlaying());
  s->stop();
  EXPECT_EQ(s->time(), 0);
}

// A run nobody hears (a replay check) moves the sounds exactly as mixing them would: the
// game reads whether a sound still plays and where it is.
TEST(AudioPositions, PositionsOnlyPlaysTheSameAsMixing) {
  // The cases stop within the clip, run past a one-shot's end, and wrap a loop more than once.
  // Pitch 1 takes the whole-frame shortcut in advance(); 1.3 and 0.77 take its frame-by-frame
  // path.
  struct Case {
    bool loop;
    float pitch;
    float seconds;  // of frames
  } cases[] = {{false, 1, 0.7f}, {false, 1, 1.4f}, {true, 1, 2.6f}, {true, 1.3f, 2.6f}, {false, 0.77f, 1.9f}};
  for (const Case& c : cases) {
    std::vector<std::pair<bool, float>> seen[2];
    // Each pass gets its own World and mixer, so no position or leftover fraction of a frame
    // carries over from the first run.
    for (int only = 0; only < 2; ++only) {
      World world;
      auto& mixer = world.addSystem(std::make_unique<AudioMixer>(false));
      ASSERT_TRUE(mixer.load(contentDir(), "mixer"));
      mixer.addClip(tone("tone"));
      mixer.positionsOnly = only == 1;
      auto* s = world.createObject("Src")->addComponent<AudioSource>();
      s->setOutputGroup("Sfx");
      s->setClip(mixer.clip("tone"));
      s->loop = c.loop;
      s->pitch = c.pitch;
      s->play();
      // Uneven frames, as a real run has.
      for (int i = 0; i < int(c.seconds * 60); ++i) {
        // The two lengths differ, and 1/70 s is no whole number of samples at 48 kHz, so the
        // carried fraction is tested as well.
        world.frame(i % 3 == 0 ? 1.0 / 50 : 1.0 / 70);
        seen[only].push_back({s->isPlaying(), s->time()});
      }
    }
    // Compares the floats exactly, with no margin: a replay must see identical values, so a change
    // to the stepping in mixInto() has to be made in advance() too.
    EXPECT_EQ(seen[0], seen[1]) << "loop " << c.loop << " pitch " << c.pitch;
    // Guards against two runs that agree only because nothing moved.
    EXPECT_NE(seen[0].front(), seen[0].back());
  }
}

TEST(Synth, EverySoundOfTheGameIsMadeAndSoundsLikeSomething) {
  auto text = files::readFile(contentDir() + "/audio/sounds.json");
  ASSERT_TRUE(text);
  Json j = Json::parse(*text, nullptr, false, true);
  ASSERT_TRUE(j.is_object());
  // The names are written out, so a sound added to sounds.json is checked here only once it is
  // listed.
  for (const char* name : {"btn", "error", "gem", "coin", "time", "jump", "shieldOn", "shieldOff", "electric",
                           "complexBall", "complexSpeedInit", "complexSpeedProgress", "complexSpeedEnd",
                           "checkpointEnter", "electricSurface", "wall1", "elastic1", "ground1", "musicMenu",
                           "musicRound"}) {
    ASSERT_TRUE(j.contains(name)) << name;
    std::string err;
    auto clip = synthesize(name, j[name], err);
    ASSERT_TRUE(clip) << name << ": " << err;
    float peak = 0;
    for (float v : clip->samples) peak = std::max(peak, std::fabs(v));
    // The lower bound catches near silence; the upper one makes sure the peak stays below full
    // scale.
    EXPECT_GT(peak, 0.05f) << name;
    EXPECT_LE(peak, 0.91f) << name;
    // Made for its length alone (a replay check), it is as long, with no samples.
    auto measured = synthesize(name, j[name], err, true);
    ASSERT_TRUE(measured) << name;
    // Playback ends and loops by the frame count, so a clip made for its length alone must match
    // the real one to the frame.
    EXPECT_EQ(measured->frames(), clip->frames()) << name;
    EXPECT_TRUE(measured->samples.empty()) << name;
  }
  // Music loops run whole bars.
  std::string err;
  auto menu = synthesize("musicMenu", j["musicMenu"], err);
  // 32 beats at 96 a minute last 32 * 60 / 96 = 20 seconds.
  EXPECT_NEAR(menu->length(), 32 * 60.f / 96, 0.01);
  EXPECT_EQ(noteNumber("A4"), 69);
  EXPECT_EQ(noteNumber("C#3"), 49);
  // -1 marks a name that is no note. The recipe below has such a name, and the whole clip must
  // fail, not just that note.
  EXPECT_EQ(noteNumber("H2"), -1);
  EXPECT_FALSE(synthesize("bad", Json::parse(R"({"layers":[{"notes":[[0,"Q9",1]]}]})"), err));
}

// Three stereo frames including both extremes, 1 and -1, go through encoding and back, compared
// with a small margin for rounding.
TEST(Wav, RoundTripsAndRejectsJunk) {
  AudioClip c;
  c.channels = 2;
  c.samples = {0, 0.5f, -0.5f, 1, 0.25f, -1};
  std::string err;
  auto back = decodeWav(encodeWav(c), err);
  ASSERT_TRUE(back) << err;
  ASSERT_EQ(back->samples.size(), c.samples.size());
  for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(back->samples[i], c.samples[i], 1e-4);
  EXPECT_FALSE(decodeWav("RIFF\x10\0\0\0WAVEjunk", err));
  // 30 bytes end inside the standard WAV header, before any sample data, so decoding must fail and
  // not return an empty clip.
  std::string truncated = encodeWav(c).substr(0, 30);
  EXPECT_FALSE(decodeWav(truncated, err));
}

}  // namespace
}  // namespace kv
