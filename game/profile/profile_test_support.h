// Shared set-up for the profile tests: a manual clock, a fresh data folder with the
// save path in it, a captured log and a recording analytics service, all restored
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/services/analytics_service.h"
#include "game/profile/save_load_manager.h"

namespace kv::testing {

struct LoggedLine {
  LogLevel level;
  std::string text;
};

// Keeps the events in call order for tests to inspect. The using-declaration keeps the base
// class's other logEvent overloads visible, which the override alone would hide.
class RecordingAnalytics : public AnalyticsService {
 public:
  using AnalyticsService::logEvent;
  void logEvent(const AnalyticsEvent& e) override { events.push_back(e); }
  std::vector<AnalyticsEvent> events;
};

// The process id separates test programs running at once, and the counter separates calls within
// one. Clearing first removes what an earlier process with the same id left behind.
inline std::string makeTempDir() {
  static std::atomic<int> n{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("kv-profile-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Swaps process-wide services for each test, so two of these tests cannot run at once in one
// process.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>(ticksFrom({2026, 12, 23, 12, 0, 0}));  // a Wednesday
    setClock(clock_);
    dir_ = makeTempDir();
    // Remembered before it is overwritten, for TearDown to put back.
    savedPath_ = SaveLoadManager::PLAYERFILEPATH;
    SaveLoadManager::PLAYERFILEPATH = dir_ + "/player.sav";
    SaveLoadManager::resetRunStateForTesting();
    // The sink holds `this`, so TearDown must remove it before the fixture is destroyed.
    setLogSink([this](LogLevel l, const std::string& t) { log_.push_back({l, t}); });
    analytics_ = std::make_shared<RecordingAnalytics>();
    setAnalyticsService(analytics_);
    // A fixed seed makes random choices repeat from run to run.
    random().seed(12345);
  }
  void TearDown() override {
    setAnalyticsService(nullptr);
    setLogSink(nullptr);
    SaveLoadManager::resetRunStateForTesting();
    SaveLoadManager::PLAYERFILEPATH = savedPath_;
    setClock(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Noon by default; tests of a day's edges pass hour 0 or 23.
  void setToday(int y, int m, int d, int hour = 12) { clock_->setLocal({y, m, d, hour, 0, 0}); }
  std::string savePath() const { return SaveLoadManager::PLAYERFILEPATH; }
  int warnings(const std::string& containing = "") const {
    int n = 0;
    // Each match adds 1. The empty default is found in every text, so warnings() counts them all.
    for (const auto& l : log_) n += l.level == LogLevel::Warning && l.text.find(containing) != std::string::npos;
    return n;
  }
  int errors(const std::string& containing = "") const {
    int n = 0;
    for (const auto& l : log_) n += l.level == LogLevel::Error && l.text.find(containing) != std::string::npos;
    return n;
  }

  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<RecordingAnalytics> analytics_;
  std::string dir_;
  std::string savedPath_;
  std::vector<LoggedLine> log_;
};

}  // namespace kv::testing
