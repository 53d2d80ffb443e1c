// Rigid bodies, colliders, triggers and ray casts. Game code sees only these types; the
// simulation behind them (one Bullet world, see install.h) stays in physics_world.cpp.
//
// An object's colliders become one body when the object carries an enabled Rigidbody
// (dynamic, or kinematic: it then follows its transform); without one they are static and
// follow their transform too, so moving a static collider works (it costs an update of
// its bounds). Triggers never block anything: they report dynamic bodies entering,
// staying in and leaving them. A mesh trigger is hollow: it reports touching its surface.
//
// Contacts are collected after every fixed step by comparing the touching pairs with the
// previous step's, and dispatched to every enabled component of both objects through the
// Component hooks (begin on the first step of a touch, stay on the following steps, end
// when the pair separates). Deactivating or destroying an object drops its contacts
// without an end notification.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/mesh.h"
#include "engine/core/object.h"

namespace kv {

class Rigidbody;
class Collider;
class World;

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length for distances to mean world units
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody() const;
};

// Surface response. Friction and bounciness of a touching pair are combined by product
// (friction) and maximum (bounciness).
struct PhysicMaterial {
  float friction = 0.6f;
  float bounciness = 0;
  float rollingFriction = 0;
};

enum class ForceMode { Force = 0, Acceleration = 1, Impulse = 2, VelocityChange = 3 };

// Axes a body may not move along or turn about.
struct RigidbodyConstraints {
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
};

namespace detail {
struct ColliderBinding;
struct BodyBinding;
}  // namespace detail

class Collider : public Component {
 public:
  ~Collider() override;
  Vec3 center{0, 0, 0};  // in the object's local frame
  bool isTrigger = false;
  PhysicMaterial material;

  // Casts against this collider alone (no other object takes part), whether or not it is
  // a trigger. Hits at a distance below maxDistance count. The collider's pose is read
  // from its transform now, so a collider moved this frame is tested where it is.
  bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  // The same test without the box pre-check (tests and benchmarks prove they agree).
  bool raycastExact(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  // World-space axis-aligned box holding the collider at its current pose; empty (min >
  // max) when the collider has no shape (physics not installed, missing mesh).
  Bounds worldBounds() const;
  Rigidbody* attachedRigidbody() const;
  // Applies fields changed after the collider was enabled (size, radius, center, ...).
  void rebuild();

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct detail::ColliderBinding;
  friend class PhysicsSystem;
  detail::ColliderBinding* binding_ = nullptr;  // owned by the physics system
};

class BoxCollider final : public Collider {
  KV_COMPONENT(BoxCollider)
 public:
  Vec3 size{1, 1, 1};
};

class SphereCollider final : public Collider {
  KV_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
};

class CapsuleCollider final : public Collider {
  KV_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2;  // end to end, caps included
  int direction = 1;  // 0 x, 1 y, 2 z
};

// Collides with the object's MeshFilter mesh (the same geometry that is drawn).
class MeshCollider final : public Collider {
  KV_COMPONENT(MeshCollider)
 public:
  bool convex = false;  // collide with the mesh's convex hull instead of its triangles
};

class Rigidbody final : public Component {
  KV_COMPONENT(Rigidbody)
 public:
  ~Rigidbody() override;
  float mass = 1;
  float drag = 0;            // fraction of velocity lost per second, roughly
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;  // follows its transform and pushes dynamic bodies
  RigidbodyConstraints constraints;
  float maxAngularVelocity = 7;  // radians per second
  bool continuousCollision = false;  // swept tests for fast bodies (the ball)
  bool neverSleep = false;           // the player's ball must never doze off
  Vec3 velocity{0, 0, 0};            // initial values from content; live values below
  Vec3 angularVelocity{0, 0, 0};

  Vec3 getVelocity() const;
  void setVelocity(const Vec3& v);
  Vec3 getAngularVelocity() const;
  void setAngularVelocity(const Vec3& w);
  // Force and Acceleration act over the coming fixed step; Impulse and VelocityChange at once.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void setUseGravity(bool on);
  void setKinematic(bool on);
  void setConstraints(const RigidbodyConstraints& c);
  // Moves the body at once (and its transform), keeping its velocity.
  void movePosition(const Vec3& p);
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  friend struct detail::BodyBinding;
  detail::BodyBinding* binding_ = nullptr;  // owned by the physics system
};

// Scene queries and settings; the World's service (physics(world)).
class Physics {
 public:
  virtual ~Physics() = default;
  // Closest hit along the ray within maxDistance; triggers count unless excluded.
  virtual bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                       bool includeTriggers = true) = 0;
  // Every hit, nearest first.
  virtual std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                             bool includeTriggers = true) = 0;
  // Closest hit on the segment from `start` to `end`.
  virtual bool linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, bool includeTriggers = true) = 0;
  // Brings every collider to its transform's pose now (the step does it by itself).
  virtual void syncTransforms() = 0;
  virtual Vec3 gravity() const = 0;
  virtual void setGravity(const Vec3& g) = 0;
  // Internal substeps per fixed step (the seam smoothing depends on it).
  virtual int substeps() const = 0;
  virtual void setSubsteps(int n) = 0;
  virtual size_t colliderCount() const = 0;
  // Ray tests against one collider skip the exact test when the ray misses its box.
  virtual void setRayPrefilter(bool on) = 0;
};

// The World's physics service, or null when physics is not installed.
Physics* physics(World& world);

// Local bounds of the object's own render mesh (its MeshFilter); empty when it has none.
bool meshLocalBounds(const GameObject& object, Bounds& out);
// Bounds of every MeshFilter in the tree below `root` (inactive objects too), in root's
// local frame.
bool treeMeshBounds(GameObject& root, Bounds& out);

}  // namespace kv
