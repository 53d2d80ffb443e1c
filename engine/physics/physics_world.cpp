// The physics system on Bullet: one dynamics world, stepped once per fixed step with a
// few internal substeps, colliders and bodies kept in step with their transforms, and
// contact and trigger notifications collected after each step.
//
// Settled on course geometry (tests/physics_seam_test.cpp): contact processing threshold 0
// on every object and 4 substeps per 0.02 s step (200 Hz). A ball rolling at 10 m/s over the
// seams between straights is kicked up at 0.14 m/s at 50 Hz and at 0.03 m/s at 200 Hz.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/install.h"
#include "engine/physics/physics.h"

namespace kv {

// Keeps one Bullet simulation in step with the game objects and reports back what moved and what
// touched. Enabling, disabling or rebuilding a collider or Rigidbody goes through refresh(), which
// tears down all the object contributes and builds it anew. Each fixed step then runs in a strict
// order: transforms are pushed into Bullet, the world is stepped, dynamic poses are written back,
// and contacts are compared with the last step's and dispatched. Ownership lies in entries_;
// components hold only a raw binding_ pointer, which teardown() must clear before the binding
// dies.
class PhysicsSystem;

namespace {

// Resting contacts flicker around zero distance; a touch is anything closer than this.
constexpr float kContactTolerance = 1e-3f;
constexpr int kDefaultSubsteps = 4;

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 kvv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
// Bullet takes quaternions as x, y, z, w while this constructor takes w first. Normalizing removes
// the rounding picked up when Bullet converts its rotation matrix to a quaternion.
Quat kvq(const btQuaternion& q) { return glm::normalize(Quat(q.w(), q.x(), q.y(), q.z())); }

// A triangle mesh prepared once per Mesh and shared by every collider that uses it.
struct MeshShape {
  // Keeps the mesh alive as long as the cache slot, so the address that keys meshes_ cannot be
  // reused by another mesh.
  std::shared_ptr<const Mesh> mesh;
  // Bullet's triangle array points into this buffer and into indices without copying them, so
  // neither may be resized once bvh exists. Both are declared before array and bvh and so are
  // destroyed after them.
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
  std::unique_ptr<btConvexHullShape> hull;
};

// Exact comparison without tolerance, so even the smallest move of a static collider reaches
// Bullet. Dynamic bodies use the tolerant nearlySame() instead.
bool sameTransform(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// Segment against a box, slabs method; the box test that spares the exact ray test.
bool segmentTouchesBox(const btVector3& from, const btVector3& to, const btVector3& mn, const btVector3& mx) {
  // t0..t1 is the part of the segment inside all slabs tested so far. Going from x = -2 to 2
  // against a box from -1 to 1, the x axis narrows it to 0.25..0.75; once the range is empty the
  // segment misses.
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    float d = to[i] - from[i];
    // Parallel to this pair of faces: dividing by d would blow up, and the start point alone
    // decides whether the segment lies between them.
    if (std::fabs(d) < 1e-12f) {
      if (from[i] < mn[i] || from[i] > mx[i]) return false;
      continue;
    }
    float inv = 1.0f / d;
    float ta = (mn[i] - from[i]) * inv, tb = (mx[i] - from[i]) * inv;
    // A segment running in the negative direction meets the max face first, so entry and exit
    // change places.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

namespace detail {

struct BodyBinding;

// Ties one Collider to its Bullet counterpart. Bullet objects carry its address as their user
// pointer, which is why bindings live behind unique_ptr and must not move while the object is in
// the world.
struct ColliderBinding {
  PhysicsSystem* system = nullptr;
  Collider* collider = nullptr;
  btCollisionShape* shape = nullptr;          // the shape tested (own or shared)
  std::unique_ptr<btCollisionShape> owned;    // primitives and scaled wrappers
  std::unique_ptr<btCollisionObject> object;  // static or trigger object; null when part of a body
  btCollisionObject query;                    // for single-collider ray tests
  BodyBinding* body = nullptr;
  // The scale, signs included, that was baked into the shape. syncAll() compares it with the
  // transform's current scale to see when the shape must be rebuilt.
  Vec3 builtScale{1, 1, 1};
  btTransform pose = btTransform::getIdentity();
  bool fresh = true;  // added since the last sync
  uint64_t seq = 0;   // binding order: contacts are kept and told in this order
};

// The Bullet body made from an object's non-trigger colliders. The pointers in colliders refer to
// bindings owned by the same Entry, and written lets syncAll() tell a move made by game code from
// one made by the simulation.
struct BodyBinding {
  PhysicsSystem* system = nullptr;
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btDefaultMotionState> motion;
  std::vector<ColliderBinding*> colliders;
  btTransform written = btTransform::getIdentity();  // pose last written to the transform
};

}  // namespace detail

using detail::BodyBinding;
using detail::ColliderBinding;

class PhysicsSystem final : public System, public Physics {
 public:
  PhysicsSystem() { makeBullet(btVector3(0, -9.81f, 0)); }
  // The objects are listed first because teardown() erases from entries_, which would break a loop
  // over it. Tearing down also nulls each binding_, so components that outlive the system do not
  // reach into it.
  ~PhysicsSystem() override {
    std::vector<GameObject*> objs;
    for (auto& [o, e] : entries_) objs.push_back(o);
    for (auto* o : objs) teardown(*o);
  }

  static PhysicsSystem* of(World& w) { return w.service<PhysicsSystem>(); }

  // ---- bookkeeping ----

  // Rebuilds everything this object contributes, leaving out `leaving` (a component being
  // disabled or destroyed).
  void refresh(GameObject& o, const Component* leaving) {
    // The old body is about to be destroyed, so its live velocity is saved here. Without this,
    // toggling a collider on a rolling ball would restart it at the Rigidbody's initial velocity.
    btVector3 keepV(0, 0, 0), keepW(0, 0, 0);
    bool hadBody = false;
    if (auto it = entries_.find(&o); it != entries_.end() && it->second.body && it->second.body->body) {
      hadBody = true;
      keepV = it->second.body->body->getLinearVelocity();
      keepW = it->second.body->body->getAngularVelocity();
    }
    // Done before the early return, so an inactive or destroyed object ends up contributing
    // nothing.
    teardown(o);
    if (!o.activeInHierarchy() || o.destroyed()) return;
    Entry& e = entries_[&o];
    Rigidbody* rb = nullptr;
    // Only the first enabled Rigidbody counts; further ones on the same object get no binding.
    for (auto* r : o.getComponents<Rigidbody>())
      if (r != leaving && r->enabled()) {
        rb = r;
        break;
      }
    std::vector<Collider*> bodyColliders;
    for (auto* c : o.getComponents<Collider>()) {
      // The leaving component is skipped by address, so the result does not depend on whether
      // enabled() already reports false for it.
      if (c == leaving || !c->enabled()) continue;
      auto b = std::make_unique<ColliderBinding>();
      b->system = this;
      b->collider = c;
      b->seq = nextSeq_++;
      // Without a shape the binding is dropped and the collider's binding_ stays null, so its ray
      // tests miss and its bounds are empty. The sequence number is lost, which does no harm
      // because only the order of numbers matters.
      if (!buildShape(*b)) continue;
      c->binding_ = b.get();
      // Triggers get an object of their own even beside a Rigidbody, because a body's shape takes
      // part in collisions as a whole.
      if (rb && !c->isTrigger) {
        bodyColliders.push_back(c);
      } else {
        addStatic(*b);
      }
      live_.insert(c);
      e.colliders.push_back(std::move(b));
    }
    // Runs after the loop because the body is built from all solid colliders at once. A Rigidbody
    // without a usable solid collider gets no body, and its velocity calls then work on the plain
    // fields.
    if (rb && !bodyColliders.empty()) buildBody(e, *rb, hadBody, keepV, keepW);
    // An empty entry must not stay behind: sceneLoading() makes a fresh world only when entries_
    // is empty.
    if (e.colliders.empty() && !e.body) entries_.erase(&o);
  }

  // Takes out everything the object has in Bullet; an unknown object is ignored. Objects leave the
  // world before the final erase frees them and their shapes, since the world holds raw pointers.
  void teardown(GameObject& o) {
    auto it = entries_.find(&o);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    if (e.body) {
      bullet_->world.removeRigidBody(e.body->body.get());
      e.body->rb->binding_ = nullptr;
    }
    for (auto& b : e.colliders) {
      if (b->object) bullet_->world.removeCollisionObject(b->object.get());
      b->collider->binding_ = nullptr;
      live_.erase(b->collider);
      dropContacts(b->collider);
    }
    entries_.erase(it);
  }

  // Searches the whole map because pairs are ordered by sequence number, not by collider. A pair
  // removed here is no longer there to compare with after the next step, which is why no end is
  // reported for it.
  void dropContacts(Collider* c) {
    for (auto it = contacts_.begin(); it != contacts_.end();)
      if (it->first.first == c || it->first.second == c)
        it = contacts_.erase(it);
      else
        ++it;
  }

  // ---- System ----

  // A scene starts in a fresh Bullet world when nothing of the old one is left: the
  // broadphase tree, its proxy counters and the step remainder carry history that would
  // order contacts differently, and a recorded round must replay exactly.
  void sceneLoading(World&, const std::string&) override {
    if (!entries_.empty()) {
      logDebug("physics: " + std::to_string(entries_.size()) + " objects kept; the Bullet world carries on");
      return;
    }
    // getGravity() returns a copy, so the value outlives the old world that makeBullet() destroys
    // before it creates the new one.
    makeBullet(bullet_->world.getGravity());
  }

  void physicsStep(World& w, float dt) override {
    syncAll();
    // The time is cut into substeps of dt / substeps_: with the defaults 0.02 / 4 = 0.005 s. The
    // limit passed as second argument equals that count, so a full step's time can be used up.
    bullet_->world.stepSimulation(dt, substeps_, dt / static_cast<float>(substeps_));
    writeBack();
    collectAndDispatch(w);
  }

  void objectDeactivated(GameObject& o) override {
    // Components' onDisable tears the bindings down; contacts go without an end.
    if (auto it = entries_.find(&o); it != entries_.end())
      for (auto& b : it->second.colliders) dropContacts(b->collider);
  }

  // ---- Physics ----

  bool raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit& hit, bool includeTriggers) override {
    // Rejects directions shorter than about 1e-10 (the test is on the squared length), because
    // normalizing them would divide by nearly zero.
    if (maxDistance <= 0 || glm::dot(dir, dir) < 1e-20f) return false;
    // Brings only colliders added since the last sync to their current pose. One moved since then
    // is still tested at its old pose unless syncTransforms() is called first.
    syncFresh();
    Vec3 d = glm::normalize(dir);
    btVector3 from = bt(origin), to = bt(origin + d * maxDistance);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // Triggers are added in the SensorTrigger group, so clearing that bit in the ray's mask passes
    // over them.
    if (!includeTriggers) cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;
    bullet_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    // The fraction runs from 0 to 1 along the segment, whose length is maxDistance because d has
    // unit length: fraction 0.25 of a 20 unit ray is a distance of 5.
    hit = makeHit(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDistance);
    return hit.collider != nullptr;
  }

  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& dir, float maxDistance, bool includeTriggers) override {
    std::vector<RaycastHit> out;
    if (maxDistance <= 0 || glm::dot(dir, dir) < 1e-20f) return out;
    syncFresh();
    Vec3 d = glm::normalize(dir);
    btVector3 from = bt(origin), to = bt(origin + d * maxDistance);
    btCollisionWorld::AllHitsRayResultCallback cb(from, to);
    if (!includeTriggers) cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;
    bullet_->world.rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
      RaycastHit h = makeHit(cb.m_collisionObjects[i], cb.m_hitPointWorld[i], cb.m_hitNormalWorld[i],
                             cb.m_hitFractions[i] * maxDistance);
      if (h.collider) out.push_back(h);
    }
    // Bullet reports hits in the order it walks its tree, not by distance. Hits at equal distance
    // come out in no fixed order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
  }

  bool linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, bool includeTriggers) override {
    Vec3 d = end - start;
    float len = glm::length(d);
    // Refuses a zero-length segment before it is used as the divisor for the direction.
    if (len <= 0) return false;
    return raycast(start, d / len, len, hit, includeTriggers);
  }

  void syncTransforms() override { syncAll(); }
  Vec3 gravity() const override { return kvv(bullet_->world.getGravity()); }
  void setGravity(const Vec3& g) override {
    // Setting the world's gravity also writes it into bodies already there, overwriting the zero
    // gravity of those with useGravity off; the loop puts that zero back.
    bullet_->world.setGravity(bt(g));
    for (auto& [o, e] : entries_)
      if (e.body && !e.body->rb->useGravity) e.body->body->setGravity(btVector3(0, 0, 0));
  }
  int substeps() const override { return substeps_; }
  // At least one substep, because physicsStep() divides by this number.
  void setSubsteps(int n) override { substeps_ = std::max(1, n); }
  size_t colliderCount() const override { return live_.size(); }
  void setRayPrefilter(bool on) override { prefilter_ = on; }
  bool prefilter() const { return prefilter_; }

  // ---- single collider tests ----

  btTransform colliderPose(const Collider& c, const ColliderBinding& b) const {
    const Transform& t = c.transform();
    Quat r = t.rotation();
    Vec3 p = t.position() + r * (c.center * b.builtScale);
    btTransform tr;
    tr.setOrigin(bt(p));
    tr.setRotation(bt(r));
    return tr;
  }

  // Tests one shape directly, without the world's tree, so the pose is read from the transform now
  // rather than from the last sync. hit is written only when the ray hits.
  bool raycastOne(const Collider& c, const Ray& ray, RaycastHit& hit, float maxDistance, bool usePrefilter) {
    ColliderBinding* b = c.binding_;
    if (!b || !b->shape || maxDistance <= 0) return false;
    float dl = glm::length(ray.direction);
    if (dl < 1e-12f) return false;
    Vec3 d = ray.direction / dl;
    btTransform pose = colliderPose(c, *b);
    btVector3 from = bt(ray.origin), to = bt(ray.origin + d * maxDistance);
    if (usePrefilter) {
      btVector3 mn, mx;
      b->shape->getAabb(pose, mn, mx);
      // A small margin on each side keeps rounding from rejecting a ray that just grazes the box
      // and that the exact test would accept.
      btVector3 pad(1e-3f, 1e-3f, 1e-3f);
      if (!segmentTouchesBox(from, to, mn - pad, mx + pad)) return false;
    }
    btTransform tf = btTransform::getIdentity(), tt = btTransform::getIdentity();
    tf.setOrigin(from);
    tt.setOrigin(to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // The ray test needs a collision object to report. query was never added to the world, so
    // posing it here disturbs nothing in the simulation, and it serves solid body parts that have
    // no object of their own.
    b->query.setCollisionShape(b->shape);
    b->query.setWorldTransform(pose);
    btCollisionWorld::rayTestSingle(tf, tt, &b->query, b->shape, pose, cb);
    if (!cb.hasHit()) return false;
    hit.point = kvv(cb.m_hitPointWorld);
    btVector3 n = cb.m_hitNormalWorld;
    if (n.length2() > 0) n.normalize();
    hit.normal = kvv(n);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = const_cast<Collider*>(&c);
    hit.gameObject = &c.gameObject();
    return true;
  }

  Bounds boundsOf(const Collider& c) {
    ColliderBinding* b = c.binding_;
    // Min above max marks the box as empty, the same answer worldBounds() gives without a binding.
    if (!b || !b->shape) return Bounds{Vec3(1), Vec3(-1)};
    btVector3 mn, mx;
    b->shape->getAabb(colliderPose(c, *b), mn, mx);
    return Bounds{kvv(mn), kvv(mx)};
  }

  // ---- bodies ----

  btRigidBody* bodyOf(const Rigidbody& r) const { return r.binding_ ? r.binding_->body.get() : nullptr; }
  // Gravity is kept per body in Bullet, so the flag becomes either the world's gravity or zero.
  // The body is woken because a sleeping one would stay in place after gravity is switched on.
  void applyGravityFlag(Rigidbody& r) {
    if (auto* b = bodyOf(r)) {
      b->setGravity(r.useGravity ? bullet_->world.getGravity() : btVector3(0, 0, 0));
      b->activate(true);
    }
  }
  // Bullet multiplies motion by these factors along the world axes: 0 freezes an axis, 1 leaves it
  // free. Does nothing until the body exists, so buildBody() calls it once the binding is set.
  void applyConstraints(Rigidbody& r) {
    if (auto* b = bodyOf(r)) {
      auto& c = r.constraints;
      b->setLinearFactor(btVector3(c.freezePositionX ? 0 : 1, c.freezePositionY ? 0 : 1, c.freezePositionZ ? 0 : 1));
      b->setAngularFactor(btVector3(c.freezeRotationX ? 0 : 1, c.freezeRotationY ? 0 : 1, c.freezeRotationZ ? 0 : 1));
    }
  }
  // Moves body and transform together. The interpolation pose must follow, or Bullet would still
  // hold the old place, and written is updated so that the next syncAll() does not take this for
  // another move by game code.
  void teleport(Rigidbody& r, const Vec3& p) {
    if (auto* b = bodyOf(r)) {
      btTransform t = b->getWorldTransform();
      t.setOrigin(bt(p));
      b->setWorldTransform(t);
      b->setInterpolationWorldTransform(t);
      b->activate(true);
      r.transform().setPosition(p);
      r.binding_->written = t;
    } else {
      r.transform().setPosition(p);
    }
  }

 private:
  // Everything one object has in the simulation. body is declared last and so is destroyed first,
  // before the collider shapes it uses.
  struct Entry {
    std::vector<std::unique_ptr<ColliderBinding>> colliders;
    std::unique_ptr<BodyBinding> body;
  };
  // One touch as seen from the pair's second collider: the point lies on its surface and the
  // normal points from it toward the first. The impulse is the sum over the contact points.
  struct ContactInfo {
    Vec3 point{0}, normalOnB{0};
    float impulse = 0;
    bool trigger = false;
  };
  // A touching pair, ordered by the bindings' order (first < second), never by address.
  struct Pair {
    // Only the sequence numbers take part in the ordering; the pointers travel along. A rebuilt
    // collider gets a new number, so its touches count as new pairs.
    Collider* first = nullptr;
    Collider* second = nullptr;
    uint64_t seqFirst = 0, seqSecond = 0;
    bool operator<(const Pair& o) const {
      return seqFirst != o.seqFirst ? seqFirst < o.seqFirst : seqSecond < o.seqSecond;
    }
  };

  // Returns the cached shapes for a mesh, building the triangle tree or the hull the first time
  // either is asked for. Vertices and indices are copied on first use only, so later edits to the
  // same Mesh are not picked up. Slots stay until the system is destroyed.
  MeshShape* meshShape(const std::shared_ptr<const Mesh>& mesh, bool convex) {
    auto& slot = meshes_[mesh.get()];
    if (!slot) {
      slot = std::make_unique<MeshShape>();
      slot->mesh = mesh;
      for (auto& p : mesh->positions) slot->vertices.insert(slot->vertices.end(), {p.x, p.y, p.z});
      for (auto i : mesh->indices) slot->indices.push_back(static_cast<int>(i));
    }
    MeshShape& m = *slot;
    if (!convex && !m.bvh && m.indices.size() >= 3) {
      btIndexedMesh im;
      // Whole triangles only: 7 indices give 2 triangles and the last index is ignored.
      im.m_numTriangles = static_cast<int>(m.indices.size() / 3);
      im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
      im.m_triangleIndexStride = 3 * sizeof(int);
      im.m_numVertices = static_cast<int>(m.vertices.size() / 3);
      im.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
      im.m_vertexStride = 3 * sizeof(float);
      m.array = std::make_unique<btTriangleIndexVertexArray>();
      m.array->addIndexedMesh(im, PHY_INTEGER);
      // The second argument turns on quantized bounds, which make the tree smaller in memory. The
      // tree refers to m.array, so both must live equally long.
      m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true);
    }
    if (convex && !m.hull && !m.vertices.empty()) {
      m.hull = std::make_unique<btConvexHullShape>(m.vertices.data(), static_cast<int>(m.vertices.size() / 3),
                                                   static_cast<int>(3 * sizeof(float)));
      // Drops points that are not on the hull, so that tests against it have fewer vertices to
      // visit.
      m.hull->optimizeConvexHull();
    }
    return &m;
  }

  bool buildShape(ColliderBinding& b) {
    Collider* c = b.collider;
    // Primitive sizes use the absolute scale because a negative extent makes no sense. builtScale
    // keeps the sign, which mirrored meshes need and which syncAll() compares exactly.
    Vec3 s = glm::abs(c->transform().lossyScale());
    b.builtScale = c->transform().lossyScale();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      // Bullet boxes take half extents: size (2, 1, 4) at scale (1, 3, 1) becomes (1, 1.5, 2).
      Vec3 h = glm::abs(box->size * s) * 0.5f;
      b.owned = std::make_unique<btBoxShape>(bt(h));
    } else if (auto* sp = dynamic_cast<SphereCollider*>(c)) {
      // A Bullet sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
      // 2, 1) becomes 1.
      b.owned = std::make_unique<btSphereShape>(std::fabs(sp->radius) * std::max({s.x, s.y, s.z}));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
      int d = std::clamp(cap->direction, 0, 2);
      float along = s[d];
      // The two axes across the capsule are found by wrapping round: for direction 2 (z) they are
      // 0 and 1. The larger scale wins because the cross-section must stay round.
      float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
      float r = std::fabs(cap->radius) * across;
      // Bullet counts only the straight part, while height includes both caps: height 2 with
      // radius 0.5 leaves 1. When the caps alone are longer than the height, the straight part is
      // 0 and the capsule becomes a sphere.
      float cyl = std::max(0.0f, std::fabs(cap->height) * along - 2 * r);
      if (d == 0) b.owned = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (d == 1) b.owned = std::make_unique<btCapsuleShape>(r, cyl);
      else b.owned = std::make_unique<btCapsuleShapeZ>(r, cyl);
    } else if (auto* mc = dynamic_cast<MeshCollider*>(c)) {
      auto* mf = c->gameObject().getComponent<MeshFilter>();
      if (!mf || !mf->mesh || mf->mesh->indices.size() < 3) {
        logWarn("MeshCollider on '" + c->gameObject().name + "' has no mesh");
        return false;
      }
      MeshShape* m = meshShape(mf->mesh, mc->convex);
      // Unscaled colliders can share the mesh's prepared shape directly; any other scale needs a
      // shape of its own.
      bool unit = b.builtScale == Vec3(1);
      if (mc->convex) {
        if (!m->hull) return false;
        if (unit) {
          b.shape = m->hull.get();
        } else {
          // A copy, because setLocalScaling() on the shared hull would resize it for every other
          // collider using this mesh. The triangle case needs no copy, since its wrapper holds the
          // scale and refers to the shared tree.
          auto h = std::make_unique<btConvexHullShape>(*m->hull);
          h->setLocalScaling(bt(b.builtScale));
          b.owned = std::move(h);
        }
      } else {
        if (!m->bvh) return false;
        if (unit) b.shape = m->bvh.get();
        else b.owned = std::make_unique<btScaledBvhTriangleMeshShape>(m->bvh.get(), bt(b.builtScale));
      }
    } else {
      return false;
    }
    // An unscaled mesh has already set shape to the shared one; every other case built an owned
    // shape and is linked here.
    if (b.owned) b.shape = b.owned.get();
    b.pose = colliderPose(*c, b);
    return true;
  }

  void setMaterial(btCollisionObject& o, const PhysicMaterial& m) {
    o.setFriction(m.friction);
    o.setRestitution(m.bounciness);
    o.setRollingFriction(m.rollingFriction);
    o.setSpinningFriction(m.rollingFriction);
    // Only points that touch or overlap are handed to the solver, not those still a little apart.
    // buildBody() sets the same value, so both sides of a contact agree.
    o.setContactProcessingThreshold(0);
  }

  void addStatic(ColliderBinding& b) {
    b.object = std::make_unique<btCollisionObject>();
    auto& o = *b.object;
    o.setCollisionShape(b.shape);
    o.setWorldTransform(b.pose);
    // Contacts and ray hits find their way back to the collider through this pointer.
    o.setUserPointer(&b);
    setMaterial(o, b.collider->material);
    if (b.collider->isTrigger) {
      o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Triggers notice dynamic bodies only (not the static course around them).
      bullet_->world.addCollisionObject(&o, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::DefaultFilter);
    } else {
      o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // The XOR removes the static group from the mask, so pieces of the course never form pairs
      // with each other.
      bullet_->world.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    // Makes the next ray query read the pose again, because the object may still be moved into
    // place after this collider is enabled.
    b.fresh = true;
    anyFresh_ = true;
  }

  void buildBody(Entry& e, Rigidbody& rb, bool hadBody, const btVector3& v, const btVector3& w) {
    auto bb = std::make_unique<BodyBinding>();
    bb->system = this;
    bb->rb = &rb;
    btCollisionShape* shape = nullptr;
    std::vector<ColliderBinding*> parts;
    // Colliders that addStatic() gave no object are the solid ones, and these make up the body.
    // The caller guarantees at least one, which parts[0] below relies on.
    for (auto& b : e.colliders)
      if (!b->object) parts.push_back(b.get());
    // A single centred collider can lend its shape directly. Otherwise a compound holds the
    // offsets, so the body's origin, which Bullet treats as the centre of mass, stays at the
    // object's position.
    if (parts.size() == 1 && parts[0]->collider->center == Vec3(0)) {
      shape = parts[0]->shape;
    } else {
      bb->compound = std::make_unique<btCompoundShape>();
      for (auto* p : parts) {
        btTransform local = btTransform::getIdentity();
        local.setOrigin(bt(p->collider->center * p->builtScale));
        bb->compound->addChildShape(local, p->shape);
      }
      shape = bb->compound.get();
    }
    bool kinematic = rb.isKinematic;
    // To Bullet a mass of 0 means immovable, which is right for kinematic bodies. The lower limit
    // keeps a dynamic body with zero or negative mass from becoming one by accident.
    float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btTransform pose;
    pose.setOrigin(bt(rb.transform().position()));
    pose.setRotation(bt(rb.transform().rotation()));
    bb->motion = std::make_unique<btDefaultMotionState>(pose);
    btRigidBody::btRigidBodyConstructionInfo info(mass, bb->motion.get(), shape, inertia);
    const PhysicMaterial& m = parts[0]->collider->material;
    info.m_friction = m.friction;
    info.m_restitution = m.bounciness;
    info.m_rollingFriction = m.rollingFriction;
    info.m_spinningFriction = m.rollingFriction;
    // Bullet's damping is the fraction of velocity lost per second, below 1. With 1 - e^-drag the
    // speed decays as e^(-drag * t): drag 0 loses nothing and drag 1 loses about 63% in a second.
    info.m_linearDamping = std::clamp(1.0f - std::exp(-std::max(0.0f, rb.drag)), 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(1.0f - std::exp(-std::max(0.0f, rb.angularDrag)), 0.0f, 1.0f);
    bb->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *bb->body;
    // A body of several colliders answers as its first one: the material above and this user
    // pointer come from parts[0], so its contacts and ray hits name that collider.
    body.setUserPointer(parts[0]);
    body.setContactProcessingThreshold(0);
    for (auto* p : parts) p->body = bb.get();
    bb->colliders = parts;
    if (kinematic) {
      // Set before the body is added, because addRigidBody() picks the collision group from these
      // flags. Deactivation is turned off so that the body keeps following its transform after a
      // rest.
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setActivationState(DISABLE_DEACTIVATION);
    }
    bullet_->world.addRigidBody(&body);
    if (!kinematic) {
      // After adding: the world would overwrite an earlier per-body gravity.
      if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
      // A rebuilt body goes on with the velocity refresh() saved; only a new one starts from the
      // values in the content.
      body.setLinearVelocity(hadBody ? v : bt(rb.velocity));
      body.setAngularVelocity(hadBody ? w : bt(rb.angularVelocity));
      if (rb.neverSleep) body.setActivationState(DISABLE_DEACTIVATION);
      if (rb.continuousCollision) {
        btVector3 c;
        btScalar r;
        shape->getBoundingSphere(c, r);
        // Swept tests start once a substep moves the body farther than the threshold. For a
        // bounding radius of 1 that is 0.5, and the sphere swept along the path has radius 0.8,
        // smaller than the bounds so that it does not catch on nearby surfaces.
        body.setCcdMotionThreshold(r * 0.5f);
        body.setCcdSweptSphereRadius(r * 0.8f);
      }
    }
    bb->written = pose;
    // Must come before applyConstraints(), which finds the body through binding_.
    rb.binding_ = bb.get();
    e.body = std::move(bb);
    applyConstraints(rb);
  }

  // Statics and kinematic bodies follow their transforms; a dynamic body is moved when its
  // transform was moved by code or by a moving parent since we last wrote it.
  void syncAll() {
    for (auto& [o, e] : entries_) {
      for (auto& b : e.colliders) {
        // Solid parts of a body have no object of their own; they move with the body below.
        if (!b->object) continue;
        Vec3 s = b->collider->transform().lossyScale();
        if (s != b->builtScale) {
          // Put off until after the loop, because refresh() erases from and inserts into entries_,
          // which is being walked here.
          refreshLater_.push_back(o);
          continue;
        }
        btTransform p = colliderPose(*b->collider, *b);
        if (!sameTransform(p, b->pose)) {
          b->pose = p;
          b->object->setWorldTransform(p);
          // makeBullet() turned off the automatic box update for resting objects, so without this
          // call a moved collider would still be looked up at its old place.
          bullet_->world.updateSingleAabb(b->object.get());
        }
        b->fresh = false;
      }
      if (e.body) {
        BodyBinding& bb = *e.body;
        btTransform t;
        t.setOrigin(bt(bb.rb->transform().position()));
        t.setRotation(bt(bb.rb->transform().rotation()));
        if (bb.rb->isKinematic) {
          // Bullet reads a kinematic pose from the motion state while stepping and works out the
          // body's velocity from the change, which is how it pushes others. The world transform is
          // set as well, so the body's own pose is current before then.
          bb.motion->setWorldTransform(t);
          bb.body->setWorldTransform(t);
        } else if (!nearlySame(t, bb.written)) {
          bb.body->setWorldTransform(t);
          bb.body->setInterpolationWorldTransform(t);
          bb.body->activate(true);
          bullet_->world.updateSingleAabb(bb.body.get());
        }
      }
    }
    // Cleared before the postponed rebuilds, since those add objects and may set it again.
    anyFresh_ = false;
    if (!refreshLater_.empty()) {
      auto objs = std::move(refreshLater_);
      // A moved-from vector is not guaranteed to be empty, so it is cleared before the rebuilds
      // run.
      refreshLater_.clear();
      for (auto* o : objs) refresh(*o, nullptr);
    }
  }

  // The cheap form of syncAll() for ray queries: it returns at once unless a static collider or
  // trigger was added since the last sync, and touches only those.
  void syncFresh() {
    if (!anyFresh_) return;
    for (auto& [o, e] : entries_)
      for (auto& b : e.colliders)
        if (b->object && b->fresh) {
          btTransform p = colliderPose(*b->collider, *b);
          b->pose = p;
          b->object->setWorldTransform(p);
          bullet_->world.updateSingleAabb(b->object.get());
          b->fresh = false;
        }
    anyFresh_ = false;
  }

  static bool nearlySame(const btTransform& a, const btTransform& b) {
    // A squared distance of 1e-10 is a move of 1e-5 units. Without a tolerance, rounding between
    // transform and body would look like a move every step and keep waking the body.
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    // q and -q are the same rotation, hence the inner absolute value. The dot product is the
    // cosine of half the angle, so turns below roughly 0.16 degrees count as equal.
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
  }

  void writeBack() {
    for (auto& [o, e] : entries_) {
      if (!e.body || e.body->rb->isKinematic) continue;
      BodyBinding& bb = *e.body;
      btRigidBody& body = *bb.body;
      // Scales the spin down without changing its axis: 10 rad/s with a limit of 7 is multiplied
      // by 0.7. A limit of 0 or less means no limit.
      if (bb.rb->maxAngularVelocity > 0) {
        btVector3 w = body.getAngularVelocity();
        float len = w.length();
        if (len > bb.rb->maxAngularVelocity) body.setAngularVelocity(w * (bb.rb->maxAngularVelocity / len));
      }
      const btTransform& t = body.getWorldTransform();
      Transform& tr = bb.rb->transform();
      tr.setPosition(kvv(t.getOrigin()));
      tr.setRotation(kvq(t.getRotation()));
      // Read back from the transform rather than copied from the body, so any rounding from a
      // parent's transform is already included when syncAll() compares.
      bb.written.setOrigin(bt(tr.position()));
      bb.written.setRotation(bt(tr.rotation()));
    }
  }

  RaycastHit makeHit(const btCollisionObject* o, const btVector3& point, const btVector3& normal, float distance) {
    RaycastHit h;
    auto* b = static_cast<ColliderBinding*>(o->getUserPointer());
    // An object without a binding gives a hit with a null collider, which the callers check for.
    if (!b) return h;
    h.collider = b->collider;
    h.gameObject = &b->collider->gameObject();
    h.point = kvv(point);
    btVector3 n = normal;
    if (n.length2() > 0) n.normalize();
    h.normal = kvv(n);
    h.distance = distance;
    return h;
  }

  // Turns Bullet's contact manifolds into one record per touching pair and compares them with
  // contacts_: a pair in both is a stay, one only in the new set a begin, one only in the old set
  // an end.
  void collectAndDispatch(World& w) {
    std::map<Pair, ContactInfo> now;
    int n = bullet_->dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = bullet_->dispatcher.getManifoldByIndexInternal(i);
      int np = m->getNumContacts();
      if (np == 0) continue;
      int best = -1;
      // Starting at the tolerance means that points farther apart never win. Overlap is a negative
      // distance, so the deepest point is chosen: of 0.02, 0.0005 and -0.001 it is the last. A
      // manifold with no point in range is no touch.
      float bestD = kContactTolerance;
      float impulse = 0;
      for (int j = 0; j < np; ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        impulse += p.getAppliedImpulse();
        if (p.getDistance() <= bestD) {
          bestD = p.getDistance();
          best = j;
        }
      }
      if (best < 0) continue;
      auto* ba = static_cast<ColliderBinding*>(m->getBody0()->getUserPointer());
      auto* bb = static_cast<ColliderBinding*>(m->getBody1()->getUserPointer());
      if (!ba || !bb) continue;
      const btManifoldPoint& p = m->getContactPoint(best);
      ContactInfo ci;
      ci.point = kvv(p.getPositionWorldOnB());
      ci.normalOnB = kvv(p.m_normalWorldOnB);
      ci.impulse = impulse;
      ci.trigger = ba->collider->isTrigger || bb->collider->isTrigger;
      // Puts the earlier binding first, so a pair has the same key whichever way round Bullet
      // lists it. The normal is flipped and the point taken from the other surface, so that both
      // still belong to the second collider.
      if (ba->seq > bb->seq) {
        std::swap(ba, bb);
        ci.normalOnB = -ci.normalOnB;
        ci.point = kvv(p.getPositionWorldOnA());
      }
      // If several manifolds name the same pair, the last one read is kept.
      now[{ba->collider, bb->collider, ba->seq, bb->seq}] = ci;
    }
    struct Event {
      int kind;  // 0 begin, 1 stay, 2 end
      Pair pair;
      ContactInfo info;
    };
    std::vector<Event> events;
    for (auto& [pair, ci] : now) events.push_back({contacts_.count(pair) ? 1 : 0, pair, ci});
    // An end carries the point, normal and impulse recorded on the last step the pair touched.
    // Ends are dispatched after all begins and stays.
    for (auto& [pair, ci] : contacts_)
      if (!now.count(pair)) events.push_back({2, pair, ci});
    // Replaced before any handler runs, so colliders torn down by a handler are dropped from the
    // new set, while the loop below works on its own list of events.
    contacts_ = std::move(now);
    // Handlers may disable or destroy colliders; their remaining events are skipped.
    for (auto& ev : events) {
      Collider* a = ev.pair.first;
      Collider* b = ev.pair.second;
      // The pointers are only looked up here, not followed, because an earlier handler may have
      // destroyed the collider.
      if (!live_.count(a) || !live_.count(b)) continue;
      // Both sides are prepared before the first handler runs, so what it does to a velocity does
      // not change what the other side is told.
      Collision ca = collisionFor(a, b, ev.info, false);
      Collision cb = collisionFor(b, a, ev.info, true);
      dispatch(w, *a, ev.kind, ev.info.trigger, ca);
      // The handlers on a's object may have removed either collider, so both are checked again.
      if (!live_.count(a) || !live_.count(b)) continue;
      dispatch(w, *b, ev.kind, ev.info.trigger, cb);
    }
  }

  // The body's linear velocity only, without the part that spin adds at the contact point. Statics
  // and triggers have no body and count as at rest.
  Vec3 velocityOf(Collider& c) {
    if (auto* b = c.binding_; b && b->body) return kvv(b->body->body->getLinearVelocity());
    return Vec3(0);
  }

  // `self` is A of the pair unless `isB`; the normal points from the other toward self.
  Collision collisionFor(Collider* self, Collider* other, const ContactInfo& ci, bool isB) {
    Collision c;
    c.gameObject = &other->gameObject();
    c.collider = other;
    c.point = ci.point;
    c.normal = isB ? -ci.normalOnB : ci.normalOnB;
    // The other's velocity as seen from self, read after the step: if a ball moves at (0, -5, 0)
    // against a static floor, the ball is told (0, 5, 0) and the floor (0, -5, 0).
    c.relativeVelocity = velocityOf(*other) - velocityOf(*self);
    c.impulse = ci.impulse;
    return c;
  }

  void dispatch(World& w, Collider& self, int kind, bool trigger, const Collision& col) {
    GameObject& o = self.gameObject();
    if (!o.activeInHierarchy()) return;
    // A copy, because a handler may change the object's component list. The flags are checked
    // again before each call, so a component disabled by an earlier one is skipped.
    std::vector<Component*> comps;
    for (auto& c : o.components()) comps.push_back(c.get());
    for (auto* c : comps) {
      if (c->destroyed() || !c->enabled() || !o.activeInHierarchy()) continue;
      static const char* names[2][3] = {{"onContactBegin", "onContactStay", "onContactEnd"},
                                        {"onTriggerEnter", "onTriggerStay", "onTriggerExit"}};
      w.safeCall(c, names[trigger][kind], [&] {
        if (trigger) {
          if (kind == 0) c->onTriggerEnter(col);
          else if (kind == 1) c->onTriggerStay(col);
          else c->onTriggerExit(col);
        } else {
          if (kind == 0) c->onContactBegin(col);
          else if (kind == 1) c->onContactStay(col);
          else c->onContactEnd(col);
        }
      });
    }
  }

  // The members depend on one another in this order: the world is built last from pointers to the
  // rest and destroyed first.
  struct Bullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  };
  // Expects that no body or collider is left in the old world, as is the case in the constructor
  // and after the check in sceneLoading().
  void makeBullet(const btVector3& gravity) {
    bullet_.reset();
    bullet_ = std::make_unique<Bullet>();
    bullet_->world.setGravity(gravity);
    // Statics move only when we move them; their boxes are updated then.
    bullet_->world.setForceUpdateAllAabbs(false);
  }
  // By creation order, never by address: iteration order reaches Bullet (the order of
  // box updates shapes its tree and so the order contacts are solved in).
  struct ByCreation {
    bool operator()(const GameObject* a, const GameObject* b) const { return a->id() < b->id(); }
  };
  std::unique_ptr<Bullet> bullet_;
  uint64_t nextSeq_ = 1;
  int substeps_ = kDefaultSubsteps;
  bool prefilter_ = true;
  bool anyFresh_ = false;
  std::map<GameObject*, Entry, ByCreation> entries_;
  // Colliders that currently have a binding. collectAndDispatch() uses it to tell whether a
  // pointer in an event is still valid without following it.
  std::unordered_set<Collider*> live_;
  std::map<Pair, ContactInfo> contacts_;
  std::unordered_map<const Mesh*, std::unique_ptr<MeshShape>> meshes_;
  std::vector<GameObject*> refreshLater_;
};

// ---- components ----

// The object is being torn down with its components: remove, never rebuild.
Collider::~Collider() {
  // binding_ is already null if the object was torn down or the system is gone, and then nothing
  // is left to do.
  if (binding_) binding_->system->teardown(gameObject());
}

void Collider::onEnable() {
  // The whole object is rebuilt, not just this collider, because solid colliders beside a
  // Rigidbody share one body.
  if (auto* s = PhysicsSystem::of(world())) s->refresh(gameObject(), nullptr);
}

void Collider::onDisable() {
  if (auto* s = PhysicsSystem::of(world())) s->refresh(gameObject(), this);
}

bool Collider::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!binding_) return false;
  return binding_->system->raycastOne(*this, ray, hit, maxDistance, binding_->system->prefilter());
}

bool Collider::raycastExact(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!binding_) return false;
  return binding_->system->raycastOne(*this, ray, hit, maxDistance, false);
}

Bounds Collider::worldBounds() const {
  if (!binding_) return Bounds{Vec3(1), Vec3(-1)};
  return binding_->system->boundsOf(*this);
}

void Collider::rebuild() {
  if (binding_) binding_->system->refresh(gameObject(), nullptr);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Null for a trigger even when its object has a Rigidbody, since triggers are not part of the
  // body.
  return binding_ && binding_->body ? binding_->body->rb : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Rigidbody::~Rigidbody() {
  if (binding_) binding_->system->teardown(gameObject());
}

void Rigidbody::onEnable() {
  if (auto* s = PhysicsSystem::of(world())) s->refresh(gameObject(), nullptr);
}

void Rigidbody::onDisable() {
  if (auto* s = PhysicsSystem::of(world())) s->refresh(gameObject(), this);
}

// The field is not updated by the simulation; it is the answer only while there is no body.
Vec3 Rigidbody::getVelocity() const { return binding_ ? kvv(binding_->body->getLinearVelocity()) : velocity; }

void Rigidbody::setVelocity(const Vec3& v) {
  // Kept in the field too, so a body built later starts with it. A zero velocity does not wake a
  // sleeping body.
  velocity = v;
  if (binding_) {
    binding_->body->setLinearVelocity(bt(v));
    if (v != Vec3(0)) binding_->body->activate(true);
  }
}

Vec3 Rigidbody::getAngularVelocity() const {
  return binding_ ? kvv(binding_->body->getAngularVelocity()) : angularVelocity;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  angularVelocity = w;
  if (binding_) {
    binding_->body->setAngularVelocity(bt(w));
    if (w != Vec3(0)) binding_->body->activate(true);
  }
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
  if (!binding_ || isKinematic) return;
  btRigidBody& b = *binding_->body;
  b.activate(true);
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(bt(f)); break;
    // Bullet divides force by mass, so multiplying first cancels it: 3 units of acceleration on
    // mass 2 is a force of 6.
    case ForceMode::Acceleration: b.applyCentralForce(bt(f * mass)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(bt(f)); break;
    // setLinearVelocity() does not apply the frozen axes itself, so the linear factor is
    // multiplied in here.
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + bt(f) * b.getLinearFactor()); break;
  }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
  if (!binding_ || isKinematic) return;
  btRigidBody& b = *binding_->body;
  b.activate(true);
  btVector3 tv = bt(t);
  // Gives the torque that produces a wanted angular acceleration. Bullet stores only the inverse
  // inertia, so it is inverted back: inertia 0.4 about an axis and acceleration 5 need a torque of
  // 2. If it cannot be inverted, the vector is used as it is.
  auto inertiaTimes = [&](const btVector3& v) {
    btMatrix3x3 inv = b.getInvInertiaTensorWorld();
    return inv.determinant() != 0 ? inv.inverse() * v : v;
  };
  switch (mode) {
    case ForceMode::Force: b.applyTorque(tv); break;
    case ForceMode::Acceleration: b.applyTorque(inertiaTimes(tv)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(tv); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + tv * b.getAngularFactor()); break;
  }
}

void Rigidbody::setUseGravity(bool on) {
  useGravity = on;
  if (binding_) binding_->system->applyGravityFlag(*this);
}

void Rigidbody::setKinematic(bool on) {
  if (isKinematic == on) return;
  isKinematic = on;
  // Mass, inertia and collision group are settled when a body is built, so changing the mode
  // rebuilds it; refresh() carries the current velocity over.
  if (binding_) binding_->system->refresh(gameObject(), nullptr);
}

void Rigidbody::setConstraints(const RigidbodyConstraints& c) {
  constraints = c;
  if (binding_) binding_->system->applyConstraints(*this);
}

void Rigidbody::movePosition(const Vec3& p) {
  if (binding_) binding_->system->teleport(*this, p);
  else transform().setPosition(p);
}

void Rigidbody::sleep() {
  // Kinematic and neverSleep bodies were built with deactivation turned off, so the request is
  // ignored for them. For the rest the velocities are zeroed, so that the body does not resume its
  // old motion on waking.
  if (binding_ && !neverSleep && !isKinematic) {
    binding_->body->setLinearVelocity(btVector3(0, 0, 0));
    binding_->body->setAngularVelocity(btVector3(0, 0, 0));
    binding_->body->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::wakeUp() {
  if (binding_) binding_->body->activate(true);
}

bool Rigidbody::isSleeping() const {
  return binding_ && binding_->body->getActivationState() == ISLAND_SLEEPING;
}

// ---- service and registration ----

Physics* physics(World& world) { return world.service<Physics>(); }

void installPhysics(World& world) {
  // A second call changes nothing, so existing bodies and contacts survive it.
  if (world.service<PhysicsSystem>()) return;
  auto& s = world.addSystem(std::make_unique<PhysicsSystem>());
  // Registered under the interface, which is the type physics() looks up.
  world.setService<Physics>(&s);
}

void registerPhysicsComponents(ComponentRegistry& r) {
  r.addStruct<PhysicMaterial>("PhysicMaterial")
      .field("friction", &PhysicMaterial::friction)
      .field("bounciness", &PhysicMaterial::bounciness)
      .field("rollingFriction", &PhysicMaterial::rollingFriction);
  r.addStruct<RigidbodyConstraints>("RigidbodyConstraints")
      .field("freezePositionX", &RigidbodyConstraints::freezePositionX)
      .field("freezePositionY", &RigidbodyConstraints::freezePositionY)
      .field("freezePositionZ", &RigidbodyConstraints::freezePositionZ)
      .field("freezeRotationX", &RigidbodyConstraints::freezeRotationX)
      .field("freezeRotationY", &RigidbodyConstraints::freezeRotationY)
      .field("freezeRotationZ", &RigidbodyConstraints::freezeRotationZ);
  // Adds the fields all colliders share. The null tag only carries the type T: &T::center is a
  // pointer to a member of Collider, and the casts turn it into one of T.
  auto common = [](auto&& b, auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    b.field("center", static_cast<Vec3 T::*>(&T::center))
        .field("isTrigger", static_cast<bool T::*>(&T::isTrigger))
        .field("material", static_cast<PhysicMaterial T::*>(&T::material));
    return b;
  };
  common(r.add<BoxCollider>(), static_cast<BoxCollider*>(nullptr)).field("size", &BoxCollider::size);
  common(r.add<SphereCollider>(), static_cast<SphereCollider*>(nullptr)).field("radius", &SphereCollider::radius);
  common(r.add<CapsuleCollider>(), static_cast<CapsuleCollider*>(nullptr))
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
  common(r.add<MeshCollider>(), static_cast<MeshCollider*>(nullptr)).field("convex", &MeshCollider::convex);
  r.add<Rigidbody>()
      .field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("constraints", &Rigidbody::constraints)
      .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
      .field("continuousCollision", &Rigidbody::continuousCollision)
      .field("neverSleep", &Rigidbody::neverSleep)
      .field("velocity", &Rigidbody::velocity)
      .field("angularVelocity", &Rigidbody::angularVelocity);
}

// ---- render-mesh bounds ----

bool meshLocalBounds(const GameObject& object, Bounds& out) {
  auto* mf = object.getComponent<MeshFilter>();
  // out is left untouched when the object has no mesh.
  if (!mf || !mf->mesh || mf->mesh->positions.empty()) return false;
  out = mf->mesh->bounds();
  return true;
}

bool treeMeshBounds(GameObject& root, Bounds& out) {
  bool any = false;
  // Going through world space and back into root's frame cancels root's own position, rotation and
  // scale.
  Mat4 toRoot = root.transform().worldToLocal();
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // Children are queued before the mesh check, so a node without a mesh does not hide the meshes
    // below it.
    for (auto* c : o->transform().children()) stack.push_back(&c->gameObject());
    auto* mf = o->getComponent<MeshFilter>();
    if (!mf || !mf->mesh || mf->mesh->positions.empty()) continue;
    Bounds b = mf->mesh->bounds();
    Mat4 m = toRoot * o->transform().localToWorld();
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick the corner: i = 5 (binary 101) is max x, min y, max z. All eight are
      // needed because a rotated box can have its extremes at any corner; the result may be larger
      // than the mesh itself.
      Vec3 p((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
      Vec3 q = Vec3(m * Vec4(p, 1));
      // The first corner starts the box, so neither the origin nor the caller's old value of out
      // gets into it.
      if (!any) out = Bounds{q, q};
      else out.encapsulate(q);
      any = true;
    }
  }
  return any;
}

}  // namespace kv
