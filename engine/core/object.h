// Scene objects, their transforms and their components. A World owns every object;
// objects form an ordered hierarchy through their transforms. Components carry the
// game's behaviour and receive the lifecycle hooks the World calls at fixed points of
// the frame (see world.h for the order).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/geometry.h"

namespace kv {

class GameObject;
class Component;
class World;
class Routine;
struct RoutineEntry;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  const Vec3& localPosition() const { return localPos_; }
  const Quat& localRotation() const { return localRot_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) { localPos_ = p; }
  void setLocalRotation(const Quat& q) { localRot_ = glm::normalize(q); }
  void setLocalScale(const Vec3& s) { localScale_ = s; }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
  void setLocalEulerAngles(const Vec3& e) { localRot_ = quatFromEuler(e); }

  Vec3 position() const;
  void setPosition(const Vec3& p);
  Quat rotation() const;
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const Vec3& e) { setRotation(quatFromEuler(e)); }
  Vec3 lossyScale() const;

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
  // Euler rotation applied in local space (default) or world space.
  void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  // Turns position and orientation about the axis through `point`.
  void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void lookAt(const Vec3& target, const Vec3& up = kUp);

  Transform* parent() const { return parent_; }
  // Keeps the world pose by default, as re-parenting in a scene editor does.
  void setParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  size_t childCount() const { return children_.size(); }
  Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // "a/b/c" below this transform, by name; inactive children are found too.
  Transform* find(std::string_view path) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);
  bool isChildOf(const Transform& other) const;
  // "Root/Child/Leaf"
  std::string path() const;

 private:
  friend class World;
  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPos_{0, 0, 0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

// What a physics contact or trigger tells a component about the other side.
struct Collision {
  GameObject* gameObject = nullptr;   // the other object
  Component* collider = nullptr;      // the other object's collider component
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};               // pointing from the other object toward this one
  Vec3 relativeVelocity{0, 0, 0};
  float impulse = 0;
};

class Component {
 public:
  virtual ~Component();
  virtual const char* className() const = 0;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;
  const std::string& tag() const;
  template <class T> T* getComponent() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  // Starts a routine owned by this component: it runs at once up to its first wait,
  // stops when the object is deactivated and dies with the component.
  RoutineEntry* startRoutine(Routine routine);
  void stopRoutine(RoutineEntry* entry);
  void stopAllRoutines();

  // Hooks, in lifecycle order. See world.h for when each runs.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFixedStep() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onContactBegin(const Collision&) {}
  virtual void onContactStay(const Collision&) {}
  virtual void onContactEnd(const Collision&) {}
  virtual void onTriggerEnter(const Collision&) {}
  virtual void onTriggerStay(const Collision&) {}
  virtual void onTriggerExit(const Collision&) {}

 private:
  friend class World;
  friend class GameObject;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool started_ = false;
  bool destroyed_ = false;
};

// Declares the class name a component is registered and logged under.
#define KV_COMPONENT(Name) \
 public:                   \
  static constexpr const char* kClassName = #Name; \
  const char* className() const override { return kClassName; }

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  uint64_t id() const { return id_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool on);
  bool destroyed() const { return destroyed_; }
  bool compareTag(std::string_view t) const { return tag == t; }

  template <class T, class... Args> T* addComponent(Args&&... args) {
    return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* addComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T> T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first; inactive objects only when asked.
  template <class T> T* getComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* c : transform_.children())
      if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T> T* getComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
  }

 private:
  friend class World;
  template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* c : transform_.children()) c->gameObject().collectInChildren<T>(out, includeInactive);
  }
  World& world_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t id_ = 0;
  bool active_ = true;
  bool destroyed_ = false;
  bool kept_ = false;
  bool building_ = false;
};

template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }

}  // namespace kv
