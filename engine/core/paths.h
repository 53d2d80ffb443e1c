// The game's folders. The data folder is where the save file, the preference store, the
// local game-service database, the analytics log and shared screenshots live; it defaults
// to $XDG_DATA_HOME/kelvora (or ~/.local/share/kelvora); --data-dir and tests override it.
// The content folder (read only) is found from the executable, so an installed game and
// one run from its build folder both start without options.
#pragma once
#include <string>

namespace kv {

// The folder, created on first use after it was computed or set.
const std::string& dataDir();
void setDataDir(std::string dir);

// The content folder: `requested` (--content-dir) when given, else $KV_CONTENT_DIR, else
// the installed layout beside `exe` (its folder + the install's relative path, e.g.
// /usr/games -> /usr/share/kelvora/content), else a source checkout's content/ in a
// folder above `exe`. `exe` is the running executable (from /proc/self/exe when
// empty). Falls back to "content" (relative to the working folder) when nothing fits.
std::string findContentDir(const std::string& requested, const std::string& exe = "");

}  // namespace kv
