// The component registry: component classes by their class name and their fields by
// member name, so content files can build object trees. A field's C++ type decides how
// its JSON value is read: numbers, booleans, text, vectors ([x,y,z]), rotations (Euler
// degrees), colours ([r,g,b,a] or "#rrggbb"), lists, registered plain structs, templates
// (TemplateRef, by content key) and references to objects, transforms or components
// (paths in the tree, resolved once the whole tree is built).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace kv {

using Json = nlohmann::json;
struct Blueprint;
class LoadContext;

// A template named by its content key ("pieces/Straight").
struct TemplateRef {
  // Stays set to the requested key even when the lookup of the template fails.
  std::string key;
  // Borrowed, never deleted here. Null means no template, which is what the bool conversion tests.
  const Blueprint* blueprint = nullptr;
  explicit operator bool() const { return blueprint != nullptr; }
};

// Reads a field; false with a reason in `error` when the value does not fit.
using FieldSetter = std::function<bool(void* object, const Json& value, LoadContext& ctx, std::string& error)>;

// Type-erased description of one component class, filled by ComponentRegistry::add and
// ClassBuilder. The setters turn their void* straight back into the class's own pointer, so they
// must be given the result of `cast`, not a Component* passed as void*: the two addresses can
// differ when a class has several bases.
struct ClassInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::function<void*(Component*)> cast;  // Component* -> the class's own pointer
  std::map<std::string, FieldSetter> fields;
};

// The struct counterpart of ClassInfo. Structs are looked up by C++ type, so `name` serves only
// error messages.
struct StructInfo {
  std::string name;
  std::map<std::string, FieldSetter> fields;
};

// Resolves paths and templates while a tree is being built (implemented by the loader).
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Runs `fn` with the object at `path` once the whole tree exists (null for "" or null).
  virtual void deferRef(const std::string& path, std::function<bool(GameObject*, std::string&)> fn) = 0;
  // A null result makes the field read fail, and `error` is then what the caller reports.
  virtual const Blueprint* blueprint(const std::string& key, std::string& error) = 0;
  virtual const StructInfo* structInfo(std::type_index t) const = 0;
};

// Declared but not defined, so registering a field whose type matches no specialization stops the
// build. The second parameter exists for the enable_if conditions below.
template <class F, class = void> struct FieldCodec;

template <class T> class ClassBuilder;
template <class S> class StructBuilder;

class ComponentRegistry {
 public:
  template <class T> ClassBuilder<T> add();
  template <class S> StructBuilder<S> addStruct(const char* name);
  // The pointer survives later registrations, because a std::map does not move its entries on
  // insertion.
  const ClassInfo* find(const std::string& name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
  }
  const StructInfo* structInfo(std::type_index t) const {
    auto it = structs_.find(t);
    return it == structs_.end() ? nullptr : &it->second;
  }
  // Names come out in sorted order, the order of the map, not in order of registration.
  std::vector<std::string> classNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : classes_) out.push_back(k);
    return out;
  }
  // Unlike find(), this creates an empty entry when the name is new, and such an entry has no
  // `make` or `cast` yet.
  ClassInfo& info(const std::string& name) { return classes_[name]; }
  StructInfo& structRef(std::type_index t) { return structs_[t]; }

 private:
  std::map<std::string, ClassInfo> classes_;
  std::map<std::type_index, StructInfo> structs_;
};

// ---- field codecs ----

namespace detail {
// Fills n consecutive floats starting at `out`; callers pass the address of x, so the components
// must lie next to each other in order. n may be at most 4, the number of keys. An array must have
// exactly n entries, while an object may carry extra keys: for n = 3, [1,2] is refused but x, y, z
// plus w is accepted and w ignored. A failure part-way leaves the earlier components already
// written.
inline bool readFloats(const Json& j, float* out, size_t n, std::string& err) {
  if (j.is_object()) {
    const char* keys[] = {"x", "y", "z", "w"};
    for (size_t i = 0; i < n; ++i) {
      auto it = j.find(keys[i]);
      if (it == j.end() || !it->is_number()) {
        err = std::string("expected number at key '") + keys[i] + "'";
        return false;
      }
      out[i] = it->get<float>();
    }
    return true;
  }
  if (!j.is_array() || j.size() != n) {
    err = "expected an array of " + std::to_string(n) + " numbers";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      err = "expected an array of " + std::to_string(n) + " numbers";
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}
bool readColor(const Json& j, Color& c, std::string& err);
}  // namespace detail

// bool counts as arithmetic in C++, so it is excluded here and has its own codec, which refuses 0
// and 1.
template <class F> struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
  static bool read(F& out, const Json& j, LoadContext&, std::string& err) {
    if (!j.is_number()) {
      err = "expected a number";
      return false;
    }
    // The JSON library keeps 3 and 3.0 as different number types: an int field takes 3 but refuses
    // 3.0, while a float field takes both.
    if constexpr (std::is_integral_v<F>) {
      if (!j.is_number_integer()) {
        err = "expected a whole number";
        return false;
      }
    }
    out = j.get<F>();
    return true;
  }
};
template <> struct FieldCodec<bool> {
  static bool read(bool& out, const Json& j, LoadContext&, std::string& err) {
    if (!j.is_boolean()) {
      err = "expected true or false";
      return false;
    }
    out = j.get<bool>();
    return true;
  }
};
// Enums are given by their whole-number value; an enumerator's name as text is refused.
template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool read(E& out, const Json& j, LoadContext&, std::string& err) {
    if (!j.is_number_integer()) {
      err = "expected a whole number";
      return false;
    }
    out = static_cast<E>(j.get<int>());
    return true;
  }
};
template <> struct FieldCodec<std::string> {
  static bool read(std::string& out, const Json& j, LoadContext&, std::string& err) {
    if (!j.is_string()) {
      err = "expected text";
      return false;
    }
    out = j.get<std::string>();
    return true;
  }
};
template <> struct FieldCodec<Vec2> {
  static bool read(Vec2& o, const Json& j, LoadContext&, std::string& e) { return detail::readFloats(j, &o.x, 2, e); }
};
template <> struct FieldCodec<Vec3> {
  static bool read(Vec3& o, const Json& j, LoadContext&, std::string& e) { return detail::readFloats(j, &o.x, 3, e); }
};
template <> struct FieldCodec<Vec4> {
  static bool read(Vec4& o, const Json& j, LoadContext&, std::string& e) { return detail::readFloats(j, &o.x, 4, e); }
};
template <> struct FieldCodec<Quat> {
  static bool read(Quat& o, const Json& j, LoadContext&, std::string& e) {
    // Read into a temporary, so a bad value leaves the old rotation untouched.
    Vec3 eul;
    if (!detail::readFloats(j, &eul.x, 3, e)) return false;
    o = quatFromEuler(eul);
    return true;
  }
};
template <> struct FieldCodec<Color> {
  static bool read(Color& o, const Json& j, LoadContext&, std::string& e) { return detail::readColor(j, o, e); }
};
template <> struct FieldCodec<TemplateRef> {
  static bool read(TemplateRef& o, const Json& j, LoadContext& ctx, std::string& e) {
    if (j.is_null()) {
      o = {};
      return true;
    }
    if (!j.is_string()) {
      e = "expected a template key";
      return false;
    }
    o.key = j.get<std::string>();
    // Looked up at once, unlike object references, since a template does not depend on the tree
    // being built.
    o.blueprint = ctx.blueprint(o.key, e);
    return o.blueprint != nullptr;
  }
};
template <> struct FieldCodec<GameObject*> {
  static bool read(GameObject*& o, const Json& j, LoadContext& ctx, std::string& e) {
    if (j.is_null()) {
      o = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected an object path";
      return false;
    }
    // The address of the field itself is kept until the tree is complete. Whatever holds the
    // field, be it a component, struct or list, must not move or be destroyed before the deferred
    // function runs. Returning true here means only that the value has the right form; the path is
    // checked later.
    GameObject** slot = &o;
    ctx.deferRef(j.get<std::string>(), [slot](GameObject* g, std::string&) {
      *slot = g;
      return true;
    });
    return true;
  }
};
template <> struct FieldCodec<Transform*> {
  static bool read(Transform*& o, const Json& j, LoadContext& ctx, std::string& e) {
    if (j.is_null()) {
      o = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected an object path";
      return false;
    }
    Transform** slot = &o;
    ctx.deferRef(j.get<std::string>(), [slot](GameObject* g, std::string&) {
      *slot = g ? &g->transform() : nullptr;
      return true;
    });
    return true;
  }
};
// The path names an object and the field's type picks the component on it, so the JSON never
// mentions the component class.
template <class C> struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static bool read(C*& o, const Json& j, LoadContext& ctx, std::string& e) {
    if (j.is_null()) {
      o = nullptr;
      return true;
    }
    if (!j.is_string()) {
      e = "expected an object path";
      return false;
    }
    C** slot = &o;
    ctx.deferRef(j.get<std::string>(), [slot](GameObject* g, std::string& err) {
      *slot = g ? g->getComponent<C>() : nullptr;
      // No object is a valid null reference, but an object without the component is an error,
      // reported when references are resolved.
      if (g && !*slot) {
        err = "object '" + g->name + "' has no such component";
        return false;
      }
      return true;
    });
    return true;
  }
};
template <class F> struct FieldCodec<std::vector<F>, void> {
  static bool read(std::vector<F>& out, const Json& j, LoadContext& ctx, std::string& e) {
    if (!j.is_array()) {
      e = "expected a list";
      return false;
    }
    // Clearing first gives each element its default state instead of leftovers from the old list.
    // Sizing once before any element is read also matters: reference elements hand out their
    // addresses for later, and growing the list one by one could move them.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      if (!FieldCodec<F>::read(out[i], j[i], ctx, e)) {
        // Each level puts its own position in front, so a bad third entry in a struct's `sizes`
        // list reads "sizes: [2]: expected a number".
        e = "[" + std::to_string(i) + "]: " + e;
        return false;
      }
    return true;
  }
};
// Keeps lists out of the struct codec below, whose condition would otherwise accept std::vector,
// as it is a class too.
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};

// Registered plain structs ({"field": value, ...}).
template <class S>
struct FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> && !IsVector<S>::value>> {
  static bool read(S& out, const Json& j, LoadContext& ctx, std::string& e) {
    // Looked up when a value is read, not when the field is registered, so a struct may be
    // registered after the classes that use it.
    const StructInfo* info = ctx.structInfo(typeid(S));
    if (!info) {
      e = "field type is not registered";
      return false;
    }
    if (!j.is_object()) {
      e = "expected an object";
      return false;
    }
    // Fields missing from the JSON keep their current values, while an unknown name is an error,
    // which catches misspellings. Keys are visited in sorted order, not file order, so setters
    // must not depend on one another.
    for (auto& [k, v] : j.items()) {
      auto it = info->fields.find(k);
      if (it == info->fields.end()) {
        e = "unknown field '" + k + "' of " + info->name;
        return false;
      }
      if (!it->second(&out, v, ctx, e)) {
        e = k + ": " + e;
        return false;
      }
    }
    return true;
  }
};

// Writes into the registry's own entry through a reference, so the registry must outlive the
// builder. Each call returns the builder for chaining, and a repeated field name replaces the
// earlier setter.
template <class T> class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}
  template <class F> ClassBuilder& field(const char* name, F T::*member) {
    // The codec is chosen at compile time from the member's type; at run time only the member
    // pointer is needed.
    info_.fields[name] = [member](void* o, const Json& j, LoadContext& ctx, std::string& e) {
      return FieldCodec<F>::read(static_cast<T*>(o)->*member, j, ctx, e);
    };
    return *this;
  }
  // Fields of an already registered base class.
  template <class B> ClassBuilder& inherits(const ComponentRegistry& reg) {
    // Copies the setters the base has at this moment, so the base and its fields must be
    // registered first; an unregistered base adds nothing. Call this before registering a field
    // meant to override one of the same name.
    if (const ClassInfo* b = reg.find(B::kClassName))
      for (auto& entry : b->fields) {
        FieldSetter setter = entry.second;
        // The base's setter expects a B*, but the object arrives as a T*. Casting through T* lets
        // the compiler adjust the address where the B part does not start at the beginning of T.
        info_.fields[entry.first] = [setter](void* o, const Json& j, LoadContext& ctx, std::string& e) {
          return setter(static_cast<B*>(static_cast<T*>(o)), j, ctx, e);
        };
      }
    return *this;
  }
  // For values no codec covers: `fn` gets the whole object and the raw JSON, and follows the
  // FieldSetter contract of false plus a reason.
  ClassBuilder& custom(const char* name, std::function<bool(T&, const Json&, LoadContext&, std::string&)> fn) {
    info_.fields[name] = [fn](void* o, const Json& j, LoadContext& ctx, std::string& e) {
      return fn(*static_cast<T*>(o), j, ctx, e);
    };
    return *this;
  }

 private:
  ClassInfo& info_;
};

template <class S> class StructBuilder {
 public:
  explicit StructBuilder(StructInfo& info) : info_(info) {}
  template <class F> StructBuilder& field(const char* name, F S::*member) {
    info_.fields[name] = [member](void* o, const Json& j, LoadContext& ctx, std::string& e) {
      return FieldCodec<F>::read(static_cast<S*>(o)->*member, j, ctx, e);
    };
    return *this;
  }

 private:
  StructInfo& info_;
};

// T needs a kClassName, a default constructor and Component as a base. Adding the same class again
// renews `make` and `cast` but keeps the fields already registered.
template <class T> ClassBuilder<T> ComponentRegistry::add() {
  ClassInfo& info = classes_[T::kClassName];
  info.name = T::kClassName;
  info.make = [] { return std::make_unique<T>(); };
  // An unchecked downcast: the component must really be a T, as one created by this entry's `make`
  // is.
  info.cast = [](Component* c) -> void* { return static_cast<T*>(c); };
  return ClassBuilder<T>(info);
}

template <class S> StructBuilder<S> ComponentRegistry::addStruct(const char* name) {
  // Keyed by type, so adding the same struct under a second name renames the one entry.
  StructInfo& info = structs_[typeid(S)];
  info.name = name;
  return StructBuilder<S>(info);
}

}  // namespace kv
