// The scene-side parts of rendering: what an object looks like (MeshRenderer), how the
// scene is viewed (Camera), what lights it (Light), effects (ParticleSystem) and the sky
// (Skybox). None of them touches the GPU, so they behave the same headless; the Renderer
// system reads them when it draws a frame.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"

namespace kv {

// The size in pixels that cameras project to: the window's drawable size, or the
// --size of a headless run. The platform keeps it current.
struct Screen {
  static int width;
  static int height;
  static float aspect() { return height > 0 ? static_cast<float>(width) / height : 1.f; }
};

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 at(float t) const { return origin + direction * t; }
};

// Draws the object's MeshFilter mesh with its own material.
class MeshRenderer final : public Component {
  KV_COMPONENT(MeshRenderer)
 public:
  Material material;
  bool castShadows = false;  // kept for content compatibility; the renderer has no shadow maps
};

enum class ClearFlags { Sky = 0, SolidColor = 1, Depth = 2, Nothing = 3 };

// A view of the scene from the object's pose (looking along its +z, up +y). Cameras draw
// in increasing `depth`; each fills its `rect` (normalised x, y, width, height from the
// bottom-left corner of the screen).
class Camera final : public Component {
  KV_COMPONENT(Camera)
 public:
  bool orthographic = false;
  float fieldOfView = 60;       // vertical, degrees
  float orthographicSize = 5;   // half the view's height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  ClearFlags clearFlags = ClearFlags::Sky;
  Color backgroundColor{0.02f, 0.03f, 0.08f, 1};
  float depth = 0;
  Vec4 rect{0, 0, 1, 1};

  // Pixel size of this camera's viewport on the current Screen.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // Left-handed: view space looks along +z with +x to the right of the screen.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
  // Screen points are pixels from the bottom-left of the screen; z is the distance along
  // the view direction (world units), negative behind the camera.
  Vec3 worldToScreenPoint(const Vec3& world) const;
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  // A ray from the near plane through the pixel.
  Ray screenPointToRay(const Vec2& screen) const;
  Ray viewportPointToRay(const Vec2& viewport) const;

  // The active camera tagged "MainCamera" (first found), else nullptr.
  static Camera* main(World& world);
};

enum class LightType { Directional = 0, Point = 1 };

// A directional light shines along the object's +z; a point light from its position,
// fading to nothing at `range`. A pulse swings the intensity by +-pulseAmount (a
// fraction) at pulseSpeed cycles per second of game time.
class Light final : public Component {
  KV_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 10;
  float pulseAmount = 0;
  float pulseSpeed = 1;
  // A point light can show itself as a soft additive glow of `halo` world units across,
  // in its current colour, at full strength from `haloIntensity` up (dimmer below).
  // Cheap next to lighting: far scenery lights can glow without shading the pieces.
  float halo = 0;
  float haloIntensity = 1;
  // The intensity the renderer uses at game time `t`.
  float effectiveIntensity(double t) const;
};

// Colour and alpha over a particle's life, as evenly spaced keys from birth to death.
struct ColorOverLife {
  std::vector<Color> keys;  // empty: the start colour throughout
  Color evaluate(float t01, const Color& start) const;
};

// Camera-facing soft particles, simulated on the CPU in game time.
class ParticleSystem final : public Component {
  KV_COMPONENT(ParticleSystem)
 public:
  struct Particle {
    Vec3 position, velocity;
    float age, lifetime, size;
    uint32_t seed;
  };
  // Tuning
  bool playOnAwake = true;
  bool looping = true;
  float duration = 1;        // seconds of emission per cycle
  float emissionRate = 10;   // particles per second while playing
  int burst = 0;             // particles emitted at once when a cycle starts
  float startLifetime = 1;
  float lifetimeVariation = 0.2f;  // fraction
  float startSpeed = 2;
  float speedVariation = 0.3f;     // fraction
  float spread = 25;         // cone half-angle in degrees about the object's +z (180: all round)
  float startSize = 0.3f;
  float endSize = 0;         // size at death (negative: keep startSize)
  Color startColor{1, 1, 1, 1};
  ColorOverLife colorOverLife;
  Vec3 gravity{0, 0, 0};     // world acceleration
  float drag = 0;            // velocity lost per second (fraction)
  bool worldSpace = true;    // particles stay where emitted as the object moves
  bool additive = true;      // glows; false blends by alpha
  int maxParticles = 200;
  uint32_t randomSeed = 0;   // 0: varied per system

  void play();
  // Stops emitting; existing particles live out their time unless `clear`.
  void stop(bool clear = false);
  void clear() { particles_.clear(); }
  void emit(int count);
  bool isPlaying() const { return playing_; }
  // Neither emitting nor showing any particle.
  bool isStopped() const { return !playing_ && particles_.empty(); }
  bool isAlive() const { return !isStopped(); }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Advances the simulation (called every frame; public for tests).
  void simulate(float dt);
  // World position of a particle (local ones follow the object).
  Vec3 particleWorldPosition(const Particle& p) const;
  float particleSize(const Particle& p) const;
  Color particleColor(const Particle& p) const;

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;

 private:
  float random01();
  void spawn();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;
  uint32_t rng_ = 0;
};

// A ribbon left behind the moving object: points dropped along its path, each living
// `time` seconds of game time, drawn as a camera-facing strip that narrows and fades from
// the head to the tail (soft across its width, like particles). Stops growing while not
// `emitting`; the points already laid fade out as usual.
class TrailRenderer final : public Component {
  KV_COMPONENT(TrailRenderer)
 public:
  struct Point {
    Vec3 position;
    float age;
  };
  float time = 0.5f;              // seconds a point lives
  float minVertexDistance = 0.1f; // metres moved before the next point
  float startWidth = 0.3f, endWidth = 0;
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
  bool emitting = true;
  bool additive = true;
  int maxPoints = 64;

  void clear() { points_.clear(); }
  // Oldest first; the object's current position is the head, drawn after them.
  const std::vector<Point>& points() const { return points_; }
  // Width and colour at a life fraction (0 head, 1 tail).
  float widthAt(float t01) const { return startWidth + (endWidth - startWidth) * t01; }
  Color colorAt(float t01) const;
  void simulate(float dt);  // called every frame; public for tests

  void onEnable() override;
  void onFrame() override;

 private:
  std::vector<Point> points_;
};

// The sky a camera on this object shows (or, for cameras without one, the scene's first).
class Skybox final : public Component {
  KV_COMPONENT(Skybox)
 public:
  SkyMaterial material;
};

}  // namespace kv
