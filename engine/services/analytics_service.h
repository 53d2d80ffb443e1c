// The analytics service: named events with ordered, typed parameters. The game talks
// to it through AnalyticsService; the local implementation appends one JSON line per
// event to analytics.jsonl in the data folder. Sending never fails towards the caller.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// The service's standard event and parameter names.
namespace analytics_names {
inline constexpr const char* kLevelStart = "level_start";
inline constexpr const char* kLevelEnd = "level_end";
inline constexpr const char* kLevelUp = "level_up";
inline constexpr const char* kSpendVirtualCurrency = "spend_virtual_currency";
inline constexpr const char* kSignUp = "sign_up";
inline constexpr const char* kLogin = "login";
inline constexpr const char* kParamLevel = "level";
}  // namespace analytics_names

struct AnalyticsParam {
  enum class Type { Text, Int64, Int32 };
  std::string name;
  Type type = Type::Text;
  std::string text;    // Text
  int64_t number = 0;  // Int64, Int32
  bool operator==(const AnalyticsParam&) const = default;

  static AnalyticsParam ofText(std::string name, std::string v) { return {std::move(name), Type::Text, std::move(v), 0}; }
  static AnalyticsParam ofInt64(std::string name, int64_t v) { return {std::move(name), Type::Int64, {}, v}; }
  static AnalyticsParam ofInt32(std::string name, int32_t v) { return {std::move(name), Type::Int32, {}, v}; }
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParam> params;
  bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void logEvent(const AnalyticsEvent& event) = 0;

  // The service's three call forms.
  void logEvent(std::string name) { logEvent(AnalyticsEvent{std::move(name), {}}); }
  void logEvent(std::string name, std::string param, int32_t value) {
    logEvent(AnalyticsEvent{std::move(name), {AnalyticsParam::ofInt32(std::move(param), value)}});
  }
  void logEvent(std::string name, std::vector<AnalyticsParam> params) {
    logEvent(AnalyticsEvent{std::move(name), std::move(params)});
  }
};

// Drops every event.
class NullAnalyticsService final : public AnalyticsService {
 public:
  using AnalyticsService::logEvent;
  void logEvent(const AnalyticsEvent&) override {}
};

// Appends {"time":..., "event":..., "params":[{"name":..., "text"|"int64"|"int32": v}, ...]}
// as one line per event to a file, opened and closed per event. Only whole lines stay in
// the file: a failed or short write is cut back off. Once the file would pass maxBytes it
// becomes "<path>.1" (replacing the older one) and a new file starts.
class LocalAnalyticsService final : public AnalyticsService {
 public:
  static constexpr size_t kDefaultMaxBytes = 1u << 20;  // a few thousand rounds
  // Empty path: analytics.jsonl in the data folder, resolved at the first event.
  explicit LocalAnalyticsService(std::string path = {}, size_t maxBytes = kDefaultMaxBytes)
      : path_(std::move(path)), maxBytes_(maxBytes) {}
  using AnalyticsService::logEvent;
  void logEvent(const AnalyticsEvent& event) override;
  static std::string toJsonLine(const AnalyticsEvent& event, int64_t utcTicks);

  // Test hook standing in for write(2): return what write would (a short count, or -1
  // with errno set). nullptr restores the real call.
  using WriteHook = std::function<long(int fd, const char* data, size_t size)>;
  static void setWriteHookForTesting(WriteHook hook);

 private:
  bool append(const std::string& line);
  std::string path_;
  size_t maxBytes_;
};

// The process-wide service (a LocalAnalyticsService unless one is installed);
// nullptr restores the default.
AnalyticsService& analyticsService();
void setAnalyticsService(std::shared_ptr<AnalyticsService> service);

}  // namespace kv
