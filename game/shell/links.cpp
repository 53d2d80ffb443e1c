/*
 * Checks a web address and hands it to an installed opener. The opener and the last accepted
 * address live in function-local statics, created on first use, so they are ready whenever another
 * static's setup calls in.
 */
#include "game/shell/links.h"

#include <cctype>

#include "engine/core/log.h"

namespace kv {
namespace {
LinkOpener& opener() {
  static LinkOpener o;
  return o;
}
std::string& last() {
  static std::string s;
  return s;
}
// Only `s` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

void setLinkOpener(LinkOpener o) { opener() = std::move(o); }
const std::string& lastOpenedLink() { return last(); }

bool isOpenableLink(std::string_view url) {
  if (url.size() > 2048) return false;
  size_t rest = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
  if (rest == 0) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  // A host must follow the scheme: "https://" or "https:///path" open nothing useful.
  return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

bool openLink(const std::string& url) {
  if (!isOpenableLink(url)) {
    logWarn("Link refused (only http and https addresses open): " + url);
    return false;
  }
  // Recorded before the opener is tried, so it also holds an address that then failed to open.
  last() = url;
  logInfo("Opening " + url);
  if (!opener()) return false;
  if (opener()(url)) return true;
  logWarn("The system could not open " + url);
  return false;
}

}  // namespace kv
