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
  // img: a sprite name, "" for no icon. No is the highlighted default answer; a
  // destructive question (deleting the account) paints Yes in the warning colour.
  void Choice(const std::string& questionText, const std::string& img, Action yesEvent, Action noEvent,
              bool destructive = false);
  Color yesColor{0.231f, 0.29f, 0.439f, 1};          // #3b4a70
  Color destructiveColor{0.784f, 0.255f, 0.294f, 1};  // #c8414b
  void ClosePanel();
  static ModalPanel* Instance(World& world);
  // The recorded dialog (class-wide; cleared when it is destroyed, and by tests).
  static inline ModalPanel* instance = nullptr;

  void onEnable() override;
  void onDestroy() override;
};

}  // namespace kv
