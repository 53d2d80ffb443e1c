// A one-line text entry: click (or move the keyboard focus onto it) and type. It takes
// the text the keyboard composed this frame (Input::textInput, so any layout and any
// language's letters work), Backspace removes the last letter, Enter ends the edit.
// Control characters are dropped and the text never passes maxBytes (a letter that would
// not fit whole is refused). The label shows the text with a caret while focused, or the
// placeholder in placeholderColor while empty.
#pragma once
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace kv {

class TextField : public Selectable, public PointerClickHandler {
  KV_COMPONENT(TextField)
 public:
  std::string placeholder;
  size_t maxBytes = 256;
  UiText* textComponent = nullptr;  // the label inside the field
  Color textColor{0.1f, 0.1f, 0.15f, 1};
  Color placeholderColor{0.45f, 0.47f, 0.55f, 1};
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;  // Enter

  const std::string& text() const { return text_; }
  // Replaces the text (cut to maxBytes at a letter's boundary); no event.
  void setText(const std::string& t);
  // Adds typed text as the keyboard would; true when anything changed.
  bool type(const std::string& utf8);
  bool backspace();

  void onPointerClick(PointerEventData& e) override;
  void onSubmit() override;
  bool onMoveHorizontal(int dir) override { return true; }  // left/right stay in the field
  void onFrame() override;
  void onLateFrame() override;

 private:
  void show();
  std::string text_;
  float blink_ = 0;
};

}  // namespace kv
