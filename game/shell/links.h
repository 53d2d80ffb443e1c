// Opening a web page in the system browser. Only http and https addresses are passed on;
// the platform sets the opener (desktop: the system's URL opener, run with an argument
// vector); without one the request is only logged (headless, tests).
#pragma once
#include <functional>
#include <string>

namespace kv {

using LinkOpener = std::function<void(const std::string& url)>;
void setLinkOpener(LinkOpener opener);
// False when the address is refused (not http or https) or nothing could open it.
bool openLink(const std::string& url);
// The last address handed on (tests).
const std::string& lastOpenedLink();

}  // namespace kv
