// The about panel's links to the developer's pages, opened in the system browser. The
// addresses are deployment values, set on the component in the scene.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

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

}  // namespace kv
