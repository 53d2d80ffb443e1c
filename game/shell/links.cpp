#include "game/shell/links.h"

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
}  // namespace

void setLinkOpener(LinkOpener o) { opener() = std::move(o); }
const std::string& lastOpenedLink() { return last(); }

bool openLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    logWarn("Link refused (only http and https open): " + url);
    return false;
  }
  last() = url;
  logInfo("Opening " + url);
  if (!opener()) return false;
  opener()(url);
  return true;
}

}  // namespace kv
