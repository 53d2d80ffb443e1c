// Vectors, rotations and rounding with the game's conventions: +y is up, +z is
// forward, a positive turn about +y takes +z toward +x; Euler angles are degrees
// applied z, then x, then y. Rounding sends halves to the even neighbour.
#pragma once
#define GLM_ENABLE_EXPERIMENTAL
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline const Quat kIdentity{1, 0, 0, 0};

Quat quatFromEuler(const Vec3& degrees);
// Angles in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Angle in degrees between two vectors, 0..180.
float angleBetween(const Vec3& a, const Vec3& b);
// Signed angle from a to b seen about `axis`.
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);

float lerp(float a, float b, float t);  // t clamped to 0..1
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Quat slerp(const Quat& a, const Quat& b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float smoothStep(float from, float to, float t);
float clamp01(float v);
// Shortest difference between two angles in degrees, -180..180.
float deltaAngle(float a, float b);
float lerpAngle(float a, float b, float t);

// Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double roundHalfEven(double v);
int roundToInt(double v);
// Rounds to `digits` decimals, halves to even.
double roundDigits(double v, int digits);

}  // namespace kv
