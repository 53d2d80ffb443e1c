// The menu's social actions: share a screenshot with the game's logo stamped on it, open
// the store page to rate the game (which counts towards the rating reward), and open
// the game's two social pages.
//
// The shared picture is written where the player finds it: <pictures folder>/Kelvora/
// "shared img.png" (the XDG pictures folder), else "shared img.png" in the data folder;
// every share overwrites it. It is then handed to the system's opener, which is started
// with an argument vector, never through a shell. Links go through openLink (http and
// https only).
#pragma once
#include <functional>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/object.h"
#include "engine/render/image.h"

namespace kv {

class SocialUtils final : public Component {
  KV_COMPONENT(SocialUtils)
 public:
  // Scene settings. `logo` names a picture of content/textures/ui.
  std::string logo = "share_logo";
  // Deployment addresses; the preferences "storeUrl", "socialFbUrl" and "socialTwUrl"
  // override them. The store page names the application by its package identifier.
  std::string storeUrl = "https://store.kelvora.example.org/app?id=";
  std::string packageId = "org.kelvora.game";
  std::string socialFbUrl = "https://social-one.kelvora.example.org/kelvora";
  std::string socialTwUrl = "https://social-two.kelvora.example.org/kelvora";

  std::string subject, body;
  // The banner shown while the screen is captured (drawn by the renderer at the screen's
  // own resolution, where no button lies); without one the logo picture is stamped.
  GameObject* stamp = nullptr;
  // The short notice saying where the picture went, or that a page could not be opened,
  // made under `noticeParent` (this object when unset).
  TemplateRef notice;
  GameObject* noticeParent = nullptr;

  void onCreate() override;

  // Button actions.
  void sharingNative();
  void rateApp();
  void SocialFB();
  void SocialTW();

  // Stamps `logo` along the bottom edge, horizontally centred (see the .cpp), and
  // returns the same image.
  static Image& CombineTexture(Image& background, const Image& TodrawLogo);
  // Steps after the capture: stamps, writes the file, opens it. Returns the path written
  // (empty when the file could not be written).
  std::string shareCapture(Image shot);
  // Where the shared picture goes.
  static std::string sharedImagePath();

  // The system's opener for the written picture (the platform sets it; without one the
  // picture is only written and its place logged).
  using FileOpener = std::function<bool(const std::string& path)>;
  static void setFileOpener(FileOpener opener);
  static const std::string& lastSharedPath();

 private:
  std::string setting(const char* key, const std::string& fallback) const;
  void say(const std::string& text);
  // Opens a page; when nothing could open it, says so with the address.
  void openPage(const std::string& url);
};

}  // namespace kv
