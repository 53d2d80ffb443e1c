// The menu's account panel: a sign-in button while signed out; once signed in, the
// player's name and avatar with a sign-out button. It writes the account's name and
// e-mail address into the profile at sign-in and, at sign-out, which account the local
// profile belonged to (lastMail), so the session never mixes two accounts' progress.
#pragma once
#include <memory>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class UiImage;
class UiText;

class PlayGamesAuth final : public Component {
  KV_COMPONENT(PlayGamesAuth)
 public:
  GameObject* loginPanel = nullptr;     // shown while signed out
  GameObject* userInfoPanel = nullptr;  // shown while signed in
  UiImage* userPic = nullptr;
  UiText* userName = nullptr;
  GameObject* msg = nullptr;  // the sign-in failure notice

  // The sprite name the avatar is shown under.
  static inline const std::string kAvatarSprite = "account_avatar";

  void onEnable() override;

  void authenticate();
  void logout();
  void checkStatus();

 private:
  Routine localImage();
  void showSignedIn(bool in);
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kv
