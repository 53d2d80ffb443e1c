// The game service's own screens, drawn with the engine UI over the game on a canvas of
// their own (above every panel of the game):
// - GameServiceViews: the achievements list and a leaderboard's top page, built only on
//   the GameService interface, so any backend can show them. They close with their
//   close button, Escape / the back key, or gamepad B.
// - AccountChooser: the local service's account list (pick one), the creator (a name and
//   an e-mail address typed in) and cancel.
// The owner calls pollInput() in the frame's input phase (a System's pollInput, after the
// Input system): an open screen takes the back key there, before the game's components
// could read it. It also forwards objectDestroyed() and sceneLoaded().
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/game_service.h"

namespace kv {

class TextField;
class UiText;
class Button;

// The colour of an account's avatar (from its e-mail address) and the letter on it.
Color avatarColor(const std::string& email);
std::string avatarInitial(const std::string& name);

class GameServiceViews {
 public:
  explicit GameServiceViews(GameService& service);
  ~GameServiceViews();

  void setWorld(World* world) { world_ = world; }
  void setDisplayNames(GsDisplayNames names);
  void setTexts(GsViewTexts texts) { texts_ = std::move(texts); }
  const GsViewTexts& texts() const { return texts_; }
  std::string achievementTitle(const std::string& id) const;
  std::string leaderboardTitle(const std::string& id) const;

  void showAchievements();
  void showLeaderboard(const std::string& leaderboardId);
  bool isOpen() const { return overlay_ != nullptr; }
  GameObject* overlay() const { return overlay_; }
  // The view's list rows as shown (tests, the autopilot): each row's texts joined by " | ".
  std::vector<std::string> rowTexts() const;
  // The status line under the title ("Loading...", the failure, or empty).
  std::string statusText() const;
  void close();

  void pollInput(World& world);
  void objectDestroyed(GameObject& o);
  void sceneLoaded();

 private:
  struct Row {
    std::string left, middle, right;
    bool highlight = false;
    bool dim = false;
    Color badge{0, 0, 0, 0};
    std::string badgeText;
  };
  GameObject* build(const std::string& title, const std::string& icon);
  void setStatus(const std::string& s);
  void setRows(const std::vector<Row>& rows);

  GameService& service_;
  World* world_ = nullptr;
  GsViewTexts texts_;
  std::map<std::string, std::string> leaderboardNames_, achievementNames_;
  std::vector<std::string> achievementOrder_;
  GameObject* overlay_ = nullptr;
  GameObject* list_ = nullptr;
  UiText* status_ = nullptr;
  std::vector<std::string> rows_;
  uint64_t generation_ = 0;  // answers for a view closed since are dropped
};

class AccountChooser {
 public:
  struct Entry {
    std::string id;
    std::string name;
    std::string email;
  };
  using PickFn = std::function<void(const std::string& id)>;
  // Returns "" when the account was made (the chooser then closes), else the error shown.
  using CreateFn = std::function<std::string(const std::string& name, const std::string& email)>;
  using CancelFn = std::function<void()>;

  AccountChooser();
  ~AccountChooser();

  void setTexts(GsViewTexts texts) { texts_ = std::move(texts); }
  // Shows the list (or the creator when there is no account yet).
  void open(World& world, std::vector<Entry> accounts, PickFn pick, CreateFn create, CancelFn cancel);
  bool isOpen() const { return overlay_ != nullptr; }
  bool creating() const { return creating_; }
  GameObject* overlay() const { return overlay_; }
  void showList();
  void showCreator();
  // As the player would: pick the index-th account, create with the typed texts, cancel.
  void pick(size_t index);
  void create();
  void cancel();
  TextField* nameField() const { return name_; }
  TextField* emailField() const { return email_; }
  std::string errorText() const;
  // Closes without answering (the owner answers).
  void close();
  // Rebuilds the open chooser in a new scene.
  void reopen(World& world);

  void pollInput(World& world);
  void objectDestroyed(GameObject& o);

 private:
  void build();
  std::string problemText(const std::string& name, const std::string& email) const;
  void setError(const std::string& text);
  World* world_ = nullptr;
  GsViewTexts texts_;
  std::vector<Entry> accounts_;
  PickFn pick_;
  CreateFn create_;
  CancelFn cancel_;
  bool creating_ = false;
  std::string typedName_, typedEmail_, error_;
  GameObject* overlay_ = nullptr;
  TextField* name_ = nullptr;
  TextField* email_ = nullptr;
  UiText* errorLabel_ = nullptr;
};

}  // namespace kv
