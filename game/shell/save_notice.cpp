/*
 * Turns troubles with the save file or the game service's store into a banner in the player's
 * language. Each frame takes at most one notice, builds its text through textFor or storeText,
 * logs it with the system's detail and shows it on a fresh copy of the template. English wording
 * stands in wherever the language table has no text.
 */
#include "game/shell/save_notice.h"

#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/local_game_service.h"
#include "engine/ui/rect_transform.h"
#include "game/shell/localization_manager.h"
#include "game/shell/notification_panel.h"

namespace kv {
namespace {

// The language file's text of `key` (English when it has none) with {0} and {1} filled.
std::string fill(const std::string& key, const char* english, const std::string& a, const std::string& b) {
  // An empty result covers both a missing key and a missing manager, so a notice can be shown
  // before any language is loaded.
  std::string t = localized(key);
  if (t.empty()) t = english;
  // Replaces the first occurrence of each mark; 3 is the length of "{0}". A text without {1}
  // ignores b, which is why callers with one value pass "".
  for (auto [mark, with] : {std::pair<const char*, const std::string&>{"{0}", a}, {"{1}", b}})
    if (auto at = t.find(mark); at != std::string::npos) t.replace(at, 3, with);
  return t;
}

// "saves/a.json" gives "saves"; a bare "a.json" has no parent and gives ".", so the message never
// names an empty folder.
std::string folderOf(const std::string& path) {
  auto p = std::filesystem::path(path).parent_path();
  return p.empty() ? "." : p.string();
}

// The system's reason in the player's language: the notice speaks one language, so the
// system's own (English) words go to the log only.
std::string reasonOnly(const std::string& detail, const std::string& /*path*/) {
  // Plain, case-sensitive search. The parts below that lack a first letter, such as "ermission
  // denied", match with a capital or a small one.
  auto has = [&](const char* part) { return detail.find(part) != std::string::npos; };
  const char* key = "save_reason_other";
  const char* english = "the system refused it";
  // The first matching group wins; a detail that matches none keeps the general reason set above.
  if (has("not a regular file") || has("is a folder") || has("Is a directory")) {
    key = "save_reason_not_file";
    english = "it is not a regular file";
  } else if (has("ermission denied") || has("not permitted")) {
    key = "save_reason_permission";
    english = "permission is denied";
  } else if (has("nput/output error") || has("I/O error")) {
    key = "save_reason_io";
    english = "the disk reported an input/output error";
  }
  std::string t = localized(key);
  return t.empty() ? english : t;
}

}  // namespace

// The three kinds handled first return their own text; what is left is a save that cannot be
// written, worded by its cause.
std::string SaveNoticePanel::textFor(const SaveNotice& n) {
  using C = SaveNotice::Cause;
  if (n.kind == SaveNotice::Kind::Damaged) {
    // An empty path means there is no kept copy to name, so the text gives the reason instead.
    if (n.path.empty())
      return fill("save_damaged_stuck",
                  "Your saved progress is damaged and could not be moved aside ({0}). It is left untouched, and "
                  "progress will not be saved this time.",
                  reasonOnly(n.detail, n.path), "");
    return fill("save_damaged",
                "Your saved progress could not be read, so a new profile starts. The damaged file was kept as {0}.",
                n.path, "");
  }
  if (n.kind == SaveNotice::Kind::CloudDamaged)
    return fill("save_cloud_damaged",
                "The cloud copy of your progress could not be read. It was kept as {0}, and this device's progress "
                "was saved to the cloud.",
                n.path, "");
  if (n.kind == SaveNotice::Kind::OtherKept)
    return fill("save_other_kept",
                "The save file held something other than a profile. A copy was kept as {0} before your progress "
                "replaced it.",
                n.path, "");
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
    // Both leave the switch for the general text below, which names the path and the reason.
    case C::None:
    case C::Other: break;
  }
  return fill("save_off_other", "Progress cannot be saved to {0} ({1}).", n.path, reasonOnly(n.detail, n.path));
}

void SaveNoticePanel::onStart() {
  if (checkAtStart) SaveLoadManager::checkAtStart();
}

// Looks up the reason first, then puts it into the sentence: Full gives "... cannot be used now:
// the disk is full."
std::string SaveNoticePanel::storeText(GsStoreTrouble trouble) {
  const char* key = "gs_store_other";
  const char* english = "it cannot be opened";
  switch (trouble) {
    case GsStoreTrouble::Full: key = "gs_store_full", english = "the disk is full"; break;
    case GsStoreTrouble::Locked: key = "gs_store_locked", english = "another program is using it"; break;
    case GsStoreTrouble::ReadOnly: key = "gs_store_readonly", english = "the data folder is read-only"; break;
    case GsStoreTrouble::Newer: key = "gs_store_newer", english = "it belongs to a newer version of the game"; break;
    default: break;
  }
  std::string reason = localized(key);
  return fill("gs_store_trouble",
              "The game service's data on this device (accounts, cloud saves, scores) cannot be used now: {0}. It is "
              "left untouched and used again once that is solved.",
              reason.empty() ? english : reason, "");
}

// A save notice goes first; the game service is asked only in a frame without one, so two troubles
// appear one after the other.
void SaveNoticePanel::onFrame() {
  std::string text;
  if (auto n = SaveLoadManager::takeNotice()) {
    text = textFor(*n);
    logInfo("save notice: " + text + (n->detail.empty() ? "" : " [" + n->detail + "]"));
  } else if (auto* gs = world().service<LocalGameService>()) {
    auto sn = gs->takeStoreNotice();
    if (!sn) return;
    text = storeText(sn->trouble);
    logInfo("game service notice: " + text + " [" + sn->detail + "]");
  } else {
    return;
  }
  GameObject* shown = notice ? instantiate(world(), notice, &transform()) : nullptr;
  auto* panel = shown ? shown->getComponent<NotificationPanel>() : nullptr;
  if (!panel) {
    // With no template, or one without a NotificationPanel, the text still reaches the log.
    logWarn("SaveNoticePanel: no notice template to show: " + text);
    return;
  }
  // A banner along the top edge, over the scene's own panels.
  if (auto* rt = shown->getComponent<RectTransform>()) {
    // Anchors and pivot both sit at the top centre, so the offset of -12 leaves a gap of 12 units
    // and the banner covers 12 to 162 below the edge.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {1500, 150};
    rt->setAnchoredPosition({0, -12});
  }
  panel->init(text, seconds);
}

}  // namespace kv
