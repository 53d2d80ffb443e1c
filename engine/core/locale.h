// The language the device is set to, as a lower-case ISO 639-1 code ("es", "en"), or
// empty when it names none (unset, "C", "POSIX"). On the desktop it comes from the
// usual locale variables, first set wins: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
#pragma once
#include <string>

namespace kv {
std::string systemLanguageCode();
// The code of one locale value ("lt_LT.UTF-8" -> "lt"; "C" -> "").
std::string languageCodeOf(const std::string& localeValue);
}  // namespace kv
