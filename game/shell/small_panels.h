// The menu's small dialogs: leaving the application, a plain information panel, the
// about panel with the developer's links, and the privacy notice that must be accepted
// once (preference "privacy" = 1).
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace kv {

class ExitPanel final : public Component {
  KV_COMPONENT(ExitPanel)
 public:
  GameObject* veilLayer = nullptr;
  void openQuitPanel();
  void closeQuitPanel();
  void quitGame();
};

class InfoPanel final : public Component {
  KV_COMPONENT(InfoPanel)
 public:
  void openInfoPanel() { gameObject().setActive(true); }
  void closeInfoPanel() { gameObject().setActive(false); }
};

// The addresses are deployment values, set on the component in the scene.
class AboutPanel final : public Component {
  KV_COMPONENT(AboutPanel)
 public:
  std::string webUrl;
  std::string linkedInUrl;
  std::string twitterUrl;
  void openWeb();
  void openLinkedIn();
  void openTwitter();
};

class Privacy final : public Component {
  KV_COMPONENT(Privacy)
 public:
  Toggle* check = nullptr;
  std::string privacyUrl;
  void readPrivacy();
  void agreePrivacy();
  void deactivateCheckBG();

 private:
  void setHighlight(bool on);
};

}  // namespace kv
