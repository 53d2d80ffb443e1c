// The sound bank against a small mixer of its own: names and prefixes, the complex
// sounds' curves, the exposed-parameter fade, pausing and snapshots.
#include <cmath>
#include <fstream>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "game/shell/audio_controller.h"
#include "tests/shell_support.h"

namespace kv::testing {
namespace {

// Each test builds a bank of sounds in a fresh world, calls the controller, steps frames and then
// looks at the audio sources or mixer values. SetUp writes a small mixer description to disk,
// loads it and registers three clips, so the tests depend on no game content. Sounds have to be in
// place before the object is finished, because that is when their sources are made and the
// play-on-awake ones start. Fades, curves and delays advance in frame(), which moves the test
// clock and the world by the same step.
class AudioBank : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    w_ = std::make_unique<World>();
    auto& m = w_->addSystem(std::make_unique<AudioMixer>(false));
    // A view into the mixer that w_ owns, so it must not be used after TearDown resets the world.
    mixer_ = &m;
    std::filesystem::create_directories(dir_ + "/audio");
    // The exposed parameter named master acts on the Sfx group, which rollingBall also drives.
    // That overlap lets the fade tests check that moving one leaves the other's value alone.
    std::ofstream(dir_ + "/audio/testmix.json") << R"({
      "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}, {"name": "Sfx", "parent": "Master"}],
      "exposed": {"rollingBall": {"group": "Sfx", "default": -80}, "music": {"group": "Music", "default": 0},
                  "master": {"group": "Sfx", "default": 0}},
      "snapshots": {"Paused": {"Music": -10}, "Unpaused": {"Music": 0}, "TotalPaused": {"Music": -80, "Sfx": -80}},
      "startSnapshot": "Unpaused"})";
    ASSERT_TRUE(m.load(dir_, "testmix"));
    for (const char* n : {"a", "b", "c"}) {
      auto clip = std::make_shared<AudioClip>();
      clip->name = n;
      // Longer than the tests let a one-shot play: the longest run is 70 frames, about 1.2
      // seconds, so a source that has stopped was stopped by the controller and did not run out.
      clip->samples.assign(AudioClip::kRate * 4, 0.1f);  // four seconds
      m.addClip(clip);
    }
  }
  void TearDown() override {
    w_.reset();
    ShellTest::TearDown();
  }
  Sound sound(const std::string& name, const std::string& clip = "a") {
    Sound s;
    s.name = name;
    s.clip = clip;
    s.mixerGroupName = "Sfx";
    return s;
  }
  // The returned controller belongs to the world. Its sounds keep the order given, so
  // sounds[i].source is the source of the i-th argument.
  AudioController* bank(std::vector<Sound> sounds) {
    GameObject* o = w_->createObject("Bank", nullptr, true);
    auto* a = o->addComponent<AudioController>();
    a->sounds = std::move(sounds);
    w_->finishBuilding(*o);
    return a;
  }
  void frame(double dt = 1.0 / 60) {
    clock_->advanceSeconds(dt);
    w_->frame(dt);
  }
  std::unique_ptr<World> w_;
  AudioMixer* mixer_ = nullptr;
};

// Two sounds share the name btn and a third merely begins with it, so a prefix match or a match of
// every duplicate would start a source that has to stay silent.
TEST_F(AudioBank, PlayFindsTheFirstExactNameAndWarnsAboutUnknownOnes) {
  auto* a = bank({sound("btn", "a"), sound("btn", "b"), sound("btnLong", "c")});
  a->Play("btn");
  EXPECT_TRUE(a->sounds[0].source->isPlaying());
  EXPECT_FALSE(a->sounds[1].source->isPlaying());
  EXPECT_FALSE(a->sounds[2].source->isPlaying());
  a->Stop("btn");
  EXPECT_FALSE(a->sounds[0].source->isPlaying());

  a->Play("nope");
  // The lookups word their warnings differently, and PlayComplex leaves the requested name out.
  // The texts are spelled as the controller logs them, so a change of wording there must be
  // repeated here.
  EXPECT_TRUE(logged("Sound: nopenot found!", LogLevel::Warning));
  a->PlayPauseDelayed("nope");
  EXPECT_TRUE(logged("Sound: nope not found!", LogLevel::Warning));
  a->PlayComplex("nope");
  EXPECT_TRUE(logged("Sound: COMPLEX not found!", LogLevel::Warning));
  a->PlayRandom("nope");
  EXPECT_TRUE(logged("Random Sound starting with: nopenot found!", LogLevel::Warning));
}

TEST_F(AudioBank, SetUpConfiguresOneSourcePerSoundAndStartsThoseThatPlayOnAwake) {
  Sound music = sound("music", "b");
  music.loop = true;
  music.playOnAwake = true;
  music.volume = 0.4f;
  music.mixerGroupName = "Music";
  Sound fx = sound("fx");
  fx.spatialBlend = 1;
  fx.minDistance = 2;
  fx.maxDistance = 30;
  auto* a = bank({music, fx});
  // One source per sound even though both use one object, so each keeps its own volume, group and
  // distance settings.
  ASSERT_EQ(a->gameObject().getComponents<AudioSource>().size(), 2u);
  AudioSource* m = a->sounds[0].source;
  EXPECT_TRUE(m->isPlaying());
  EXPECT_TRUE(m->loop);
  EXPECT_FLOAT_EQ(m->volume, 0.4f);
  EXPECT_EQ(m->outputGroupIndex(), mixer_->findGroup("Music"));
  AudioSource* f = a->sounds[1].source;
  EXPECT_FALSE(f->isPlaying());
  EXPECT_EQ(f->rolloffMode, RolloffMode::Linear);
  EXPECT_FLOAT_EQ(f->spatialBlend, 1);
  EXPECT_FLOAT_EQ(f->maxDistance, 30);
  // The test does not set these; they are the controller's default snapshot names and have to
  // exist in the mixer description.
  EXPECT_EQ(a->paused, "Paused");
  EXPECT_EQ(a->unpaused, "Unpaused");
}

TEST_F(AudioBank, ComplexFamiliesArePrefixesAndFollowTheirCurvesEveryFrame) {
  Sound init = sound("complexSpeedInit");
  init.volume = 0.5f;
  init.volControl.keys = {{0, 0}, {10, 1}};
  init.pitchControl.keys = {{0, 0.8f}, {10, 1.6f}};
  auto* a = bank({sound("complexBall"), init, sound("complexSpeedProgress"), sound("speed")});
  // Counts the names that begin with "complex"; "speed" does not, although it appears inside two
  // of the others in another case.
  EXPECT_EQ(a->allComplexSounds.size(), 3u);
  a->PlayComplex("complexSpeed");
  // The narrower prefix selects the Init and Progress sounds and leaves complexBall out.
  ASSERT_EQ(a->complexSounds.size(), 2u);
  EXPECT_FALSE(a->sounds[0].source->isPlaying());
  EXPECT_TRUE(a->sounds[1].source->isPlaying());
  EXPECT_TRUE(a->sounds[2].source->isPlaying());
  EXPECT_FALSE(a->sounds[3].source->isPlaying());

  a->setX(5);
  frame();
  EXPECT_NEAR(a->sounds[1].source->volume, 0.25f, 1e-5);  // 0.5 of the curve's 0.5
  // Halfway between the keys: 0.8 + 0.5 * (1.6 - 0.8) = 1.2. Pitch comes straight from its curve,
  // while volume is the curve times the sound's own volume.
  EXPECT_NEAR(a->sounds[1].source->pitch, 1.2f, 1e-5);
  a->setX(50);  // beyond the last key: held flat
  frame();
  EXPECT_NEAR(a->sounds[1].source->pitch, 1.6f, 1e-5);

  // A shorter prefix than the one played, so a single call stops the whole family.
  a->StopComplex("complex");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(a->sounds[i].source->isPlaying()) << i;
}

TEST_F(AudioBank, TestModePlaysEveryComplexSoundAndDrivesXFromTestX) {
  // Built by hand instead of through bank(), because testMode has to be set before finishBuilding
  // starts the sounds.
  GameObject* o = w_->createObject("Bank", nullptr, true);
  auto* a = o->addComponent<AudioController>();
  Sound c = sound("complexBall");
  c.pitchControl.keys = {{0, 1}, {4, 2}};
  a->sounds = {c, sound("plain")};
  a->testMode = true;
  a->testX = 2;
  w_->finishBuilding(*o);
  EXPECT_TRUE(a->sounds[0].source->isPlaying());
  EXPECT_FALSE(a->sounds[1].source->isPlaying());
  frame();
  EXPECT_FLOAT_EQ(a->x, 2);
  // testX of 2 is halfway between the keys at 0 and 4, so the pitch lies midway between 1 and 2.
  EXPECT_NEAR(a->sounds[0].source->pitch, 1.5f, 1e-5);
}

TEST_F(AudioBank, RandomFamilyPlaysOneVariantWithItsCurvesApplied) {
  Sound w1 = sound("wall1"), w2 = sound("wall2", "b");
  // A curve with one key is flat, so the volume is 0.5 whatever x is.
  w1.volControl.keys = w2.volControl.keys = {{0, 0.5f}};
  auto* a = bank({w1, w2, sound("ground1")});
  int played[2] = {0, 0};
  for (int i = 0; i < 40; ++i) {
    a->PlayRandom("wall");
    ASSERT_EQ(a->randomSounds.size(), 2u);
    for (int k = 0; k < 2; ++k)
      if (a->sounds[k].source->isPlaying()) {
        ++played[k];
        EXPECT_FLOAT_EQ(a->sounds[k].source->volume, 0.5f);
        // Stopped straight away so that the next round counts just the variant it started itself.
        a->sounds[k].source->stop();
      }
    EXPECT_FALSE(a->sounds[2].source->isPlaying());
  }
  EXPECT_EQ(played[0] + played[1], 40);
  // If both variants are equally likely, one of them coming up five times or fewer in 40 plays is
  // about a one in a million event, so the test stays stable without a fixed seed.
  EXPECT_GT(played[0], 5);
  EXPECT_GT(played[1], 5);
}

TEST_F(AudioBank, ExposedParameterApproachesItsTargetByAFixedFractionAndStopsWhenItRoundsThere) {
  auto* a = bank({sound("x")});
  ASSERT_TRUE(mixer_->setFloat("rollingBall", -80));
  a->ChangeExposedVolume("rollingBall", 0, 10);
  frame();
  float v = 0;
  ASSERT_TRUE(mixer_->getFloat("rollingBall", v));
  // The step is the rate times the frame time, 10 / 60 of the remaining distance: -80 goes to
  // -66.67, then to -55.56, which is 80 * (5/6)^2 below the target.
  EXPECT_NEAR(v, -80 + 80.0f / 6, 1e-3);  // one sixth of the way at 60 frames per second
  frame();
  ASSERT_TRUE(mixer_->getFloat("rollingBall", v));
  EXPECT_NEAR(v, -80 * (25.0f / 36), 1e-3);
  int n = 0;
  // The distance shrinks by 5/6 per frame and first drops below 0.5 after about 28 frames in all.
  // The cap of 200 keeps a fade that does not end from hanging the test.
  while (a->exposedTransition && n < 200) {
    frame();
    ++n;
  }
  EXPECT_FALSE(a->exposedTransition);
  ASSERT_TRUE(mixer_->getFloat("rollingBall", v));
  EXPECT_LE(std::fabs(v), 0.5f);
  EXPECT_GT(n, 10);

  // A new move of the same parameter replaces its move; an unknown parameter's move ends
  // on the next frame without touching the others.
  a->ChangeExposedVolume("rollingBall", -40, 10);
  a->ChangeExposedVolume("rollingBall", -80, 10);
  a->ChangeExposedVolume("nothing", 0, 10);
  frame();
  EXPECT_FALSE(a->isMoving("nothing"));
  EXPECT_TRUE(a->isMoving("rollingBall"));
  ASSERT_TRUE(mixer_->getFloat("rollingBall", v));
  // From about 0, one frame toward -80 gives -13.3, while toward -40 it would give -6.7. The first
  // fade may have ended up to 0.5 off its target, of which 5/6 remains, and the tolerance covers
  // that.
  EXPECT_NEAR(v, -80.0f / 6, 0.5f);  // toward -80, not -40
}

TEST_F(AudioBank, EachExposedParameterFadesOnItsOwnAndATimeOfZeroSetsAtOnce) {
  auto* a = bank({sound("x")});
  float v = 0;
  // Zero time: the value is there before any frame (a rate of 0 would never move it).
  a->ChangeExposedVolume("master", -6, 0);
  ASSERT_TRUE(mixer_->getFloat("master", v));
  EXPECT_FLOAT_EQ(v, -6);
  EXPECT_FALSE(a->isMoving("master"));

  // Two fades at once: starting the second leaves the first running to its own target.
  ASSERT_TRUE(mixer_->setFloat("rollingBall", -80));
  a->ChangeExposedVolume("music", -20, 10);
  a->ChangeExposedVolume("rollingBall", 0, 10);
  // exposedTransition stays true while any fade is running, so the loop ends when the slower of
  // the two has arrived.
  for (int i = 0; i < 200 && a->exposedTransition; ++i) frame();
  EXPECT_FALSE(a->exposedTransition);
  ASSERT_TRUE(mixer_->getFloat("music", v));
  EXPECT_NEAR(v, -20, 0.5f);
  ASSERT_TRUE(mixer_->getFloat("rollingBall", v));
  EXPECT_NEAR(v, 0, 0.5f);
  ASSERT_TRUE(mixer_->getFloat("master", v));
  EXPECT_FLOAT_EQ(v, -6);  // untouched by the rolling sound's moves

  // A rolling fade-out that starts while the volume is being set keeps the volume.
  a->ChangeExposedVolume("master", -12, 0);
  a->ChangeExposedVolume("rollingBall", -80, 1);
  frame();
  ASSERT_TRUE(mixer_->getFloat("master", v));
  EXPECT_FLOAT_EQ(v, -12);
  // At rate 1 a frame covers 1/60 of the distance, so this fade is still far from done.
  EXPECT_TRUE(a->isMoving("rollingBall"));
}

TEST_F(AudioBank, PauseChoosesTheSnapshotFromTheTimeScale) {
  auto* a = bank({sound("x")});
  // Slow motion is not a pause: half speed picks the Unpaused snapshot, and just a time scale of
  // zero picks Paused.
  w_->time().timeScale = 0.5f;
  a->Pause();
  EXPECT_EQ(mixer_->currentSnapshot(), "Unpaused");
  w_->time().timeScale = 0;
  a->Pause();
  EXPECT_EQ(mixer_->currentSnapshot(), "Paused");
  a->TransitionTo("TotalPaused");
  EXPECT_EQ(mixer_->currentSnapshot(), "TotalPaused");
  // An unknown name is logged as a warning and the call returns normally.
  a->TransitionTo("NoSuchSnapshot");
  EXPECT_TRUE(logged("NoSuchSnapshot", LogLevel::Warning));
}

TEST_F(AudioBank, PlayPauseDelayedPlaysOutsideAPauseAndPausesAStillPlayingSoundAfterTheFade) {
  auto* a = bank({sound("complexSpeedEnd")});
  AudioSource* s = a->sounds[0].source;

  // Paused and not playing: nothing now, nothing after the delay.
  w_->time().timeScale = 0;
  a->PlayPauseDelayed("complexSpeedEnd");
  EXPECT_FALSE(s->isPlaying());
  // 90 frames are 1.5 seconds, longer than the pause delay, so a pause or start that was wrongly
  // scheduled would have shown by now.
  for (int i = 0; i < 90; ++i) frame();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(s->isPaused());

  // Running: it plays at once.
  w_->time().timeScale = 1;
  a->PlayPauseDelayed("complexSpeedEnd");
  EXPECT_TRUE(s->isPlaying());

  // Playing when the pause comes: paused once the pause transition time has passed.
  w_->time().timeScale = 0;
  a->PlayPauseDelayed("complexSpeedEnd");
  // The delay elapses although the time scale is zero, so it does not run on scaled time. It lies
  // between 30 frames, 0.5 seconds, and 70 frames, about 1.17 seconds.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(s->isPlaying()) << "still fading";
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_TRUE(s->isPaused());
}

TEST(CurveTest, InterpolatesBetweenKeysAndHoldsBeyondTheEnds) {
  Curve none;
  // A curve without keys gives 1, which leaves a volume unchanged when multiplied by it.
  EXPECT_FLOAT_EQ(none.evaluate(3), 1);
  Curve c{{{0, 1}, {2, 3}, {4, 3}, {6, 0}}};
  // Covers both flat ends, the keys themselves, the level stretch between 2 and 4, and two slopes:
  // x = 1 gives 2, and x = 5 gives 1.5, halfway from 3 down to 0.
  struct Case { float x, y; } cases[] = {{-5, 1}, {0, 1}, {1, 2}, {3, 3}, {5, 1.5f}, {6, 0}, {9, 0}};
  for (auto& k : cases) EXPECT_FLOAT_EQ(c.evaluate(k.x), k.y) << k.x;
}

}  // namespace
}  // namespace kv::testing
