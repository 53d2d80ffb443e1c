// The scene's one yes/no question dialog, reused for every question: each Choice
// replaces the text, the icon and both buttons' handlers; a press runs the caller's
// handler and then hides the dialog.
#pragma once
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace kv {

class ModalPanel final : public Component {
  KV_COMPONENT(ModalPanel)
 public:
  UiText* question = nullptr;
  UiImage* iconImage = nullptr;
  Button* yesButton = nullptr;
  Button* noButton = nullptr;

  using Action = std::function<void()>;
  // img: a sprite name, "" for no icon.
  void Choice(const std::string& questionText, const std::string& img, Action yesEvent, Action noEvent);
  void ClosePanel();
  static ModalPanel* Instance(World& world);
  // The recorded dialog (class-wide; cleared when it is destroyed, and by tests).
  static inline ModalPanel* instance = nullptr;

  void onEnable() override;
  void onDestroy() override;
};

}  // namespace kv
