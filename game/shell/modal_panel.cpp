/*
 * Fills one dialog anew for each question and finds it for callers through a class-wide pointer.
 * Choice sets the texts, handlers and colours; a press on either button ends in ClosePanel.
 */
#include "game/shell/modal_panel.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kv {

void ModalPanel::Choice(const std::string& questionText, const std::string& img, Action yesEvent, Action noEvent,
                        bool destructive) {
  if (iconImage) {
    iconImage->sprite = img;
    iconImage->gameObject().setActive(!img.empty());
  }
  gameObject().setActive(true);
  auto wire = [this](Button* b, Action a) {
    if (!b) return;
    // The buttons outlive a question, so without this the handlers of earlier questions would run
    // again.
    b->onClick.removeAllListeners();
    // An empty action adds nothing, and the button then only closes the dialog.
    if (a) b->onClick.addListener(a);
    b->onClick.addListener([this] { ClosePanel(); });
  };
  wire(yesButton, std::move(yesEvent));
  wire(noButton, std::move(noEvent));
  if (question) question->text = questionText;
  if (yesButton) {
    if (auto* look = yesButton->getComponent<UiImage>()) look->color = destructive ? destructiveColor : yesColor;
    yesButton->gameObject().setActive(true);
  }
  if (noButton) noButton->gameObject().setActive(true);
}

void ModalPanel::ClosePanel() { gameObject().setActive(false); }

void ModalPanel::onEnable() {
  // Becomes the last child of its parent: among 4 children it gets index 3.
  if (Transform* p = transform().parent()) transform().setSiblingIndex(static_cast<int>(p->childCount()) - 1);
}

void ModalPanel::onDestroy() {
  // Another panel's record survives when this one is not the recorded dialog.
  if (instance == this) instance = nullptr;
}

ModalPanel* ModalPanel::Instance(World& world) {
  if (instance && !instance->destroyed()) return instance;
  instance = world.findObjectOfType<ModalPanel>();
  // The dialog is hidden between questions, so a hidden one serves as well.
  if (!instance) instance = world.findObjectOfType<ModalPanel>(true);
  if (!instance) logError("There needs to be one active ModalPanel script on a GameObject in your scene.");
  return instance;
}

}  // namespace kv
