// Opening a web page in the system browser. Only http and https addresses with a host are
// passed on (no other scheme, no blanks or control characters); the platform sets the
// opener (desktop: the system's URL opener, run with an argument vector, never through
// a shell); without one the request is only logged (headless, tests).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kv {

// Returns false when the opener could not start.
using LinkOpener = std::function<bool(const std::string& url)>;
void setLinkOpener(LinkOpener opener);
// Whether an address may be opened: "http://" or "https://" (any letter case) followed
// by a host, at most 2048 bytes, without spaces or control characters.
bool isOpenableLink(std::string_view url);
// False when the address is refused or nothing could open it.
bool openLink(const std::string& url);
// The last address handed on (tests).
const std::string& lastOpenedLink();

}  // namespace kv
