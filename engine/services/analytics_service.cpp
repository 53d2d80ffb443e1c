/*
 * Writes each analytics event as one JSON line at the end of a local file and hands out the
 * process-wide service. logEvent builds the line with toJsonLine and the current UTC time, then
 * append rotates the file if needed, writes the line whole or cuts it back off, and logs failures
 * instead of passing them to the caller. The slot behind analyticsService() is filled with the
 * local service on first use.
 */
#include "engine/services/analytics_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace kv {

std::string LocalAnalyticsService::toJsonLine(const AnalyticsEvent& event, int64_t utcTicks) {
  auto p = partsOf(utcTicks);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  // An array, not an object, keeps the caller's order and lets a name occur twice.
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

namespace {
LocalAnalyticsService::WriteHook& writeHook() {
  static LocalAnalyticsService::WriteHook h;
  return h;
}

ssize_t writeSome(int fd, const char* data, size_t size) {
  if (auto& h = writeHook()) return h(fd, data, size);
  return ::write(fd, data, size);
}

// Writes all of `bytes` or reports why not.
bool writeAll(int fd, std::string_view bytes, std::string& why) {
  while (!bytes.empty()) {
    ssize_t n = writeSome(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A count of 0 is a failure too; retrying it could loop forever.
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
}  // namespace

void LocalAnalyticsService::setWriteHookForTesting(WriteHook hook) { writeHook() = std::move(hook); }

void LocalAnalyticsService::logEvent(const AnalyticsEvent& event) {
  // Resolved once and kept, so later events go to the same path.
  if (path_.empty()) path_ = files::join(dataDir(), "analytics.jsonl");
  append(toJsonLine(event, clock().utcTicks()));
}

bool LocalAnalyticsService::append(const std::string& line) {
  struct stat st {};
  // An empty or absent file is not rotated, so a line longer than maxBytes_ is still written,
  // alone in its file. If the rename fails, the line goes to the old file, which then grows past
  // the limit.
  if (::stat(path_.c_str(), &st) == 0 && st.st_size > 0 &&
      static_cast<size_t>(st.st_size) + line.size() > maxBytes_) {
    std::string older = path_ + ".1";
    if (::rename(path_.c_str(), older.c_str()) != 0)
      logWarn("analytics: cannot rotate " + path_ + ": " + std::strerror(errno));
  }
  // Opened for reading as well, because the check of the last byte below uses pread.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    logWarn("analytics: cannot open " + path_ + ": " + std::strerror(errno));
    return false;
  }
  // The length before this write is where ftruncate cuts back to if the write fails part way.
  off_t start = ::lseek(fd, 0, SEEK_END);
  std::string bytes = line;
  // A line left unfinished by a crash ends here, so the new one starts on its own line.
  char last = '\n';
  if (start > 0 && ::pread(fd, &last, 1, start - 1) == 1 && last != '\n') bytes.insert(bytes.begin(), '\n');
  std::string why;
  bool ok = writeAll(fd, bytes, why);
  if (!ok) {
    // Cut the part written back off: the file keeps whole lines only.
    if (start >= 0 && ::ftruncate(fd, start) != 0)
      why += std::string("; cannot cut the partial line back off: ") + std::strerror(errno);
    logWarn("analytics: cannot write " + path_ + ": " + why);
  }
  ::close(fd);
  host::dataChanged();
  return ok;
}

namespace {
std::shared_ptr<AnalyticsService>& slot() {
  static std::shared_ptr<AnalyticsService> s;
  return s;
}
}  // namespace

AnalyticsService& analyticsService() {
  // An empty slot, at first use or after setAnalyticsService(nullptr), gets a fresh local service.
  auto& s = slot();
  if (!s) s = std::make_shared<LocalAnalyticsService>();
  return *s;
}

void setAnalyticsService(std::shared_ptr<AnalyticsService> service) { slot() = std::move(service); }

}  // namespace kv
