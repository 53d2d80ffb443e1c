// Clock, files, preferences, random and rounding: the conventions the game relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {
namespace {

std::string tempDir(const char* name) {
  auto d = std::filesystem::temp_directory_path() / ("kv-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}

TEST(Clock, CalendarTicksAndFileTime) {
  // 2026-12-23 is a Wednesday.
  EXPECT_EQ(dayOfWeek({2026, 12, 23}), 3);
  EXPECT_EQ(dayOfWeek({1, 1, 1}), 1);  // 0001-01-01 was a Monday
  EXPECT_EQ(ticksOfDate({1970, 1, 1}), kUnixEpochTicks);
  EXPECT_EQ(ticksOfDate({1601, 1, 1}), kFileTimeEpochTicks);
  int64_t t = ticksFrom({2024, 2, 29, 23, 59, 58});
  auto p = partsOf(t);
  EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour, p.minute, p.second}),
            (std::vector<int>{2024, 2, 29, 23, 59, 58}));
  EXPECT_EQ(addDays({2024, 2, 28}, 2), (CivilDate{2024, 3, 1}));
  EXPECT_EQ(utcTicksFromFileTime(fileTimeFromUtcTicks(t)), t);
  ManualClock c(ticksFrom({2026, 12, 23, 23, 30, 0}), 2 * 3600 * kTicksPerSecond);
  EXPECT_EQ(c.localDate(), (CivilDate{2026, 12, 23}));
  EXPECT_EQ(dateOf(c.utcTicks()), (CivilDate{2026, 12, 23}));
}

TEST(Rounding, HalvesGoToEven) {
  struct Case {
    double in;
    int out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.51, 3}};
  for (auto& c : cases) EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
  EXPECT_DOUBLE_EQ(roundDigits(1.25, 1), 1.2);
  EXPECT_DOUBLE_EQ(roundDigits(1.35, 1), 1.4);
}

TEST(Random, BoundsFollowTheConvention) {
  Random r;
  r.seed(7);
  bool sawLo = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLo |= v == 3;
    float f = r.range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawLo);
  EXPECT_EQ(r.range(5, 5), 5);
  Random a, b;
  a.seed(42);
  b.seed(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(Files, AtomicWriteKeepsTheOldFileWhenAnyStageFails) {
  std::string dir = tempDir("files");
  std::string path = files::join(dir, "data.bin");
  ASSERT_TRUE(files::writeFileAtomic(path, "old contents"));
  for (const char* stage : {"open", "write", "fsync", "rename"}) {
    files::setFaultHookForTesting([stage](std::string_view s) { return s != stage; });
    auto r = files::writeFileAtomic(path, "new contents that must not half-land");
    files::setFaultHookForTesting(nullptr);
    EXPECT_FALSE(r.ok) << stage;
    EXPECT_FALSE(r.error.empty()) << stage;
    EXPECT_EQ(files::readFile(path).value_or(""), "old contents") << stage;
  }
  ASSERT_TRUE(files::writeFileAtomic(path, "new"));
  EXPECT_EQ(files::readFile(path).value_or(""), "new");
  // No temporary files left behind by the failed attempts.
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) count += e.is_regular_file();
  EXPECT_EQ(count, 1);
  std::string err;
  EXPECT_FALSE(files::readFile(files::join(dir, "missing"), &err));
  EXPECT_FALSE(err.empty());
}

TEST(Prefs, TypedValuesSurviveReopenAndDamagedFileFallsBackToDefaults) {
  std::string dir = tempDir("prefs");
  std::string path = files::join(dir, "prefs.json");
  {
    Prefs p;
    p.open(path);
    EXPECT_EQ(p.getInt("Lives", 5), 5);
    p.setInt("Lives", 3);
    p.setFloat("Volume", 0.25f);
    p.setString("Language", "lt");
  }
  Prefs p;
  p.open(path);
  EXPECT_EQ(p.getInt("Lives", 5), 3);
  EXPECT_FLOAT_EQ(p.getFloat("Volume"), 0.25f);
  EXPECT_EQ(p.getString("Language"), "lt");
  EXPECT_EQ(p.getString("Missing", "dflt"), "dflt");
  p.deleteAll();
  Prefs q;
  q.open(path);
  EXPECT_FALSE(q.hasKey("Lives"));

  ASSERT_TRUE(files::writeFileAtomic(path, "{not json"));
  std::vector<std::string> warnings;
  setLogSink([&](LogLevel l, const std::string& m) {
    if (l == LogLevel::Warning) warnings.push_back(m);
  });
  Prefs r;
  r.open(path);
  setLogSink(nullptr);
  EXPECT_EQ(r.getInt("Lives", 5), 5);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(Log, EmailsAreMasked) {
  EXPECT_EQ(maskEmails("signed in as ana.p@example.lt now"), "signed in as a****@example.lt now");
  EXPECT_EQ(maskEmails("no address @ here"), "no address @ here");
}

TEST(Transform, WorldPoseThroughParents) {
  World w;
  GameObject* a = w.createObject("a");
  GameObject* b = w.createObject("b", &a->transform());
  a->transform().setPosition({10, 0, 0});
  a->transform().setEulerAngles({0, 90, 0});
  b->transform().setLocalPosition({0, 0, 1});
  // +z turned 90 degrees about +y points to +x.
  Vec3 p = b->transform().position();
  EXPECT_NEAR(p.x, 11, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  EXPECT_NEAR(b->transform().forward().x, 1, 1e-5);
  b->transform().setParent(nullptr);
  EXPECT_NEAR(b->transform().position().x, 11, 1e-5) << "world pose kept on re-parenting";
  b->transform().rotateAround({10, 0, 0}, kUp, 90);
  EXPECT_NEAR(b->transform().position().z, -1, 1e-4);
  EXPECT_NEAR(b->transform().eulerAngles().y, 180, 1e-3);
  b->transform().lookAt(b->transform().position() + Vec3(0, 0, 5));
  EXPECT_NEAR(b->transform().forward().z, 1, 1e-5);
  // Euler order z, x, y: pitching then yawing.
  Quat q = quatFromEuler({30, 45, 60});
  Vec3 e = eulerFromQuat(q);
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 60, 1e-3);
}

}  // namespace
}  // namespace kv
