// The menu's synchronisation indicator: a coloured icon and a status line (the last
// synchronisation time in green, "Synchronizing..." in blue, or red with the countdown
// to the next attempt), the buttons of the service's achievements and leaderboard
// views, and the developer buttons, shown only to the administrator accounts of the
// deployment. It keeps no state: everything is recomputed each frame from "sync" and
// the session.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

class UiImage;
class UiText;

class ConnectionStatus final : public Component {
  KV_COMPONENT(ConnectionStatus)
 public:
  UiImage* icon = nullptr;  // its parent is the indicator's container
  UiText* date = nullptr;
  GameObject* btnAchievements = nullptr;
  GameObject* btnLeaderBoard = nullptr;
  // The developer buttons; found by name when the scene does not set them.
  GameObject* btnExp1 = nullptr;
  GameObject* btnExp2 = nullptr;
  GameObject* btnCoins1 = nullptr;
  GameObject* btnCoins2 = nullptr;
  GameObject* btnLifes1 = nullptr;
  GameObject* btnLifes2 = nullptr;

  // Accounts that see the developer buttons. Empty by default; a deployment adds
  // entries through the preference "administratorEmails" (addresses separated by commas,
  // semicolons or blanks), read at start.
  std::vector<std::string> administratorEmails;

  void onStart() override;
  void onFrame() override;

  void showAchievements();
  void showLeaderBoards();
  void activateAdminBtns();
  void deactivateAdminBtns();

  bool isAdministrator(const std::string& email) const;
  // The status line's texts (English; the scene's language table may translate them).
  static std::string lastSyncText(int64_t utcTicks);
  static std::string waitingText(float timer);

 private:
  void setAdminButtons(bool on);
  void findAdminButtons();
  long nextLookupFrame_ = 0;
  GameObject* devTools_ = nullptr;  // the developer buttons' container, when the menu has one
  std::vector<GameObject*> adminButtons() const;
};

}  // namespace kv
