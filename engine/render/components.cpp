/*
 * Converts between world, view and screen space for cameras, evaluates pulsing lights, and
 * advances particles and trails on the CPU. Each frame onFrame passes the world's delta time to
 * simulate, which ages the stored elements, drops the expired ones and then adds new ones. The
 * size and colour helpers derive a look from age without changing any state. Camera results depend
 * on the shared Screen size, so they change as soon as it does. A particle system has to seed its
 * generator in onCreate before it first spawns.
 */
#include "engine/render/components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

int Screen::width = 1280;
int Screen::height = 720;

namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---- Camera ----

int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(rect.z * Screen::width))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(rect.w * Screen::height))); }
// Both pixel sizes are at least 1, so this never divides by zero, even for an empty rect or a
// zero-sized screen.
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / pixelHeight(); }

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // The view matrix is the inverse of the pose. For a unit quaternion the conjugate is the inverse
  // rotation, and translating afterwards multiplies on the right, so a world point is moved first
  // and rotated second.
  Mat4 r = glm::mat4_cast(glm::conjugate(t.rotation()));
  return glm::translate(r, -t.position());
}

Mat4 Camera::projectionMatrix() const {
  // Keeps near above zero and far beyond near, since the depth terms of the projection divide by
  // far minus near.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1e-2f, 179.f)), aspect(), n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  Vec4 clip = viewProjection() * Vec4(world, 1);
  // Depth comes from view space because clip z is not a distance in world units. Callers need its
  // sign too: behind a perspective camera w is negative and x and y come out mirrored.
  Vec3 view = Vec3(viewMatrix() * Vec4(world, 1));
  float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  Vec2 ndc(clip.x / w, clip.y / w);
  return {rect.x * Screen::width + (ndc.x * 0.5f + 0.5f) * pixelWidth(),
          rect.y * Screen::height + (ndc.y * 0.5f + 0.5f) * pixelHeight(), view.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& s) const {
  float nx = ((s.x - rect.x * Screen::width) / pixelWidth()) * 2 - 1;
  float ny = ((s.y - rect.y * Screen::height) / pixelHeight()) * 2 - 1;
  Vec3 view;
  if (orthographic) {
    view = {nx * orthographicSize * aspect(), ny * orthographicSize, s.z};
  } else {
    // Half the view's height at distance 1. With a 60 degree field this is tan(30) = 0.577, so the
    // top edge at s.z = 10 lies 5.77 units above the axis.
    float th = std::tan(glm::radians(fieldOfView) * 0.5f);
    view = {nx * th * aspect() * s.z, ny * th * s.z, s.z};
  }
  return transform().position() + transform().rotation() * view;
}

Ray Camera::screenPointToRay(const Vec2& s) const {
  Ray r;
  // Starting on the near plane gives a perspective camera a point apart from its own position, and
  // the direction follows from the two. Orthographic rays are parallel, so they share the forward
  // axis.
  r.origin = screenToWorldPoint({s.x, s.y, nearClipPlane});
  if (orthographic)
    r.direction = transform().forward();
  else
    r.direction = glm::normalize(r.origin - transform().position());
  return r;
}

Ray Camera::viewportPointToRay(const Vec2& v) const {
  return screenPointToRay({rect.x * Screen::width + v.x * pixelWidth(), rect.y * Screen::height + v.y * pixelHeight()});
}

Camera* Camera::main(World& world) {
  // A camera that is inactive or disabled is passed over and the search goes on with the next
  // tagged object.
  for (GameObject* o : world.findAllWithTag("MainCamera"))
    if (auto* c = o->getComponentInChildren<Camera>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

// ---- Light ----

float Light::effectiveIntensity(double t) const {
  if (pulseAmount == 0) return intensity;
  // With intensity 2 and pulseAmount 0.5 the result swings between 1 and 3. The floor at 0 stops
  // amounts above 1 from giving negative light.
  return intensity * std::max(0.f, 1 + pulseAmount * static_cast<float>(std::sin(2 * kPi * pulseSpeed * t)));
}

// ---- ParticleSystem ----

Color ColorOverLife::evaluate(float t, const Color& s) const {
  if (keys.empty()) return s;
  Color c = keys.front();
  if (keys.size() > 1) {
    float x = std::clamp(t, 0.f, 1.f) * (keys.size() - 1);
    // Capping i at the last pair keeps i + 1 in range when t is 1. With three keys, t = 0.75 gives
    // x = 1.5, halfway between keys 1 and 2; t = 1 gives i = 1 and f = 1, the last key.
    size_t i = std::min(static_cast<size_t>(x), keys.size() - 2);
    float f = x - i;
    const Color &a = keys[i], &b = keys[i + 1];
    c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  }
  return {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a};
}

float ParticleSystem::random01() {
  // xorshift32: cheap, and each system keeps its own sequence.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
  return (rng_ >> 8) * (1.f / 16777216.f);
}

void ParticleSystem::onCreate() {
  rng_ = randomSeed ? randomSeed : static_cast<uint32_t>(random().range(1, 0x7fffffff));
  // Xorshift never leaves a state of zero, so every later draw would be 0.
  if (rng_ == 0) rng_ = 0x9e3779b9u;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::onFrame() { simulate(world().time().deltaTime); }

void ParticleSystem::play() {
  playing_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  emit(burst);
}

void ParticleSystem::stop(bool clearAll) {
  playing_ = false;
  if (clearAll) particles_.clear();
}

void ParticleSystem::emit(int count) {
  // Particles over the cap are dropped, not queued for later. This works whether or not the system
  // is playing.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) spawn();
}

void ParticleSystem::spawn() {
  float cosMax = std::cos(glm::radians(std::clamp(spread, 0.f, 180.f)));
  // Drawing the cosine evenly, rather than the angle, spreads directions evenly over the cone's
  // cap instead of crowding them at the axis. The order of the random draws is part of what a
  // fixed seed reproduces.
  float ct = 1 - random01() * (1 - cosMax);
  float st = std::sqrt(std::max(0.f, 1 - ct * ct));
  float ph = random01() * 2 * kPi;
  Vec3 dir(st * std::cos(ph), st * std::sin(ph), ct);
  float speed = startSpeed * (1 + speedVariation * (random01() * 2 - 1));
  Particle p;
  if (worldSpace) {
    p.position = transform().position();
    p.velocity = transform().rotation() * dir * speed;
  } else {
    p.position = Vec3(0);
    p.velocity = dir * speed;
  }
  p.age = 0;
  p.lifetime = std::max(1e-3f, startLifetime * (1 + lifetimeVariation * (random01() * 2 - 1)));
  p.size = startSize;
  p.seed = rng_;
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move first, so particles born this frame start at the emitter.
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    // The floor stops a long step from reversing the velocity.
    if (drag > 0) p.velocity *= std::max(0.f, 1 - drag * dt);
    p.position += p.velocity * dt;
  }
  // Removing the dead before emitting frees their places under maxParticles.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!playing_) return;
  float cycle = std::max(duration, 1e-3f);
  float remaining = dt;
  while (playing_ && remaining > 0) {
    float step = std::min(remaining, cycle - cycleTime_);
    // Fractions of a particle carry over between frames. At 10 per second and 0.016 s frames the
    // debt grows by 0.16, so the seventh frame emits one and keeps 0.12.
    emitDebt_ += emissionRate * step;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= n;
    emit(n);
    cycleTime_ += step;
    remaining -= step;
    // The tolerance absorbs rounding that would leave a sliver of a cycle. A looping 1 s cycle
    // given dt = 2.5 runs steps of 1, 1 and 0.5 and fires the burst twice.
    if (cycleTime_ >= cycle - 1e-6f) {
      if (looping) {
        cycleTime_ = 0;
        emit(burst);
      } else {
        playing_ = false;
      }
    }
  }
}

Vec3 ParticleSystem::particleWorldPosition(const Particle& p) const {
  return worldSpace ? p.position : transform().transformPoint(p.position);
}

float ParticleSystem::particleSize(const Particle& p) const {
  if (endSize < 0) return p.size;
  float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  return p.size + (endSize - p.size) * t;
}

Color ParticleSystem::particleColor(const Particle& p) const {
  return colorOverLife.evaluate(std::clamp(p.age / p.lifetime, 0.f, 1.f), startColor);
}

// ---- TrailRenderer ----

Color TrailRenderer::colorAt(float t) const {
  t = std::clamp(t, 0.f, 1.f);
  const Color &a = startColor, &b = endColor;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Without this, a trail enabled again elsewhere would stretch from its old points to the new
// place.
void TrailRenderer::onEnable() { points_.clear(); }

void TrailRenderer::onFrame() { simulate(world().time().deltaTime); }

void TrailRenderer::simulate(float dt) {
  if (dt < 0) dt = 0;
  for (auto& p : points_) p.age += dt;
  const float life = std::max(time, 1e-3f);
  // Points are stored oldest first and age together, so the expired ones form a run at the front.
  size_t dead = 0;
  while (dead < points_.size() && points_[dead].age >= life) ++dead;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(dead));
  if (!emitting) return;
  Vec3 here = transform().position();
  // The distance floor keeps an object at rest from adding a point each frame when
  // minVertexDistance is 0.
  if (points_.empty() || glm::length(here - points_.back().position) >= std::max(minVertexDistance, 1e-4f)) {
    if (static_cast<int>(points_.size()) >= std::max(maxPoints, 2)) points_.erase(points_.begin());
    points_.push_back({here, 0});
  }
}

}  // namespace kv
