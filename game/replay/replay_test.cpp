// The replay format: what it stores comes back bit for bit, damaged or hostile bytes are
// refused without harm, and the store keeps the last rounds and each level's best.
#include "engine/core/files.h"
#include "game/replay/replay.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "engine/core/paths.h"
#include "game/replay/replay_store.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Compares bit patterns, since == would call 0 and -0 equal and a NaN different from itself.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Builds the fixed round that most tests below start from. No clock or random value goes into it,
// so a failure repeats with the same data.
Replay sample() {
  Replay r;
  r.buildId = replayBuildId();
  r.seed = 0x123456789abcdefull;
  r.recordedAtUtcTicks = 639'000'000'000'000'000;
  r.level = 7;
  r.difficulty = 3;
  r.screenWidth = 1600;
  r.screenHeight = 900;
  r.clock.time.time = 123.456789;
  r.clock.time.unscaledTime = 130.5;
  r.clock.time.fixedTime = 123.44;
  r.clock.time.deltaTime = 1.f / 60;
  r.clock.time.frameCount = 7777;
  r.clock.accumulator = 0.0123;
  r.prefs = {{"ControlType", ReplayPref::Type::Int, 0, 0, {}},
             {"Sensibility", ReplayPref::Type::Float, 0, 0.8125f, {}},
             {"Language", ReplayPref::Type::Text, 0, 0, "localizedText_lt.json"}};
  // The length is given because the leading zero byte would end a plain C string at once: 2 bytes,
  // 13 of text and 1 more make 16.
  r.profile = std::string("\0\1profile bytes\xff", 16);
  // Frame times: repeated, on the 1/8000 s grid, and off it.
  const float dts[] = {1.f / 60, 1.f / 60, 0.017125f, 0.0069444445f, 0.25f, 1.f / 30};
  for (int i = 0; i < 600; ++i) {
    ReplayFrame f;
    f.dt = dts[i % 6];
    RawInput& in = f.input;
    // Finger 0 is down for the first 30 of every 50 frames: Began at 0, Moved from 1 to 28, Ended
    // at 29, then 20 frames without it.
    if (i % 50 < 30) {
      RawInput::Finger t;
      t.id = 0;
      t.position = {100.f + i, 200.f - i * 2};
      t.phase = i % 50 == 0 ? TouchPhase::Began : i % 50 == 29 ? TouchPhase::Ended : TouchPhase::Moved;
      in.touches.push_back(t);
    }
    // A second finger with an id that does not follow on from the first. In frame 0 both are down,
    // in frame 35 this one is alone.
    if (i % 7 == 0) in.touches.push_back({3, {1200.f, 80.f}, TouchPhase::Stationary});
    if (i % 90 < 45) in.held.insert("w");
    // Odd multiples of 13 hold "space", even ones "gamepad a": frame 13 gives the first, frame 26
    // the second.
    if (i % 13 == 0) in.held.insert(i % 26 ? "space" : "gamepad a");
    in.stick = {i % 100 / 100.f, -0.5f};
    // Must run before the frame is stored, since touches and stick are later compared with what
    // was decoded. The fields set after it go in exactly as written.
    quantizeRawInput(in);
    in.mouse = {float(i % 640), 360.f};
    in.mousePresent = i > 10;
    // A single frame carries these inputs, so the round covers them both present and absent.
    if (i == 300) {
      in.hasAccel = true;
      in.accel = {0.1f, -0.2f, -0.97f};
      in.wheel = {0, 2};
      in.text = "ž";
    }
    r.frames.push_back(f);
  }
  // 7 and 16 share no factor, so the values run through all of 0 to 15 (0, 7, 14, 5 and so on)
  // before they repeat.
  for (int i = 0; i < 1000; ++i) r.ballHashes.push_back(static_cast<uint8_t>(i * 7 % 16));
  for (int i = 0; i < 100; ++i) r.path.push_back({i * 0.8f, 2 + (i % 10) * 0.1f, -i * 0.33f});
  r.outcome = {true, 3, 4, 12, 2, 1234, 17.25f, "success", {1.5f, -2.25f, 3.125f}, 599};
  return r;
}

TEST(ReplayFormat, WhatIsStoredComesBackBitForBit) {
  const Replay r = sample();
  auto back = decodeReplay(encodeReplay(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->buildId, r.buildId);
  EXPECT_EQ(back->seed, r.seed);
  EXPECT_EQ(back->recordedAtUtcTicks, r.recordedAtUtcTicks);
  EXPECT_EQ(back->level, 7);
  EXPECT_EQ(back->screenWidth, 1600);
  EXPECT_EQ(std::bit_cast<uint64_t>(back->clock.time.time), std::bit_cast<uint64_t>(r.clock.time.time));
  EXPECT_EQ(std::bit_cast<uint64_t>(back->clock.accumulator), std::bit_cast<uint64_t>(r.clock.accumulator));
  EXPECT_EQ(back->clock.time.frameCount, 7777);
  EXPECT_EQ(back->prefs, r.prefs);
  EXPECT_EQ(back->profile, r.profile);
  // An ASSERT, because the loop below indexes both lists with the same i.
  ASSERT_EQ(back->frames.size(), r.frames.size());
  for (size_t i = 0; i < r.frames.size(); ++i) {
    const RawInput &a = r.frames[i].input, &b = back->frames[i].input;
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_TRUE(sameBits(r.frames[i].dt, back->frames[i].dt));
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (size_t k = 0; k < a.touches.size(); ++k) {
      EXPECT_EQ(a.touches[k].id, b.touches[k].id);
      EXPECT_EQ(a.touches[k].phase, b.touches[k].phase);
      EXPECT_TRUE(sameBits(a.touches[k].position.x, b.touches[k].position.x));
      EXPECT_TRUE(sameBits(a.touches[k].position.y, b.touches[k].position.y));
    }
    EXPECT_EQ(a.held, b.held);
    EXPECT_EQ(a.stick, b.stick);
    EXPECT_EQ(a.mouse, b.mouse);
    EXPECT_EQ(a.mousePresent, b.mousePresent);
    EXPECT_EQ(a.hasAccel, b.hasAccel);
    if (a.hasAccel) EXPECT_EQ(a.accel, b.accel);
    EXPECT_EQ(a.wheel, b.wheel);
    EXPECT_EQ(a.text, b.text);
  }
  EXPECT_EQ(back->ballHashes, r.ballHashes);
  ASSERT_EQ(back->path.size(), r.path.size());
  // Path points are held to a distance below 0.01, not to equal bits as the frame times and
  // touches are.
  for (size_t i = 0; i < r.path.size(); ++i) EXPECT_LT(glm::length(back->path[i] - r.path[i]), 0.01f) << i;
  EXPECT_EQ(back->outcome, r.outcome);
}

// A replay kept by an earlier build reads back and writes out to the very same bytes:
// the format does not drift when its code is reworked.
TEST(ReplayFormat, AStoredReplayWritesBackByteForByte) {
  // The path starts from the source folder, so the file is found whatever the working directory
  // is.
  auto stored = files::readFile(std::string(KV_SOURCE_DIR) + "/tests/fixtures/replay/level1-success.kvr");
  ASSERT_TRUE(stored);
  std::string err;
  auto r = decodeReplay(*stored, &err);
  ASSERT_TRUE(r) << err;
  EXPECT_GT(r->frames.size(), 100u);
  EXPECT_TRUE(r->outcome.ended);
  // A round trip alone would still pass if encoder and decoder changed together; comparing with
  // bytes on disk catches that.
  EXPECT_EQ(encodeReplay(*r), *stored);
}

TEST(ReplayFormat, DamagedOrHostileBytesAreRefusedWithoutHarm) {
  const std::string good = encodeReplay(sample());
  struct Case {
    std::string bytes;
    const char* why;
  };
  // The first four bytes mark the file and the fifth is its version, so the second case spoils the
  // mark and the third only the version. Each `why` is a part of the error text that must come
  // back.
  const Case cases[] = {
      {"", "not a replay file"},
      {"KVRQ\x01" + good.substr(5), "not a replay file"},
      {good.substr(0, 4) + "\x02" + good.substr(5), "another format version"},
      {good.substr(0, good.size() - 3), "damaged"},
      {good + "x", "damaged"},
      {std::string(kMaxReplayBytes + 1, 'K'), "too big"},
  };
  // A scene is loaded by its name: a path or an empty name is no replay of the game's.
  for (const char* scene : {"../../etc/x", "Mini Game", "", "a/b"}) {
    Replay r = sample();
    r.scene = scene;
    std::string err;
    // The encoder writes such a name without complaint, so it is the decoder that has to turn it
    // down.
    EXPECT_FALSE(decodeReplay(encodeReplay(r), &err)) << scene;
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
  }
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(decodeReplay(c.bytes, &err)) << c.why;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
  }
  // Every cut and many flipped bytes: refused or decoded, never a crash or a hang.
  for (size_t n = 0; n < good.size(); n += 7) decodeReplay(good.substr(0, n));
  for (int i = 0; i < 3000; ++i) {
    std::string b = good;
    // The offset starts at 5 to leave the mark and version whole, so the damage reaches the code
    // behind those checks. The mask runs from 1 to 255 and is never 0, so each pass really changes
    // a byte.
    b[5 + (i * 7919) % (b.size() - 5)] ^= static_cast<char>(1 + i % 255);
    decodeReplay(b);
  }
}

// 3600 frames of 1/60 s make the minute, with 3000 hashes, or 50 for each second.
TEST(ReplayFormat, AMinuteOfSteadyPlayIsAFewKilobytes) {
  Replay r = sample();
  r.frames.clear();
  r.ballHashes.assign(3000, 5);
  for (int i = 0; i < 3600; ++i) {
    ReplayFrame f;
    f.dt = 1.f / 60;
    // The finger rests between small steps: x moves one pixel every 4 frames and y every 6, so
    // many frames repeat the one before.
    f.input.touches.push_back({0, {200.f + (i / 4) % 40, 200.f + (i / 6) % 30}, i ? TouchPhase::Moved : TouchPhase::Began});
    quantizeRawInput(f.input);
    r.frames.push_back(f);
  }
  // 16384 bytes over 3600 frames leaves about 4.5 bytes a frame with everything else included, so
  // repeated frames must cost very little.
  EXPECT_LT(encodeReplay(r).size(), 16u * 1024);
}

TEST(ReplayStoreTest, KeepsTheLastRoundsAndEachLevelsBest) {
  // The process id keeps test runs at the same time out of each other's folder, and what an
  // earlier run left is removed before the first round is kept.
  const std::string dir = (fs::temp_directory_path() / ("kv-replay-store-" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  // Needed before the first keep(), because the store works out its folder from the data folder on
  // each call.
  setDataDir(dir);
  Replay r = sample();
  const int scores[] = {100, 900, 300, 900, 50};
  // Five rounds more than the store holds, so rounds 0 to 4 are the ones dropped.
  for (int i = 0; i < ReplayStore::kKeepLast + 5; ++i) {
    r.recordedAtUtcTicks = 639'000'000'000'000'000 + i;
    r.level = 1 + i % 2;
    // Adding i keeps the 900s apart, so each level has one clear best: level 1 climbs through 906,
    // 908 and 916 to 918.
    r.outcome.score = scores[i % 5] + i;
    ASSERT_TRUE(ReplayStore::keep(r));
  }
  int rounds = 0;
  for (auto& e : fs::directory_iterator(ReplayStore::folder()))
    if (e.path().filename().string().rfind("round-", 0) == 0) ++rounds;
  EXPECT_EQ(rounds, ReplayStore::kKeepLast);
  auto bests = ReplayStore::bests();
  ASSERT_EQ(bests.size(), 2u);
  // Even rounds are level 1 (best: round 18, 900 + 18), odd ones level 2 (round 23).
  EXPECT_EQ(bests[0].level, 1);
  // Round 24 is also level 1 but scores only 50 + 24 = 74, so this shows too that a later, lower
  // round leaves the best alone.
  EXPECT_EQ(bests[0].score, 918);
  EXPECT_EQ(bests[1].level, 2);
  EXPECT_EQ(bests[1].score, 923);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv
