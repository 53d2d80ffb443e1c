/*
 * Picks the data folder from the environment, or takes the one given, and caches it until
 * setDataDir changes it. An empty value makes the next dataDir call work it out again.
 */
#include "engine/core/paths.h"

#include <cstdlib>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {
namespace {
std::string g_dir;
bool g_ready = false;

std::string defaultDir() {
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return files::join(xdg, "kelvora");
  const char* home = std::getenv("HOME");
  if (home && home[0]) return files::join(files::join(home, ".local/share"), "kelvora");
  return "kelvora-data";
}
}  // namespace

const std::string& dataDir() {
  if (g_dir.empty()) g_dir = defaultDir();
  if (!g_ready) {
    // Set before the attempt, so a failure is logged once, not on every call.
    g_ready = true;
    if (auto r = files::makeDirs(g_dir); !r) logWarn("data folder: " + r.error);
  }
  return g_dir;
}

void setDataDir(std::string dir) {
  g_dir = std::move(dir);
  g_ready = false;
}

}  // namespace kv
