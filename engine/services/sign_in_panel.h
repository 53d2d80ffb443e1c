// The network game service's own sign-in panel, drawn over the game: e-mail and
// password, or a new account (name, e-mail, password). Keyboard: type into the chosen
// field, Tab moves to the next, Return signs in, Escape closes. Closing answers the
// pending sign-in as declined. The password is shown as dots and never logged.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

class NetworkGameService;
class UiText;
class UiImage;
class Button;

// What the panel says; the application puts the player's language here.
struct SignInTexts {
  std::string title = "Sign in to the game service";
  std::string createTitle = "Create an account";
  std::string name = "Name";
  std::string email = "E-mail";
  std::string password = "Password";
  std::string signIn = "Sign in";
  std::string createAccount = "Create account";
  std::string haveAccount = "I have an account";
  std::string cancel = "Cancel";
  std::string working = "Connecting...";
  std::string failed = "The game service cannot be reached. Try again later.";
  std::string wrongPassword = "Wrong e-mail or password.";
  std::string emailTaken = "An account with this e-mail exists already.";
  std::string refused = "Check the fields: the e-mail needs an @, the password 8 characters.";
  std::string missing = "Fill in every field.";
};

// The failures signInWithPassword answers, so the panel can say them in the player's
// language.
inline constexpr const char* kSignInWrongPassword = "wrong e-mail or password";
inline constexpr const char* kSignInEmailTaken = "an account with this e-mail exists";
inline constexpr const char* kSignInRefused = "the game service refused the account";

class SignInPanel final : public Component {
  KV_COMPONENT(SignInPanel)
 public:
  // Builds the panel over everything; nullptr when the world has no UI.
  static SignInPanel* open(World& world, NetworkGameService& service, const SignInTexts& texts = {});

  void onFrame() override;
  void onDestroy() override;

  // The fields, for tests and the keyboard.
  enum Field { NameField = 0, EmailField = 1, PasswordField = 2 };
  void focusField(Field f);
  Field focusedField() const { return focus_; }
  const std::string& fieldText(Field f) const { return values_[f]; }
  bool creating() const { return creating_; }
  void setCreating(bool on);
  // Signs in (or creates the account first) with what the fields hold.
  void submit();
  void close();
  const std::string& statusText() const;
  Button* primaryButton() const { return primary_; }
  Button* switchButton() const { return switch_; }
  Button* cancelButton() const { return cancel_; }

 private:
  void refresh();
  void type(const std::string& utf8);
  void backspace();

  NetworkGameService* service_ = nullptr;
  SignInTexts texts_;
  std::string values_[3];
  Field focus_ = EmailField;
  bool creating_ = false;
  bool busy_ = false;
  bool closing_ = false;
  GameObject* fieldRows_[3] = {};
  UiText* fieldTexts_[3] = {};
  UiImage* fieldBoxes_[3] = {};
  UiText* title_ = nullptr;
  UiText* status_ = nullptr;
  UiText* primaryLabel_ = nullptr;
  UiText* switchLabel_ = nullptr;
  Button* primary_ = nullptr;
  Button* switch_ = nullptr;
  Button* cancel_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv
