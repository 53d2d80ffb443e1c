// Clock, files, preferences, random and rounding: the conventions the game relies on.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// The process id keeps test runs going on at the same time apart. Anything left by an earlier run
// under the same id is removed first, because some tests count the files in the folder.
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
  // A leap day just before midnight exercises both the February rule and the split of the time of
  // day.
  int64_t t = ticksFrom({2024, 2, 29, 23, 59, 58});
  auto p = partsOf(t);
  EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour, p.minute, p.second}),
            (std::vector<int>{2024, 2, 29, 23, 59, 58}));
  // 2024 is a leap year, so two days after 28 February is 1 March; in a common year it would be 2
  // March.
  EXPECT_EQ(addDays({2024, 2, 28}, 2), (CivilDate{2024, 3, 1}));
  EXPECT_EQ(utcTicksFromFileTime(fileTimeFromUtcTicks(t)), t);
  // 23:30 local time at two hours ahead is 21:30 UTC, so both dates are the 23rd.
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
  // 1.25 is exact in binary, a true tie that goes to the even digit 2. For 1.35 the even digit is
  // 4, which is also the nearer one.
  EXPECT_DOUBLE_EQ(roundDigits(1.25, 1), 1.2);
  EXPECT_DOUBLE_EQ(roundDigits(1.35, 1), 1.4);
}

TEST(Random, BoundsFollowTheConvention) {
  Random r;
  r.seed(7);
  bool sawLo = false;
  for (int i = 0; i < 2000; ++i) {
    // Whole-number ranges leave out the upper bound, so only 3, 4 and 5 may appear; the float
    // range below may return either end.
    int v = r.range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLo |= v == 3;
    float f = r.range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawLo);
  // An empty range returns its lower bound.
  EXPECT_EQ(r.range(5, 5), 5);
  Random a, b;
  // Equal seeds must give equal sequences.
  a.seed(42);
  b.seed(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(Files, AtomicWriteKeepsTheOldFileWhenAnyStageFails) {
  std::string dir = tempDir("files");
  std::string path = files::join(dir, "data.bin");
  ASSERT_TRUE(files::writeFileAtomic(path, "old contents"));
  // The stages in the order writeFileAtomic reaches them. "dirsync" is not listed, because by then
  // the new file is in place and the write reports success.
  for (const char* stage : {"open", "write", "fsync", "rename"}) {
    files::setFaultHookForTesting([stage](std::string_view s) { return s != stage; });
    auto r = files::writeFileAtomic(path, "new contents that must not half-land");
    // The hook is shared by the whole process, so it is cleared before the results are checked.
    files::setFaultHookForTesting(nullptr);
    EXPECT_FALSE(r.ok) << stage;
    EXPECT_FALSE(r.error.empty()) << stage;
    EXPECT_EQ(files::readFile(path).value_or(""), "old contents") << stage;
  }
  ASSERT_TRUE(files::writeFileAtomic(path, "new"));
  EXPECT_EQ(files::readFile(path).value_or(""), "new");
  // No temporary files left behind by the failed attempts.
  int count = 0;
  // Only data.bin may remain; a leftover temporary file would raise the count to 2.
  for (auto& e : std::filesystem::directory_iterator(dir)) count += e.is_regular_file();
  EXPECT_EQ(count, 1);
  std::string err;
  EXPECT_FALSE(files::readFile(files::join(dir, "missing"), &err));
  EXPECT_FALSE(err.empty());
}

// Only regular files are read, and a pipe, folder or device never blocks the reader.
TEST(Files, ReadTellsMissingTooLargeAndSpecialFilesApart) {
  std::string dir = tempDir("files-read");
  std::string fifo = files::join(dir, "pipe");
  // Nothing ever writes to this pipe, so a blocking open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string big = files::join(dir, "big");
  // Exactly 100 bytes, to show that the limit is inclusive: 100 is accepted and 99 is not.
  ASSERT_TRUE(files::writeFileAtomic(big, std::string(100, 'x')));
  using S = files::ReadResult::Status;
  struct Case {
    std::string path;
    size_t max;
    S status;
    const char* says;
  } cases[] = {
      {big, 100, S::Ok, ""},
      {big, 99, S::TooLarge, "larger than 99 bytes"},
      {files::join(dir, "missing"), 100, S::Missing, "No such file"},
      {fifo, 100, S::Unreadable, "is a pipe, not a regular file"},
      {dir, 100, S::Unreadable, "is a folder, not a regular file"},
      {"/dev/zero", 100, S::Unreadable, "is a special file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    files::ReadResult r = files::read(c.path, c.max);
    EXPECT_EQ(r.status, c.status);
    // Searching for an empty text always succeeds, so the Ok case puts no demand on the error
    // here.
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_EQ(r.bytes.size(), c.status == S::Ok ? 100u : 0u);
  }
  std::string err;
  EXPECT_FALSE(files::readFile(fifo, &err));
  EXPECT_NE(err.find("not a regular file"), std::string::npos);
  // A read error on a regular file.
  files::setFaultHookForTesting([](std::string_view s) { return s != "read"; });
  // `big` is a healthy file, so only the injected failure can cause this status.
  EXPECT_EQ(files::read(big).status, S::Unreadable);
  files::setFaultHookForTesting(nullptr);

  // A preference file that is a pipe gives defaults at once.
  Prefs p;
  p.open(fifo);
  EXPECT_EQ(p.getInt("Lives", 5), 5);
}

TEST(Files, NoReplaceRenameAndCopyKeepWhatIsThere) {
  std::string dir = tempDir("files-keep");
  std::string a = files::join(dir, "a"), b = files::join(dir, "b"), c = files::join(dir, "c");
  ASSERT_TRUE(files::writeFileAtomic(a, "A"));
  ASSERT_TRUE(files::writeFileAtomic(b, "B"));
  // Both calls must refuse an existing target and leave its contents alone.
  EXPECT_FALSE(files::renameNew(a, b));
  EXPECT_FALSE(files::copyNew(a, b));
  EXPECT_EQ(files::readFile(b).value_or(""), "B");
  EXPECT_TRUE(files::copyNew(a, c));
  EXPECT_EQ(files::readFile(c).value_or(""), "A");
  EXPECT_EQ(files::readFile(a).value_or(""), "A");
  // Frees the name again, since renameNew would refuse it while the copy is there.
  ASSERT_TRUE(files::removeFile(c));
  EXPECT_TRUE(files::renameNew(a, c));
  EXPECT_FALSE(files::exists(a));
  EXPECT_EQ(files::readFile(c).value_or(""), "A");
}

TEST(Files, OneFolderLockAtATime) {
  std::string dir = tempDir("files-lock");
  {
    auto first = files::FolderLock::take(dir);
    ASSERT_TRUE(first.held()) << first.error;
    // Refused even within one process, because each take() opens the lock file anew and the lock
    // belongs to that opening.
    auto second = files::FolderLock::take(dir);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy);
    EXPECT_NE(second.error.find("in use by another running game"), std::string::npos);
    // The lock moves with the object; the emptied `first` must not release it when the scope ends.
    auto moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(files::FolderLock::take(dir).held());
  }
  EXPECT_TRUE(files::FolderLock::take(dir).held()) << "released with its holder";
  // Here the lock file cannot be created at all. `busy` stays false, which lets a caller tell this
  // from a folder in use.
  auto nowhere = files::FolderLock::take(files::join(dir, "no/such/folder"));
  EXPECT_FALSE(nowhere.held());
  EXPECT_FALSE(nowhere.busy);
}

TEST(Prefs, TypedValuesSurviveReopenAndDamagedFileFallsBackToDefaults) {
  std::string dir = tempDir("prefs");
  std::string path = files::join(dir, "prefs.json");
  {
    // The inner scope ends this object before the file is reopened, so the values below must come
    // from disk.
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
  // `p` is still open here, so deleteAll itself must have updated the file.
  Prefs q;
  q.open(path);
  EXPECT_FALSE(q.hasKey("Lives"));

  ASSERT_TRUE(files::writeFileAtomic(path, "{not json"));
  std::vector<std::string> warnings;
  // The sink refers to the local `warnings`, so it is removed before the test ends.
  setLogSink([&](LogLevel l, const std::string& m) {
    if (l == LogLevel::Warning) warnings.push_back(m);
  });
  Prefs r;
  r.open(path);
  setLogSink(nullptr);
  EXPECT_EQ(r.getInt("Lives", 5), 5);
  // A damaged file is reported once, not passed over silently.
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(Log, EmailsAreMasked) {
  // The first letter and the domain stay readable. An @ with no name or domain attached is left as
  // it is.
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
  // The parent stands at x = 10 and its turn carries the child's local +z onto +x, so 10 + 1 = 11.
  EXPECT_NEAR(p.x, 11, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  EXPECT_NEAR(b->transform().forward().x, 1, 1e-5);
  b->transform().setParent(nullptr);
  EXPECT_NEAR(b->transform().position().x, 11, 1e-5) << "world pose kept on re-parenting";
  b->transform().rotateAround({10, 0, 0}, kUp, 90);
  // The child sits 1 to the +x side of the pivot, and a quarter turn about up carries +x to -z.
  // Its own yaw grows from 90 to 180.
  EXPECT_NEAR(b->transform().position().z, -1, 1e-4);
  EXPECT_NEAR(b->transform().eulerAngles().y, 180, 1e-3);
  b->transform().lookAt(b->transform().position() + Vec3(0, 0, 5));
  EXPECT_NEAR(b->transform().forward().z, 1, 1e-5);
  // Euler order z, x, y: pitching then yawing.
  Quat q = quatFromEuler({30, 45, 60});
  // The angles must survive the round trip, which fails if the two conversions apply the axes in
  // different orders.
  Vec3 e = eulerFromQuat(q);
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 60, 1e-3);
}

}  // namespace
}  // namespace kv
