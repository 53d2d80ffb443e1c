/*
 * Filters messages by level, masks e-mail addresses and hands each remaining line to the sink, or
 * to stderr when none is set. g_mutex guards the sink and lets one line out at a time.
 */
#include "engine/core/log.h"

#include <cctype>
#include <cstdio>
#include <mutex>

namespace kv {
namespace {
LogLevel g_level = LogLevel::Info;
LogSink g_sink;
std::mutex g_mutex;

bool isMailChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '+';
}
}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

std::string maskEmails(std::string_view text) {
  std::string out(text);
  size_t at = out.find('@');
  while (at != std::string::npos) {
    size_t start = at;
    while (start > 0 && isMailChar(out[start - 1])) --start;
    size_t end = at + 1;
    while (end < out.size() && isMailChar(out[end])) ++end;
    bool domainHasDot = out.substr(at + 1, end - at - 1).find('.') != std::string::npos;
    if (start < at && domainHasDot) {
      // Stars replace characters one for one, so the length and later positions hold: a
      // four-letter name keeps its first letter and gets three stars.
      for (size_t i = start + 1; i < at; ++i) out[i] = '*';
    }
    at = out.find('@', at + 1);
  }
  return out;
}

void setLogLevel(LogLevel level) { g_level = level; }
LogLevel logLevel() { return g_level; }

void setLogSink(LogSink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void log(LogLevel level, std::string_view message) {
  if (level < g_level) return;
  std::string line = maskEmails(message);
  // The sink runs with the mutex held, so it must not log or call setLogSink itself.
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    g_sink(level, line);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.c_str());
}

}  // namespace kv
