// Content registration of the layout groups, the scroll view, icons and shapes.
#include "engine/ui/register_views.h"

#include "engine/ui/icon.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"

namespace kv {

// Padding: one number for every side, [left, right, top, bottom], or an object with any
// of "left", "right", "top", "bottom".
template <> struct FieldCodec<Padding> {
  // Sides the object form leaves out keep the value already in p, so {"left": 8} changes left and
  // nothing else.
  static bool read(Padding& p, const Json& j, LoadContext& ctx, std::string& e) {
    if (j.is_number()) {
      p.left = p.right = p.top = p.bottom = j.get<float>();
      return true;
    }
    // The numbers are written through a pointer to left, so this relies on Padding holding left,
    // right, top and bottom as adjacent floats in that order.
    if (j.is_array()) return detail::readFloats(j, &p.left, 4, e);
    if (j.is_object()) {
      for (auto& [k, v] : j.items()) {
        // A key that names no side gives a null pointer, which becomes an error below, so a
        // misspelt side is reported and not ignored.
        float* f = k == "left" ? &p.left : k == "right" ? &p.right : k == "top" ? &p.top : k == "bottom" ? &p.bottom : nullptr;
        if (!f) {
          e = "unknown side '" + k + "'";
          return false;
        }
        if (!v.is_number()) {
          e = "expected a number for '" + k + "'";
          return false;
        }
        *f = v.get<float>();
      }
      return true;
    }
    e = "expected a number, [left, right, top, bottom] or {\"left\": ...}";
    return false;
  }
};

namespace {

// Adds a field that reads an enum by name or whole number. The list is copied into the stored
// reader, so callers may pass a local or temporary one; the names are plain pointers and must
// outlive the registration, as string literals do. The member is written on a match alone, so a
// bad value leaves it as it was.
template <class T, class E>
void namedEnum(ClassBuilder<T>& b, const char* name, E T::*member, std::vector<std::pair<const char*, E>> names) {
  b.custom(name, [member, names](T& o, const Json& j, LoadContext&, std::string& e) {
    if (j.is_number_integer()) {
      int v = j.get<int>();
      // A number counts only when it equals a listed enumerator, so no value outside the list is
      // cast into the field. A fraction such as 1.5 is not an integer and ends in the error.
      for (auto& [n, ev] : names)
        if (static_cast<int>(ev) == v) {
          o.*member = ev;
          return true;
        }
    } else if (j.is_string()) {
      for (auto& [n, ev] : names)
        if (j.get<std::string>() == n) {
          o.*member = ev;
          return true;
        }
    }
    // A wrong type, an unlisted number and an unknown name all end here. For horizontalFit the
    // message is "unknown value (one of Unconstrained, PreferredSize)".
    std::string known;
    for (auto& [n, ev] : names) known += (known.empty() ? "" : ", ") + std::string(n);
    e = "unknown value (one of " + known + ")";
    return false;
  });
}

// Filled during static initialisation, so registerViewComponents must not run from another file's
// static initialiser, where this list could still be empty.
const std::vector<std::pair<const char*, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},   {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},   {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

// The address of an inherited member has the base class's pointer type. The casts turn it into a
// member of T, so that namedEnum deduces the same T from the builder and the member.
template <class T> void groupFields(ClassBuilder<T>& b) {
  b.field("padding", static_cast<Padding T::*>(&T::padding));
  namedEnum(b, "childAlignment", static_cast<TextAnchor T::*>(&T::childAlignment), kAnchors);
}

// Needs spacing to be a float. GridLayoutGroup goes through groupFields alone and registers
// spacing itself.
template <class T> void rowFields(ClassBuilder<T>& b) {
  groupFields(b);
  b.field("spacing", static_cast<float T::*>(&T::spacing))
      .field("childControlWidth", static_cast<bool T::*>(&T::childControlWidth))
      .field("childControlHeight", static_cast<bool T::*>(&T::childControlHeight))
      .field("childForceExpandWidth", static_cast<bool T::*>(&T::childForceExpandWidth))
      .field("childForceExpandHeight", static_cast<bool T::*>(&T::childForceExpandHeight));
}

template <class T> void graphicFields(ClassBuilder<T>& b) {
  b.field("color", static_cast<Color T::*>(&T::color)).field("raycastTarget", static_cast<bool T::*>(&T::raycastTarget));
}

}  // namespace

void registerViewComponents(ComponentRegistry& reg) {
  reg.add<LayoutElement>()
      .field("ignoreLayout", &LayoutElement::ignoreLayout)
      .field("minWidth", &LayoutElement::minWidth)
      .field("minHeight", &LayoutElement::minHeight)
      .field("preferredWidth", &LayoutElement::preferredWidth)
      .field("preferredHeight", &LayoutElement::preferredHeight)
      .field("flexibleWidth", &LayoutElement::flexibleWidth)
      .field("flexibleHeight", &LayoutElement::flexibleHeight);
  {
    auto b = reg.add<HorizontalLayoutGroup>();
    rowFields(b);
  }
  {
    auto b = reg.add<VerticalLayoutGroup>();
    rowFields(b);
  }
  {
    auto b = reg.add<GridLayoutGroup>();
    groupFields(b);
    b.field("cellSize", &GridLayoutGroup::cellSize)
        .field("spacing", &GridLayoutGroup::spacing)
        .field("constraintCount", &GridLayoutGroup::constraintCount);
    namedEnum<GridLayoutGroup, GridLayoutGroup::Axis>(
        b, "startAxis", &GridLayoutGroup::startAxis,
        {{"Horizontal", GridLayoutGroup::Axis::Horizontal}, {"Vertical", GridLayoutGroup::Axis::Vertical}});
    namedEnum<GridLayoutGroup, GridLayoutGroup::Constraint>(
        b, "constraint", &GridLayoutGroup::constraint,
        {{"Flexible", GridLayoutGroup::Constraint::Flexible},
         {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
         {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
  }
  {
    auto b = reg.add<ContentSizeFitter>();
    // Each namedEnum call takes its own copy, so the list may end with this block.
    const std::vector<std::pair<const char*, ContentSizeFitter::Fit>> fits = {
        {"Unconstrained", ContentSizeFitter::Fit::Unconstrained},
        {"PreferredSize", ContentSizeFitter::Fit::PreferredSize}};
    namedEnum(b, "horizontalFit", &ContentSizeFitter::horizontalFit, fits);
    namedEnum(b, "verticalFit", &ContentSizeFitter::verticalFit, fits);
  }
  {
    auto b = reg.add<ScrollRect>();
    // Both pointers may stay unset: without a viewport the view uses its own rectangle, and
    // without content nothing scrolls and onStart logs a warning.
    b.field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("stickSpeed", &ScrollRect::stickSpeed);
    eventField(b, "onValueChanged", &ScrollRect::onValueChanged);
  }
  registerIconComponents(reg);
}

}  // namespace kv
