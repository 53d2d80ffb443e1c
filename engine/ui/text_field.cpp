/*
 * Keeps a line of UTF-8 text and edits it while focused. onFrame() passes typed text and backspace
 * to text_, and onLateFrame() then shows the text with a blinking caret, or the placeholder. text_
 * grows through type() alone, which keeps it well formed and within maxBytes.
 */
#include "engine/ui/text_field.h"

#include "engine/input/register.h"

namespace kv {
namespace {

// Length of the UTF-8 sequence starting with `c` (1 for stray bytes).
size_t seqLen(unsigned char c) {
  if (c >= 0xF8) return 1;
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

// Takes the same filter and limit as typing, but fires no onValueChanged.
void TextField::setText(const std::string& t) {
  text_.clear();
  type(t);
}

bool TextField::type(const std::string& utf8) {
  bool changed = false;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t n = seqLen(c);
    bool whole = i + n <= utf8.size();
    for (size_t k = 1; whole && k < n; ++k)
      if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) whole = false;
    if (!whole || (n == 1 && c >= 0x80)) {  // malformed: skip the byte
      ++i;
      continue;
    }
    if (n == 1 && (c < 0x20 || c == 0x7f)) {
      ++i;
      continue;
    }
    // Stops before a character that does not fit whole, so none is cut: with one byte left, a
    // two-byte letter ends the input.
    if (text_.size() + n > maxBytes) break;
    text_.append(utf8, i, n);
    changed = true;
    i += n;
  }
  return changed;
}

bool TextField::backspace() {
  if (text_.empty()) return false;
  // Steps back over continuation bytes to the lead byte, so a whole character goes at once.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  text_.erase(i);
  return true;
}

void TextField::onPointerClick(PointerEventData&) {
  if (isInteractable()) select();
}

void TextField::onSubmit() {
  // Space submits other controls; here it is a letter, and comes as typed text.
  if (auto* in = world().service<Input>(); in && in->getKeyDown("space")) return;
  onEndEdit.invoke(text_);
}

void TextField::onFrame() {
  if (!isFocused() || !isInteractable()) return;
  Input* in = world().service<Input>();
  if (!in) return;
  bool changed = type(in->textInput());
  if (in->getKeyDown("backspace")) changed = backspace() || changed;
  // Typing and backspace in one frame give a single event, and the caret restarts visible.
  if (changed) {
    blink_ = 0;
    onValueChanged.invoke(text_);
  }
}

void TextField::onLateFrame() {
  Selectable::onLateFrame();
  blink_ += world().time().unscaledDeltaTime;
  show();
}

void TextField::show() {
  if (!textComponent) return;
  if (isFocused()) {
    // Shown for half a second, then hidden for half: at 0.7 s the division gives 1, which is odd,
    // so a space takes its place.
    bool caret = static_cast<int>(blink_ / 0.5f) % 2 == 0;
    textComponent->text = text_ + (caret ? "|" : " ");
    textComponent->color = textColor;
  } else if (text_.empty()) {
    textComponent->text = placeholder;
    textComponent->color = placeholderColor;
  } else {
    textComponent->text = text_;
    textComponent->color = textColor;
  }
}

}  // namespace kv
