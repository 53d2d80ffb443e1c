// The question put to the player when this device and the cloud were both played since
// they were last in step: two cards side by side (level, coins, experience, when it was
// last played), each with its "keep this one" button; the newer one holds the keyboard
// focus, so Enter keeps it. The answer goes to the session, which keeps the other
// profile as a copy beside the save file. The back key puts the question off: it is
// hidden, nothing is chosen or synchronised, and it is put again when the menu next opens. Built in code
// on a canvas above the menu's.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "game/profile/player_data.h"

namespace kv {

class Button;
class MenuPanel;
class PlayGamesController;
class UiText;

class CloudChoicePanel final : public Component {
  KV_COMPONENT(CloudChoicePanel)
 public:
  // Opens the question over the current scene; null without a UI.
  static CloudChoicePanel* open(World& world, const PlayerData& local, const PlayerData& cloud, bool localIsNewer);
  // The card's lines for a profile, in the current language.
  static std::string details(const PlayerData& p);

  Button* keepLocalButton() const { return keepLocal_; }
  Button* keepCloudButton() const { return keepCloud_; }

  void onDestroy() override;
  // What the back key does.
  void postpone();

 private:
  void choose(bool keepLocal);
  void close();
  MenuPanel* stacked_ = nullptr;
  Button* keepLocal_ = nullptr;
  Button* keepCloud_ = nullptr;
  bool answered_ = false;
};

}  // namespace kv
