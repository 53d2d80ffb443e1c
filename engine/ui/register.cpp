/*
 * Ties the keys used in JSON content to members of the UI components, and connects the UI system
 * to a world. Each class gets a builder; shared helpers add the fields that graphics or
 * selectables have in common, while enums and the anchored position use custom readers that can
 * reject a value. Installing is separate from registering: it makes sure input exists and then
 * adds the system, which the accessors at the end look up in the world on each call.
 */
#include "engine/ui/register.h"

#include "engine/input/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_views.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/video_player.h"
#include "engine/ui/widgets.h"

namespace kv {

namespace {

// An enum field given as a whole number or one of its names.
template <class T, class E>
void enumField(ClassBuilder<T>& b, const char* name, E T::*member, std::vector<std::pair<const char*, E>> names) {
  // The member pointer and the name table are captured by value, so the reader does not depend on
  // this call's arguments when it runs during loading.
  b.custom(name, [member, names](T& o, const Json& j, LoadContext&, std::string& e) {
    if (j.is_number_integer()) {
      // A number is the enumerator's own value, not a position in `names`, so reordering that list
      // does not change what numeric content means.
      o.*member = static_cast<E>(j.get<int>());
      return true;
    }
    if (j.is_string())
      for (auto& [n, v] : names)
        if (j.get<std::string>() == n) {
          o.*member = v;
          return true;
        }
    // Reached by a name that is not listed and by any other kind of value, such as a fraction or a
    // boolean; the member keeps what it had.
    e = "unknown value";
    return false;
  });
}

template <class T> void selectableFields(ClassBuilder<T>& b) {
  // For a member declared in a base class, &T::member has the base's pointer type. The casts turn
  // it into a pointer to a member of T, the class this builder is for.
  b.field("interactable", static_cast<bool T::*>(&T::interactable))
      .field("defaultFocus", static_cast<bool T::*>(&T::defaultFocus))
      .field("tabGroup", static_cast<int T::*>(&T::tabGroup))
      .field("targetGraphic", static_cast<UiGraphic* T::*>(&T::targetGraphic))
      .field("normalColor", static_cast<Color T::*>(&T::normalColor))
      .field("highlightedColor", static_cast<Color T::*>(&T::highlightedColor))
      .field("pressedColor", static_cast<Color T::*>(&T::pressedColor))
      .field("selectedColor", static_cast<Color T::*>(&T::selectedColor))
      .field("disabledColor", static_cast<Color T::*>(&T::disabledColor))
      .field("colorMultiplier", static_cast<float T::*>(&T::colorMultiplier));
}

template <class T> void graphicFields(ClassBuilder<T>& b) {
  b.field("color", static_cast<Color T::*>(&T::color)).field("raycastTarget", static_cast<bool T::*>(&T::raycastTarget));
}

}  // namespace

// The strings are the keys content is written with, so a member can be renamed freely while its
// string stays, but changing a string breaks content that uses it.
void registerUiComponents(ComponentRegistry& reg) {
  reg.add<RectTransform>()
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("sizeDelta", &RectTransform::sizeDelta)
      .custom("anchoredPosition", [](RectTransform& r, const Json& j, LoadContext& ctx, std::string& e) {
        // Goes to the initial position because the real one depends on the parent's rectangle,
        // which need not be known during loading. The flag is set only after a successful read, so
        // onCreate does not apply a value that failed to parse.
        if (!FieldCodec<Vec2>::read(r.initialAnchoredPosition, j, ctx, e)) return false;
        r.hasInitialPosition = true;
        return true;
      });
  reg.add<Canvas>()
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("fitReference", &Canvas::fitReference)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("overrideSorting", &Canvas::overrideSorting);
  reg.add<CanvasGroup>()
      .field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  // Has no fields to set; content only needs to be able to name the class.
  reg.add<RectMask>();
  reg.add<VideoPlayer>().field("clip", &VideoPlayer::clip).field("isLooping", &VideoPlayer::isLooping);
  {
    auto b = reg.add<UiImage>();
    graphicFields(b);
    // The fill settings are read independently of the image type, so content can list them in any
    // order.
    b.field("sprite", &UiImage::sprite)
        .field("fillAmount", &UiImage::fillAmount)
        .field("fillOrigin", &UiImage::fillOrigin)
        .field("fillClockwise", &UiImage::fillClockwise)
        .field("preserveAspect", &UiImage::preserveAspect)
        .field("pixelsPerUnit", &UiImage::pixelsPerUnit);
    // "type" names the component class in content, so the kind is also "imageType".
    for (const char* key : {"type", "imageType"})
      enumField<UiImage, ImageType>(b, key, &UiImage::type,
                                    {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
    enumField<UiImage, FillMethod>(b, "fillMethod", &UiImage::fillMethod,
                                   {{"Horizontal", FillMethod::Horizontal},
                                    {"Vertical", FillMethod::Vertical},
                                    {"Radial360", FillMethod::Radial360}});
  }
  {
    auto b = reg.add<UiText>();
    graphicFields(b);
    b.field("text", &UiText::text)
        .field("fontSize", &UiText::fontSize)
        .field("bold", &UiText::bold)
        .field("wrap", &UiText::wrap)
        .field("bestFit", &UiText::bestFit)
        .field("minSize", &UiText::minSize)
        .field("lineSpacing", &UiText::lineSpacing)
        .field("shadowColor", &UiText::shadowColor)
        .field("shadowOffset", &UiText::shadowOffset);
    enumField<UiText, TextAnchor>(
        b, "alignment", &UiText::alignment,
        {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
         {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
         {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
         {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
         {"LowerRight", TextAnchor::LowerRight}});
  }
  {
    auto b = reg.add<Button>();
    selectableFields(b);
    // Events are lists of bindings rather than plain values, so they go through eventField instead
    // of the builder's field().
    eventField(b, "onClick", &Button::onClick);
    eventField(b, "onDown", &Button::onDown);
    eventField(b, "onUp", &Button::onUp);
  }
  {
    auto b = reg.add<Toggle>();
    selectableFields(b);
    // This `graphic` is separate from the `targetGraphic` that selectableFields has just added;
    // content can set both.
    b.field("isOn", &Toggle::isOn).field("graphic", &Toggle::graphic);
    eventField(b, "onValueChanged", &Toggle::onValueChanged);
  }
  {
    auto b = reg.add<Slider>();
    selectableFields(b);
    // The key "value" is stored in initialValue, so reading it here does not depend on minValue or
    // maxValue having been read first.
    b.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("value", &Slider::initialValue);
    eventField(b, "onValueChanged", &Slider::onValueChanged);
  }
  // The layout, scroll and icon classes are registered from here too, so a caller needs only this
  // one function.
  registerViewComponents(reg);
}

void installUi(World& world) {
  // A repeated call changes nothing, so a world does not end up with two UI systems.
  if (world.service<UiSystem>()) return;
  // An Input that is already present is kept. A caller that wants it installed with something
  // other than `false` must therefore do so before this call.
  if (!world.service<Input>()) installInput(world, false);
  world.addSystem(std::make_unique<UiSystem>());
}

UiSystem* uiSystem(World& world) { return world.service<UiSystem>(); }

const UiDrawList& uiDrawList(World& world) {
  // The function returns a reference, so the fallback list has to outlive the call; one constant
  // empty list serves every world without a UI.
  static const UiDrawList empty;
  auto* ui = world.service<UiSystem>();
  return ui ? ui->drawList() : empty;
}

}  // namespace kv
