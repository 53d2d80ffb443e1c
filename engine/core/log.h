// The engine's levelled log. Every line goes to stderr (or a sink set by tests)
// with its level; anything shaped like an e-mail address is masked on the way out,
// so personal data never reaches a log file whatever the caller passed.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kv {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void log(LogLevel level, std::string_view message);
inline void logDebug(std::string_view m) { log(LogLevel::Debug, m); }
inline void logInfo(std::string_view m) { log(LogLevel::Info, m); }
inline void logWarn(std::string_view m) { log(LogLevel::Warning, m); }
inline void logError(std::string_view m) { log(LogLevel::Error, m); }

// Lines below this level are dropped.
void setLogLevel(LogLevel level);
LogLevel logLevel();

// Replaces the stderr sink; pass nullptr to restore it. Used by tests to read the log.
using LogSink = std::function<void(LogLevel, const std::string&)>;
void setLogSink(LogSink sink);

// "someone@example.com" -> "s***@example.com"; text without '@' is returned unchanged.
std::string maskEmails(std::string_view text);

const char* logLevelName(LogLevel level);

}  // namespace kv
