/*
 * Checks the local analytics log by writing events to real files and parsing them back. The tests
 * cover line format, unwritable paths, failed and short writes, a tail left by a crash, rotation
 * and a file system that is really full. The fixture gives each test an empty directory and
 * collects warnings through the log sink, while wholeLines decides whether a log is intact. Clock,
 * log sink and write hook are process-wide, so a test that sets one has to undo it.
 */
#include "engine/services/analytics_service.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {
namespace {

// Uses each call form once. 5000000000 does not fit in 32 bits, so a value narrowed on the way
// would show up in the last comparison.
TEST(LocalAnalyticsService, AppendsOneLinePerEventWithTypedParametersInOrder) {
  auto dir = std::filesystem::temp_directory_path() / ("kv-analytics-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "analytics.jsonl").string();
  std::filesystem::remove(path);
  setClock(std::make_shared<ManualClock>(ticksFrom({2026, 12, 23, 12, 30, 5})));

  LocalAnalyticsService s(path);
  s.logEvent("Tutorial_started");
  s.logEvent(analytics_names::kLevelUp, analytics_names::kParamLevel, 7);
  s.logEvent("AdsVideo", {AnalyticsParam::ofText("Type", "Waiting Time"), AnalyticsParam::ofText("Status", "Completed"),
                          AnalyticsParam::ofInt64("level", 5000000000LL)});

  auto text = files::readFile(path);
  ASSERT_TRUE(text);
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  // The loop leaves start just past the last newline, so the check after it fails if any
  // unterminated tail remains.
  for (size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(nlohmann::json::parse(text->substr(start, nl - start)));
  EXPECT_EQ(start, text->size()) << "every line ends with a newline";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "Tutorial_started");
  EXPECT_EQ(lines[0]["time"], "2026-12-23T12:30:05Z");
  EXPECT_TRUE(lines[0]["params"].empty());
  EXPECT_EQ(lines[1]["params"], nlohmann::json::parse(R"([{"name":"level","int32":7}])"));
  EXPECT_EQ(lines[2]["params"], nlohmann::json::parse(
                                    R"([{"name":"Type","text":"Waiting Time"},{"name":"Status","text":"Completed"},
                                        {"name":"level","int64":5000000000}])"));
  setClock(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(LocalAnalyticsService, AnUnwritableLogIsSwallowed) {
  LocalAnalyticsService s("/nonexistent-dir/analytics.jsonl");
  s.logEvent("login");  // must neither throw nor crash
  SUCCEED();
}

// Splits a log into its lines; false when a line is not whole JSON or the file does not
// end with a newline.
bool wholeLines(const std::string& text, std::vector<nlohmann::json>& out) {
  out.clear();
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    // The last argument turns parse exceptions off; a bad line comes back as a discarded value
    // instead.
    auto j = nlohmann::json::parse(text.substr(start, nl - start), nullptr, false);
    if (j.is_discarded()) return false;
    out.push_back(std::move(j));
  }
  // Empty text passes with no lines, so callers also check the count.
  return start == text.size();
}

// The sink captures this, so TearDown must take it out before the fixture is destroyed.
struct AnalyticsFile : ::testing::Test {
  std::string dir, path;
  std::vector<std::string> warnings;
  void SetUp() override {
    dir = (std::filesystem::temp_directory_path() / ("kv-analytics-file-" + std::to_string(::getpid()))).string();
    // The directory name depends only on the process id, so tests in one process share it and must
    // start by emptying it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = dir + "/analytics.jsonl";
    setLogSink([this](LogLevel l, const std::string& m) {
      if (l >= LogLevel::Warning) warnings.push_back(m);
    });
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early, so a hook that refers to dead locals cannot
    // reach the next test.
    LocalAnalyticsService::setWriteHookForTesting(nullptr);
    setLogSink(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string read(const std::string& p) { return files::readFile(p).value_or(""); }
};

TEST_F(AnalyticsFile, AFailedOrShortWriteLeavesOnlyWholeLines) {
  LocalAnalyticsService s(path);
  s.logEvent("first");
  // A full disk: part of the line goes out, then the device refuses the rest.
  struct Case {
    const char* what;
    int acceptBeforeFailing;  // calls that write half of what they are given
  } cases[] = {{"refused at once", 0}, {"short, then refused", 1}, {"two short writes, then refused", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    LocalAnalyticsService::setWriteHookForTesting([&](int fd, const char* data, size_t size) -> long {
      // Each accepted call writes half of what is left: of 200 bytes, two calls write 100 and 50,
      // and the third is refused. The minimum of 1 keeps a one-byte rest from becoming a
      // zero-length write.
      if (calls++ < c.acceptBeforeFailing) return ::write(fd, data, std::max<size_t>(1, size / 2));
      errno = ENOSPC;
      return -1;
    });
    warnings.clear();
    s.logEvent("lost", {AnalyticsParam::ofText("pad", std::string(200, 'x'))});
    LocalAnalyticsService::setWriteHookForTesting(nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No space left"), std::string::npos) << warnings[0];
    std::vector<nlohmann::json> lines;
    // Each case must end with the file as it began, so the cases do not build on one another.
    ASSERT_TRUE(wholeLines(read(path), lines)) << read(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "first");
  }
  s.logEvent("after");
  std::vector<nlohmann::json> lines;
  ASSERT_TRUE(wholeLines(read(path), lines)) << read(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["event"], "after");
}

TEST_F(AnalyticsFile, ALineLeftUnfinishedByACrashDoesNotSwallowTheNextOne) {
  ASSERT_TRUE(files::writeFileAtomic(path, "{\"event\":\"ok\"}\n{\"event\":\"cut of"));
  LocalAnalyticsService(path).logEvent("next");
  std::string text = read(path);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), '\n');
  // The search starts before the final newline and so finds the one that ends the previous line.
  auto lastLine = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_EQ(nlohmann::json::parse(lastLine)["event"], "next") << text;
}

// A line here takes 82 or 83 bytes, so twelve fit in 1000. Sixty events fill five files in turn,
// and only the last two, 36 to 47 and 48 to 59, remain.
TEST_F(AnalyticsFile, RotatesAtTheLimitKeepingOneOlderFile) {
  const size_t limit = 1000;
  LocalAnalyticsService s(path, limit);
  for (int i = 0; i < 60; ++i) s.logEvent("round", "n", i);
  std::vector<nlohmann::json> current, older;
  ASSERT_TRUE(wholeLines(read(path), current));
  ASSERT_TRUE(wholeLines(read(path + ".1"), older));
  EXPECT_LE(read(path).size(), limit);
  EXPECT_LE(read(path + ".1").size(), limit);
  EXPECT_FALSE(files::exists(path + ".2"));
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(older.empty());
  // The newest events, in order, across the older file and the current one.
  std::vector<int> seen;
  // The older file comes first because its events precede those in the current one.
  for (auto* part : {&older, &current})
    for (auto& j : *part) seen.push_back(j["params"][0]["int32"].get<int>());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
  EXPECT_EQ(seen.back(), 59);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
}

TEST_F(AnalyticsFile, OnARealFullFileSystemTheLogKeepsWholeLines) {
  std::string mnt = dir + "/small";
  std::filesystem::create_directories(mnt);
  if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
  std::string log = mnt + "/analytics.jsonl";
  {
    LocalAnalyticsService s(log);
    int written = 0;
    for (int i = 0; i < 200 && warnings.empty(); ++i) {
      // The padding brings a line to about 400 bytes, so some twenty fill the 8k mount, well
      // before the loop's bound.
      s.logEvent("round", {AnalyticsParam::ofInt32("n", i), AnalyticsParam::ofText("pad", std::string(290, 'x'))});
      if (warnings.empty()) ++written;
    }
    // These are EXPECTs, not ASSERTs, so that a failure still reaches the unmount; the fixture
    // could not remove a mounted directory.
    EXPECT_FALSE(warnings.empty()) << "the small file system never filled";
    std::vector<nlohmann::json> lines;
    EXPECT_TRUE(wholeLines(read(log), lines)) << "a broken last line was left";
    // Equal counts show that each event logged without a warning is there and that the refused one
    // left nothing.
    EXPECT_EQ(int(lines.size()), written);
  }
  ::umount2(mnt.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace kv
