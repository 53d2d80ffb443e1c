/*
 * Picks the two folders the game works from. The data folder is held in g_dir and made lazily:
 * dataDir fills in the default when g_dir is empty and creates the folder once, while setDataDir
 * swaps the path and clears g_ready so the next call creates again. findContentDir keeps no state
 * and tries its sources in order on each call.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <filesystem>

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
    // Set before the attempt, so a failure is logged once and not tried again until setDataDir.
    g_ready = true;
    if (auto r = files::makeDirs(g_dir); !r) logWarn("data folder: " + r.error);
  }
  return g_dir;
}

void setDataDir(std::string dir) {
  g_dir = std::move(dir);
  g_ready = false;
}

std::string findContentDir(const std::string& requested, const std::string& exe) {
  namespace fs = std::filesystem;
  if (!requested.empty()) return requested;
  if (const char* env = std::getenv("KV_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path bin = exe.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(exe);
  if (bin.empty()) return "content";
  const fs::path binDir = bin.parent_path();
#ifdef KV_CONTENT_FROM_BIN
  // The installed layout comes first: an installed binary never picks up a stray tree.
  if (fs::path installed = (binDir / KV_CONTENT_FROM_BIN).lexically_normal();
      fs::is_directory(installed / "scenes", ec))
    return installed.string();
#endif
  for (fs::path p = binDir; !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / "content" / "scenes", ec)) return (p / "content").string();
    // The parent of "/" is "/" itself, so without this stop the climb would not end.
    if (p == p.root_path()) break;
  }
  return "content";
}

}  // namespace kv
