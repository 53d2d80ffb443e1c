#include "engine/core/locale.h"

#include <cctype>
#include <cstdlib>

namespace kv {

std::string languageCodeOf(const std::string& v) {
  // LANGUAGE may list several ("lt:en"): the first counts.
  std::string first = v.substr(0, v.find(':'));
  std::string code;
  for (char c : first) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (code.size() < 2 || code.size() > 3 || code == "c" || code == "posix") return "";
  return code;
}

std::string systemLanguageCode() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string code = languageCodeOf(v);
    if (!code.empty()) return code;
    // An empty or neutral LANGUAGE defers to the rest, as gettext does; a neutral
    // LC_ALL or LANG ends the search.
    if (std::string(var) != "LANGUAGE") return "";
  }
  return "";
}

}  // namespace kv
