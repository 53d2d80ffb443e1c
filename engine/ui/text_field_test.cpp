// The text field as a player types into it: focus by click, typed text in any script,
// backspace by letter, Enter ending the edit, the byte bound and what it refuses.
#include "engine/ui/text_field.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_test_support.h"

namespace kv {
namespace {

struct Field : uitest::UnitCanvas {
  TextField* field = nullptr;
  UiText* label = nullptr;
  void SetUp() override {
    UnitCanvas::SetUp();
    GameObject* box = image("Box", {600, 100});
    field = box->addComponent<TextField>();
    field->placeholder = "Name";
    GameObject* t = element("Text", {580, 90}, box);
    label = t->addComponent<UiText>();
    field->textComponent = label;
    frames(2);
  }
  void click() {
    in().touchDown(0, {960, 540});
    frame();
    in().touchUp(0);
    frame();
  }
};

TEST_F(Field, TypesOnlyWhileFocused) {
  EXPECT_EQ(label->text, "Name") << "the placeholder while empty";
  in().typeText("ignored");
  frame();
  EXPECT_EQ(field->text(), "");
  click();
  EXPECT_TRUE(field->isFocused());
  std::vector<std::string> changes;
  field->onValueChanged.addListener([&](const std::string& s) { changes.push_back(s); });
  in().typeText("Ąžuo");
  frame();
  in().typeText("las ");
  frame();
  EXPECT_EQ(field->text(), "Ąžuolas ");
  EXPECT_EQ(label->text.rfind("Ąžuolas ", 0), 0u) << "shown with the caret";
  in().tapKey("backspace");
  frames(2);
  in().tapKey("backspace");
  frames(2);
  EXPECT_EQ(field->text(), "Ąžuola");
  for (int i = 0; i < 4; ++i) {
    in().tapKey("backspace");
    frames(2);
  }
  EXPECT_EQ(field->text(), "Ąž");
  in().tapKey("backspace");
  frames(2);
  EXPECT_EQ(field->text(), "Ą") << "a letter at a time, whatever its bytes";
  in().typeText("žuol");
  frame();
  EXPECT_EQ(changes.back(), "Ąžuol");
  std::string ended;
  field->onEndEdit.addListener([&](const std::string& s) { ended = s; });
  in().tapKey("return");
  frames(2);
  EXPECT_EQ(ended, "Ąžuol");
  // Space is a letter here, not a press.
  ended.clear();
  in().tapKey("space");
  in().typeText(" ");
  frames(2);
  EXPECT_EQ(ended, "");
  EXPECT_EQ(field->text(), "Ąžuol ");
}

TEST_F(Field, BoundsAndRefusals) {
  field->maxBytes = 5;
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"abcdefg", "abcde"},
      {"abcdž", "abcd"},  // ž is two bytes: refused whole, not cut
      {"a\tb\nc\x7f", "abc"},
      {"a\xff\xc3" "b", "ab"},  // stray and cut bytes dropped
      {"\xe2\x82", ""},          // a sequence cut short
  };
  for (const auto& c : cases) {
    field->setText("");
    field->type(c.typed);
    EXPECT_EQ(field->text(), c.kept) << c.typed;
  }
  field->setText("");
  EXPECT_FALSE(field->backspace());
}

}  // namespace
}  // namespace kv
