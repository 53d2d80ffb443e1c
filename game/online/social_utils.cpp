#include "game/online/social_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/menus/main_panel.h"
#include "game/profile/save_load_manager.h"
#include "game/shell/links.h"
#include "game/shell/localization_manager.h"
#include "game/shell/notification_panel.h"

namespace kv {

namespace {

// A function-local static is built on first use, so it can be set or read at any point of startup.
SocialUtils::FileOpener& fileOpener() {
  static SocialUtils::FileOpener o;
  return o;
}
std::string& lastShared() {
  static std::string s;
  return s;
}

// XDG_PICTURES_DIR from the user-dirs file ($XDG_CONFIG_HOME or ~/.config), with $HOME
// expanded; empty when unset or missing.
std::string xdgPicturesDir() {
  const char* home = std::getenv("HOME");
  std::string config = std::getenv("XDG_CONFIG_HOME") && *std::getenv("XDG_CONFIG_HOME")
                           ? std::getenv("XDG_CONFIG_HOME")
                           : (home ? std::string(home) + "/.config" : std::string());
  if (config.empty()) return {};
  auto text = files::readFile(config + "/user-dirs.dirs", nullptr, 64 * 1024);
  if (!text) return {};
  std::string dir;
  size_t pos = 0;
  // The loop does not stop at a match, so when the key appears more than once the last line
  // counts.
  while (pos < text->size()) {
    size_t end = text->find('\n', pos);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(pos, end - pos);
    pos = end + 1;
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Five characters are cut, the length of "$HOME", so with HOME set to /h the value
    // "$HOME/Pictures" becomes "/h/Pictures".
    if (v.rfind("$HOME", 0) == 0) {
      if (!home) return {};
      v = home + v.substr(5);
    }
    // Only an absolute path is accepted; anything else ends the search with no folder.
    if (v.empty() || v.front() != '/') return {};
    dir = v;
  }
  if (dir.empty() || (home && dir == home)) return {};  // "no pictures folder" is written as $HOME
  return files::exists(dir) ? dir : std::string();
}

}  // namespace

void SocialUtils::setFileOpener(FileOpener o) { fileOpener() = std::move(o); }
const std::string& SocialUtils::lastSharedPath() { return lastShared(); }

void SocialUtils::onCreate() {
  subject = localized("share_subject");
  body = localized("share_url");
}

// An empty stored value counts as unset and gives the fallback.
std::string SocialUtils::setting(const char* key, const std::string& fallback) const {
  std::string v = prefs().getString(key, "");
  return v.empty() ? fallback : v;
}

// The name is fixed, so each share writes to the same path. Without a usable pictures folder the
// picture goes to the data directory.
std::string SocialUtils::sharedImagePath() {
  std::string pictures = xdgPicturesDir();
  if (!pictures.empty()) {
    std::string dir = files::join(pictures, "Kelvora");
    if (files::makeDirs(dir)) return files::join(dir, "shared img.png");
  }
  return files::join(dataDir(), "shared img.png");
}

// Image rows are stored from the top; the stamp counts rows upwards from the bottom, so
// logo row y (from the bottom) lands on background row y (from the bottom).
Image& SocialUtils::CombineTexture(Image& background, const Image& TodrawLogo) {
  const int W = background.width, H = background.height;
  const int w = TodrawLogo.width, h = TodrawLogo.height;
  if (background.empty() || TodrawLogo.empty()) return background;
  // Centres the logo across the width: 40 columns on 100 give x0 = 50 - 20 = 30. A logo wider than
  // the picture gives a negative x0, for example -20 for 140 on 100; the loop then starts at
  // column 0 and reads the logo from column 20.
  const int x0 = W / 2 - w / 2;
  for (int y = 0; y < h && y < H; ++y) {
    for (int x = std::max(x0, 0); x < x0 + w && x < W; ++x) {
      const uint8_t* L = TodrawLogo.at(x - x0, h - 1 - y);
      uint8_t* B = background.at(x, H - 1 - y);
      const float a = L[3] / 255.f;
      // Opaque logo pixels replace the background. Alpha from 128 to 254 multiplies the two, so
      // 200 over 100 gives 78, and 127 or less leaves the background as it is.
      if (a >= 1) {
        for (int k = 0; k < 4; ++k) B[k] = L[k];
      } else if (a > 0.5f) {
        for (int k = 0; k < 4; ++k) B[k] = uint8_t(std::lround(L[k] * B[k] / 255.0));
      }
    }
  }
  return background;
}

std::string SocialUtils::shareCapture(Image shot) {
  // The capture has no alpha channel: every pixel is opaque.
  for (size_t i = 3; i < shot.pixels.size(); i += 4) shot.pixels[i] = 255;
  Image logoImage;
  std::string err;
  auto* content = world().service<Content>();
  const std::string logoPath = content ? content->dir() + "/textures/ui/" + logo + ".png" : std::string();
  if (stamp) {
    // The banner was drawn into the frame itself.
  } else if (!logoPath.empty() && loadImage(logoPath, logoImage, &err)) {
    CombineTexture(shot, logoImage);
  } else {
    logWarn("SocialUtils: the logo could not be read (" + err + "); sharing the picture without it");
  }
  // The stamp multiplies alpha too; the written picture stays opaque like the capture.
  for (size_t i = 3; i < shot.pixels.size(); i += 4) shot.pixels[i] = 255;

  const std::string path = sharedImagePath();
  if (!writePng(path, shot, &err)) {
    logWarn("SocialUtils: cannot write " + path + ": " + err);
    say(localized("share_failed"));
    return {};
  }
  lastShared() = path;
  logInfo("SocialUtils: shared picture written to " + path + " (" + subject + ")");
  if (auto& open = fileOpener(); open && !open(path)) logWarn("SocialUtils: the picture could not be opened");
  std::string told = localized("share_saved");
  for (size_t p = told.find("-PATH-"); p != std::string::npos; p = told.find("-PATH-", p + path.size()))
    told.replace(p, 6, path);
  say(told);
  return path;
}

void SocialUtils::say(const std::string& text) {
  if (text.empty()) return;
  GameObject* parent = noticeParent ? noticeParent : &gameObject();
  GameObject* shown = notice ? instantiate(world(), notice, &parent->transform()) : nullptr;
  auto* panel = shown ? shown->getComponent<NotificationPanel>() : nullptr;
  if (!panel) {
    logInfo("SocialUtils: " + text);
    return;
  }
  // Low on the screen, above the bottom row, for long enough to read a path.
  if (auto* rt = shown->getComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {1500, 150};
    rt->setAnchoredPosition({0, -200});
  }
  panel->init(text, 4);
}

void SocialUtils::openPage(const std::string& url) {
  if (openLink(url)) return;
  std::string told = localized("link_failed");
  for (size_t p = told.find("-URL-"); p != std::string::npos; p = told.find("-URL-", p + url.size()))
    told.replace(p, 5, url);
  say(told);
}

void SocialUtils::sharingNative() {
  auto* renderer = world().service<Renderer>();
  if (!renderer) {
    logWarn("SocialUtils: nothing is drawn in this mode, so there is no screen to share");
    return;
  }
  // The capture is taken once the next frame has been drawn in full, with the banner in
  // it; the banner goes again at once.
  if (stamp) stamp->setActive(true);
  World* w = &world();
  uint64_t id = gameObject().id();
  renderer->requestCapture([this, w, id](Image& img) {
    // The menu may have changed scene while the frame was drawn.
    for (auto* s : w->findObjectsOfType<SocialUtils>(true))
      if (s == this && s->gameObject().id() == id && !s->destroyed()) {
        if (stamp) stamp->setActive(false);
        shareCapture(img);
        return;
      }
  });
}

void SocialUtils::rateApp() {
  openPage(setting("storeUrl", storeUrl) + packageId);
  auto p = SaveLoadManager::LoadPrefs();
  if (!p) {
    logWarn("SocialUtils: no profile to count the rating in");
    return;
  }
  p->addRewardScore(100);
  if (auto r = SaveLoadManager::SavePrefs(*p); !r) logWarn("SocialUtils: profile not saved: " + r.error);
  // The rating's reward is claimable now: the menu shows its badge at once.
  if (MainPanel* menu = MainPanel::find(world())) menu->refreshDataPanels();
}

void SocialUtils::SocialFB() { openPage(setting("socialFbUrl", socialFbUrl)); }
void SocialUtils::SocialTW() { openPage(setting("socialTwUrl", socialTwUrl)); }

}  // namespace kv
