#include "engine/services/analytics_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace kv {

std::string LocalAnalyticsService::toJsonLine(const AnalyticsEvent& event, int64_t utcTicks) {
  auto p = partsOf(utcTicks);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  for (const auto& a : event.params) {
    nlohmann::ordered_json j;
    j["name"] = a.name;
    switch (a.type) {
      case AnalyticsParam::Type::Text: j["text"] = a.text; break;
      case AnalyticsParam::Type::Int64: j["int64"] = a.number; break;
      case AnalyticsParam::Type::Int32: j["int32"] = a.number; break;
    }
    params.push_back(std::move(j));
  }
  nlohmann::ordered_json line;
  line["time"] = time;
  line["event"] = event.name;
  line["params"] = std::move(params);
  // Invalid UTF-8 in a caller's text is replaced rather than dropping the event.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void LocalAnalyticsService::logEvent(const AnalyticsEvent& event) {
  if (path_.empty()) path_ = files::join(dataDir(), "analytics.jsonl");
  std::string line = toJsonLine(event, clock().utcTicks());
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    logWarn("analytics: cannot open " + path_ + ": " + std::strerror(errno));
    return;
  }
  // One write per line: O_APPEND keeps lines whole even if two processes share the file.
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(line.size()))
    logWarn("analytics: cannot write " + path_ + ": " + (n < 0 ? std::strerror(errno) : "short write"));
  ::close(fd);
}

namespace {
std::shared_ptr<AnalyticsService>& slot() {
  static std::shared_ptr<AnalyticsService> s;
  return s;
}
}  // namespace

AnalyticsService& analyticsService() {
  auto& s = slot();
  if (!s) s = std::make_shared<LocalAnalyticsService>();
  return *s;
}

void setAnalyticsService(std::shared_ptr<AnalyticsService> service) { slot() = std::move(service); }

}  // namespace kv
