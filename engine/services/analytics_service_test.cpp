#include "engine/services/analytics_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/files.h"

namespace kv {
namespace {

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

}  // namespace
}  // namespace kv
