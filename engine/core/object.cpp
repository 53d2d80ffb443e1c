/*
 * Keeps each pose as local position, rotation and scale only; world values are worked out on
 * demand by walking up the parent links, so a change to a parent reaches its descendants without
 * any update pass. World setters convert back into the local fields through the parent. GameObject
 * and Component hold the active and enabled flags and hand changes to the World, which owns the
 * activation steps. Destroyed ancestors count as inactive.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace kv {

// ---- Transform ----

Mat4 Transform::localToWorld() const {
  // Read right to left: scale, then rotate, then move. With scale 2 and position (1,0,0), the
  // point (1,0,0) becomes (3,0,0).
  Mat4 m = glm::translate(Mat4(1), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1), localScale_);
  return parent_ ? parent_->localToWorld() * m : m;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

// The parent's whole matrix applies, but this transform's own rotation and scale do not affect
// where it sits.
Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void Transform::setPosition(const Vec3& p) { localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p; }

Quat Transform::rotation() const { return parent_ ? glm::normalize(parent_->rotation() * localRot_) : localRot_; }

void Transform::setRotation(const Quat& q) {
  // World rotation is parent * local, so local is inverse(parent) * q; normalizing stops rounding
  // drift from building up.
  localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

// Multiplies axis by axis and ignores rotation, so it is only approximate when a rotated child
// sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }

Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }

void Transform::rotate(const Vec3& e, bool worldSpace) {
  Quat q = quatFromEuler(e);
  // The side of the product picks the space: q on the left turns about world axes, q on the right
  // about the object's own axes.
  if (worldSpace)
    setRotation(q * rotation());
  else
    setLocalRotation(localRot_ * q);
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = angleAxis(degrees, axis);
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
  if (glm::dot(d, d) < 1e-12f) return;
  setRotation(lookRotation(d, up));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->isChildOf(*this)) return;  // would make a cycle
  // The world pose and the active state must be read before the links change, since all of them
  // are derived through parent_.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = owner_.activeInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    // Divides out the new parent's scale: world scale 6 under a parent of scale 2 gives local 3. A
    // zero parent axis cannot be divided out, so the world value is stored as it is.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Runs after relinking, with the earlier state passed along, because the new parent may change
  // whether the object is active.
  owner_.world().hierarchyChanged(owner_, wasActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// Empty parts and "." are skipped, so "a//b" equals "a/b" and an empty path returns this
// transform. Among children of equal name the first one not destroyed wins.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!cur->parent_) return nullptr;
      cur = cur->parent_;
      continue;
    }
    const Transform* next = nullptr;
    for (auto* c : cur->children_)
      if (c->owner_.name == part && !c->owner_.destroyed()) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  std::erase(v, this);
  // Clamped after the removal, so the size is already one less: with three siblings, index 9
  // becomes 2 and puts this one last.
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}

// Starts at this transform itself, so it is true for itself; setParent relies on the walk to
// refuse cycles.
bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

std::string Transform::path() const {
  return parent_ ? parent_->path() + "/" + owner_.name : owner_.name;
}

// ---- Component ----

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name; }
const std::string& Component::tag() const { return object_->tag; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // A destroyed component still records the flag, but the World is not told.
  if (destroyed_) return;
  if (on)
    world().enableComponent(this);
  else
    world().disableComponent(this);
}

RoutineEntry* Component::startRoutine(Routine routine) { return world().startRoutine(this, std::move(routine)); }
void Component::stopRoutine(RoutineEntry* entry) { world().stopRoutine(entry); }
void Component::stopAllRoutines() { world().stopRoutinesOf(this); }

// ---- GameObject ----

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(world), transform_(*this) {}

GameObject::~GameObject() {
  // One at a time, newest first, each taken out before it dies: a component's
  // destructor may still look at its object's other components.
  while (!components_.empty()) {
    std::unique_ptr<Component> c = std::move(components_.back());
    components_.pop_back();
    c.reset();
  }
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().active_ || t->gameObject().destroyed_) return false;
  return true;
}

void GameObject::setActive(bool on) {
  if (on == active_ || destroyed_) return;
  // Under an inactive parent the flag changes nothing in effect, so the World is not called.
  bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy();
  active_ = on;
  if (building_ || !parentActive) return;
  if (on)
    world_.activateTree(*this);
  else
    world_.deactivateTree(*this);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Must be set before the World sees the component, because its accessors go through object_.
  raw->object_ = this;
  components_.push_back(std::move(c));
  world_.registerComponent(raw);
  if (!building_ && !destroyed_ && activeInHierarchy()) world_.activateComponent(raw);
  return raw;
}

}  // namespace kv
