/*
 * Builds the sign-in overlay and drives it through its whole life. The open step creates the
 * widgets with mostly empty labels, and refresh() derives what they show from the mode, the focus
 * and the field values. Keys and clicks change that state, and submit() hands the values to the
 * service, whose answer arrives through a callback, possibly after the panel has gone. The busy
 * flag holds back keys and repeated submissions while an answer is awaited. The closing flag marks
 * that the pending sign-in has been answered, so that destroying the panel does not answer it
 * again.
 */
#include "engine/services/sign_in_panel.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/services/network_game_service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace kv {
namespace {

// Indexed by Field, so the order must stay name, e-mail, password.
constexpr size_t kLimits[3] = {64, 254, 1024};  // bytes, as the service takes them

using panel::label;
using panel::place;
using panel::stretch;

// The panel's images: sliced rounded boxes unless told otherwise.
UiImage* image(GameObject* o, Color c, bool raycast, const std::string& sprite = "rounded") {
  return panel::image(o, c, sprite, raycast);
}

// Drops the last whole UTF-8 character.
void popCharacter(std::string& s) {
  while (!s.empty()) {
    // Continuation bytes have the form 10xxxxxx, so popping goes on until a byte of another form
    // has been removed. For "é" (C3 A9), A9 goes first and the loop continues; C3 is the lead byte
    // and ends it.
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

SignInPanel* SignInPanel::open(World& world, NetworkGameService& service, const SignInTexts& texts) {
  if (!world.service<UiSystem>()) return nullptr;
  GameObject* root = kv::panel::overlayRoot(world, "SignInPanel", 1000, {0.01f, 0.02f, 0.06f, 0.9f});
  auto* panel = root->addComponent<SignInPanel>();
  panel->service_ = &service;
  panel->texts_ = texts;
  auto child = [&](const char* name, GameObject* parent) { return kv::panel::child(world, name, parent); };

  GameObject* box = child("Box", root);
  place(box, {1100, 860});
  image(box, {0.11f, 0.17f, 0.36f, 1}, false);

  GameObject* title = child("Title", box);
  place(title, {1000, 100}, {0, 340});
  panel->title_ = label(title, "", 64, true, TextAnchor::MiddleCenter, {1, 1, 1, 1});

  // The order matches Field, because the loop index also serves as the field number in the click
  // listener. The rows are centred at y 200, 50 and -100.
  const std::string* captions[3] = {&panel->texts_.name, &panel->texts_.email, &panel->texts_.password};
  for (int i = 0; i < 3; ++i) {
    GameObject* row = child("Field", box);
    place(row, {940, 130}, {0, 200 - 150.f * i});
    panel->fieldRows_[i] = row;
    GameObject* caption = child("Caption", row);
    place(caption, {940, 44}, {0, 44});
    label(caption, *captions[i], 36, false, TextAnchor::MiddleLeft, {0.8f, 0.86f, 1, 1});
    GameObject* field = child("Input", row);
    place(field, {940, 76}, {0, -20});
    panel->fieldBoxes_[i] = image(field, {1, 1, 1, 0.95f}, true);
    auto* press = field->addComponent<Button>();
    press->onClick.addListener([panel, i] { panel->focusField(static_cast<Field>(i)); });
    GameObject* text = child("Text", field);
    stretch(text, {20, 6});
    panel->fieldTexts_[i] = label(text, "", 40, false, TextAnchor::MiddleLeft, {0.08f, 0.1f, 0.2f, 1});
  }

  GameObject* status = child("Status", box);
  place(status, {1000, 60}, {0, -195});
  panel->status_ = label(status, "", 34, false, TextAnchor::MiddleCenter, {1, 0.8f, 0.45f, 1});

  auto button = [&](const char* name, Vec2 pos, Vec2 size, Color c, UiText** text) {
    GameObject* b = child(name, box);
    place(b, size, pos);
    image(b, c, true);
    auto* btn = b->addComponent<Button>();
    GameObject* t = child("Label", b);
    stretch(t, {14, 8});
    UiText* l = label(t, "", 40, true, TextAnchor::MiddleCenter, {0.08f, 0.1f, 0.2f, 1});
    if (text) *text = l;
    return std::pair{btn, l};
  };
  auto [primary, primaryText] = button("Primary", {-250, -285}, {440, 110}, {1, 0.82f, 0.25f, 1}, &panel->primaryLabel_);
  primary->onClick.addListener([panel] { panel->submit(); });
  panel->primary_ = primary;
  auto [sw, swText] = button("Switch", {250, -285}, {440, 110}, {1, 1, 1, 0.92f}, &panel->switchLabel_);
  sw->onClick.addListener([panel] { panel->setCreating(!panel->creating_); });
  panel->switch_ = sw;
  // No label pointer is kept for this button, since its text is the same in both modes and
  // refresh() never touches it.
  auto [cancel, cancelText] = button("Cancel", {0, -385}, {300, 64}, {0.7f, 0.75f, 0.85f, 0.9f}, nullptr);
  cancelText->text = panel->texts_.cancel;
  cancelText->fontSize = 32;
  cancel->onClick.addListener([panel] { panel->close(); });
  panel->cancel_ = cancel;

  world.finishBuilding(*root);
  if (auto* ui = world.service<UiSystem>()) {
    ui->setFocus(nullptr);
    ui->setTypingOwner(panel);  // a space in a password is a letter, not a press
  }
  panel->refresh();
  return panel;
}

void SignInPanel::onDestroy() {
  *alive_ = false;
  // The service is told only while it still names this panel, so a late destruction cannot clear
  // the pointer to another one.
  if (service_ && service_->panel() == this) {
    service_->panelClosed();
    // Taken away with its scene: the sign-in waiting on it is declined.
    if (!closing_ && service_->signInPending()) service_->cancelSignIn();
  }
}

void SignInPanel::focusField(Field f) {
  // The name row is hidden when signing in to an existing account, so focus must not land there.
  if (f == NameField && !creating_) f = EmailField;
  focus_ = f;
  refresh();
}

void SignInPanel::setCreating(bool on) {
  creating_ = on;
  if (!creating_ && focus_ == NameField) focus_ = EmailField;
  // Creating starts at the name, the first visible row. Typed values survive the switch, so an
  // e-mail need not be entered again.
  if (creating_) focus_ = NameField;
  status_->text.clear();
  refresh();
}

void SignInPanel::type(const std::string& utf8) {
  std::string& v = values_[focus_];
  for (char c : utf8) {
    // The cast matters: where char is signed, the bytes of non-ASCII letters are negative and
    // would be dropped as control characters.
    if (static_cast<unsigned char>(c) < 0x20) continue;  // no control characters
    v.push_back(c);
  }
  while (v.size() > kLimits[focus_]) popCharacter(v);
}

void SignInPanel::backspace() { popCharacter(values_[focus_]); }

void SignInPanel::onFrame() {
  if (busy_) return;
  auto* in = world().service<Input>();
  if (!in) return;
  if (in->backPressed()) {
    close();
    return;
  }
  if (in->getKeyDown("tab")) {
    // From the password, (2 + 1) % 3 gives the name field, which becomes the e-mail when no
    // account is being created.
    int next = (focus_ + 1) % 3;
    if (!creating_ && next == NameField) next = EmailField;
    focus_ = static_cast<Field>(next);
  }
  if (in->getKeyDown("backspace")) backspace();
  if (!in->textInput().empty()) type(in->textInput());
  // Checked after the text input, so letters that arrive in the same frame as Return are part of
  // what is submitted.
  if (in->getKeyDown("return") || in->getKeyDown("enter")) {
    submit();
    return;
  }
  refresh();
}

void SignInPanel::submit() {
  if (busy_ || !service_) return;
  // Only emptiness is checked here; an unacceptable value comes back as a refusal from the
  // service.
  if (values_[EmailField].empty() || values_[PasswordField].empty() || (creating_ && values_[NameField].empty())) {
    status_->text = texts_.missing;
    return;
  }
  busy_ = true;
  status_->text = texts_.working;
  primary_->interactable = switch_->interactable = false;
  // The callback captures a raw this, so it needs a way to tell that the panel has gone. The flag
  // turns false in onDestroy() and expires once the component is freed; both are tested before any
  // member is touched.
  std::weak_ptr<bool> alive = alive_;
  std::optional<std::string> name;
  // A set name is what makes the service create the account first, so it stays empty for a plain
  // sign-in.
  if (creating_) name = values_[NameField];
  service_->signInWithPassword(values_[EmailField], values_[PasswordField], name,
                               [this, alive](bool ok, std::string why) {
                                 if (alive.expired() || !*alive.lock()) return;
                                 busy_ = false;
                                 primary_->interactable = switch_->interactable = true;
                                 if (ok) {
                                   // Set before the object is destroyed, so that onDestroy() does
                                   // not decline a sign-in that has just succeeded.
                                   closing_ = true;
                                   service_->finishPanelSignIn(true, {});
                                   world().destroy(&gameObject());
                                   return;
                                 }
                                 // Only the password must be typed again; the name and e-mail stay
                                 // for correction.
                                 values_[PasswordField].clear();
                                 // These compare string contents, and a reason that matches none
                                 // of the constants shows the general failure text.
                                 status_->text = why == kSignInWrongPassword ? texts_.wrongPassword
                                                 : why == kSignInEmailTaken  ? texts_.emailTaken
                                                 : why == kSignInRefused     ? texts_.refused
                                                                             : texts_.failed;
                                 refresh();
                               });
  refresh();
}

void SignInPanel::close() {
  // Makes a second close harmless, and keeps onDestroy() from cancelling the sign-in again.
  if (closing_) return;
  closing_ = true;
  if (service_) service_->cancelSignIn();
  world().destroy(&gameObject());
}

const std::string& SignInPanel::statusText() const { return status_->text; }

void SignInPanel::refresh() {
  title_->text = creating_ ? texts_.createTitle : texts_.title;
  primaryLabel_->text = creating_ ? texts_.createAccount : texts_.signIn;
  switchLabel_->text = creating_ ? texts_.haveAccount : texts_.createAccount;
  fieldRows_[NameField]->setActive(creating_);
  for (int i = 0; i < 3; ++i) {
    // Built apart from the stored value, so the dots and the caret never reach what is submitted.
    // A password "añ" is three bytes but shows two dots, as the continuation byte is skipped.
    std::string shown;
    if (i == PasswordField) {
      // One dot a character, not a byte.
      for (unsigned char c : values_[i])
        if ((c & 0xC0) != 0x80) shown += "\xE2\x80\xA2";
    } else {
      shown = values_[i];
    }
    // While an answer is awaited no field has the caret or the highlight, since keys are ignored
    // then.
    bool focused = i == focus_ && !busy_;
    if (focused) shown += "|";
    fieldTexts_[i]->text = shown;
    fieldBoxes_[i]->color = focused ? Color{1, 1, 0.85f, 1} : Color{1, 1, 1, 0.8f};
  }
}

}  // namespace kv
