/*
 * Turns save problems into a banner: each frame at most one notice is taken from SaveLoadManager,
 * worded by textFor, logged, and handed to a NotificationPanel made from the template. The wording
 * comes from the language file first, with an English sentence as fallback, so a missing
 * translation still tells the player something. A notice that has been taken is not put back here,
 * so without a usable template its text survives only in the log.
 */
#include "game/shell/save_notice.h"

#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "game/shell/localization_manager.h"
#include "game/shell/notification_panel.h"

namespace kv {
namespace {

// The language file's text of `key` (English when it has none) with {0} and {1} filled.
std::string fill(const std::string& key, const char* english, const std::string& a, const std::string& b) {
  std::string t = localized(key);
  if (t.empty()) t = english;
  // The 3 is the length of a mark. Only the first occurrence of each mark is filled, and a
  // translation may leave a mark out or put {1} before {0}.
  for (auto [mark, with] : {std::pair<const char*, const std::string&>{"{0}", a}, {"{1}", b}})
    if (auto at = t.find(mark); at != std::string::npos) t.replace(at, 3, with);
  return t;
}

// A bare file name has an empty parent path, so "save.dat" gives "." while "data/save.dat" gives
// "data".
std::string folderOf(const std::string& path) {
  auto p = std::filesystem::path(path).parent_path();
  return p.empty() ? "." : p.string();
}

// The system's words without the path the notice already names.
std::string reasonOnly(const std::string& detail, const std::string& path) {
  // With path "d/s.dat", the detail "cannot open d/s.dat: Permission denied" becomes "Permission
  // denied" and "d/s.dat is locked" becomes "is locked". A detail that does not mention the path
  // is returned whole, even if it holds a colon.
  if (path.empty() || detail.find(path) == std::string::npos) return detail;
  if (auto colon = detail.rfind(": "); colon != std::string::npos) return detail.substr(colon + 2);
  if (detail.rfind(path + " ", 0) == 0) return detail.substr(path.size() + 1);
  return detail;
}

}  // namespace

std::string SaveNoticePanel::textFor(const SaveNotice& n) {
  using C = SaveNotice::Cause;
  // The cause is looked at only for the other kinds; for damage, an empty path is what selects the
  // "could not be moved aside" wording.
  if (n.kind == SaveNotice::Kind::Damaged) {
    if (n.path.empty())
      return fill("save_damaged_stuck",
                  "Your saved progress is damaged and could not be moved aside ({0}). It is left untouched, and "
                  "progress will not be saved this time.",
                  n.detail, "");
    return fill("save_damaged",
                "Your saved progress could not be read, so a new profile starts. The damaged file was kept as {0}.",
                n.path, "");
  }
  switch (n.cause) {
    case C::Unreadable:
      return fill("save_off_unreadable",
                  "Progress cannot be saved: the save file {0} cannot be read ({1}). It is left untouched.", n.path,
                  reasonOnly(n.detail, n.path));
    case C::ReadOnly:
      return fill("save_off_readonly", "Progress cannot be saved: the data folder {0} is read-only.",
                  folderOf(n.path), "");
    case C::Full:
      return fill("save_off_full", "Progress cannot be saved: the disk holding {0} is full.", folderOf(n.path), "");
    case C::InUse:
      return fill("save_off_inuse", "Progress cannot be saved: another copy of the game is using {0}.", n.path, "");
    case C::None:
    // Both leave the switch for the general sentence below it.
    case C::Other: break;
  }
  return fill("save_off_other", "Progress cannot be saved to {0} ({1}).", n.path, reasonOnly(n.detail, n.path));
}

void SaveNoticePanel::onStart() {
  if (checkAtStart) SaveLoadManager::checkAtStart();
}

void SaveNoticePanel::onFrame() {
  auto n = SaveLoadManager::takeNotice();
  if (!n) return;
  std::string text = textFor(*n);
  logInfo("save notice: " + text);
  GameObject* shown = notice ? instantiate(world(), notice, &transform()) : nullptr;
  auto* panel = shown ? shown->getComponent<NotificationPanel>() : nullptr;
  if (!panel) {
    logWarn("SaveNoticePanel: no notice template to show: " + text);
    return;
  }
  // A banner along the top edge, over the scene's own panels.
  if (auto* rt = shown->getComponent<RectTransform>()) {
    // Both anchors sit on the parent's top centre, so sizeDelta is the banner's full size, and
    // with the pivot on its own top edge the -12 leaves a gap of 12 above it.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {1500, 150};
    rt->setAnchoredPosition({0, -12});
  }
  panel->init(text, seconds);
}

}  // namespace kv
