/*
 * Converts between degree angles, unit quaternions and direction vectors, and supplies blending,
 * stepping and rounding helpers. Angles go in and out in degrees and meet radians only through
 * kDeg at the trigonometric calls. Nothing here keeps state, so calls may come in any order. The
 * two Euler functions depend on each other's convention: one composes y, x and z turns, the other
 * reads the angles back out of that same product.
 */
#include "engine/math/geometry.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kv {
namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.f;
float wrap360(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0) a += 360.f;
  // Adding 360 to a tiny negative such as -1e-6 gives exactly 360 in float, so this second test
  // keeps the range half open.
  if (a >= 360.f) a -= 360.f;
  return a;
}
}  // namespace

Quat angleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg, glm::normalize(axis)); }

Quat quatFromEuler(const Vec3& d) {
  return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

Vec3 eulerFromQuat(const Quat& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major, so R(row i, col j) = m[j][i].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto R = [&](int i, int j) { return m[j][i]; };
  // In this product R(1,2) is -sin x. Rounding can push it just past 1, where asin would return
  // NaN.
  float sx = std::clamp(-R(1, 2), -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    // With x at 90 degrees up or down, y and z turn about the same axis, so z is set to 0 and y
    // takes both: (90, 50, 20) comes back as (90, 30, 0).
    y = std::atan2(-R(2, 0), R(0, 0));
    z = 0;
  }
  return {wrap360(x / kDeg), wrap360(y / kDeg), wrap360(z / kDeg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return kIdentity;
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  // When up is parallel to f the cross product vanishes, so another axis stands in.
  if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: where x, y and z go
  return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Vec3& a, const Vec3& b) {
  float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (d < 1e-12f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / d, -1.f, 1.f)) / kDeg;
}

float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  float ang = angleBetween(a, b);
  return glm::dot(axis, glm::cross(a, b)) < 0 ? -ang : ang;
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v) { return a == b ? 0.f : clamp01((v - a) / (b - a)); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }
float moveTowards(float c, float t, float d) {
  if (std::abs(t - c) <= d) return t;
  return c + (t > c ? d : -d);
}
Vec3 moveTowards(const Vec3& c, const Vec3& t, float d) {
  Vec3 diff = t - c;
  float len = glm::length(diff);
  if (len <= d || len == 0) return t;
  return c + diff / len * d;
}
float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  t = -2.f * t * t * t + 3.f * t * t;
  return to * t + from * (1.f - t);
}
float deltaAngle(float a, float b) {
  // From 350 to 10 this gives -340, which the next lines turn into 20.
  float d = std::fmod(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

double roundHalfEven(double v) {
  // nearbyint follows the current rounding mode, which the game never changes
  // from round-to-nearest-even.
  return std::nearbyint(v);
}
int roundToInt(double v) { return static_cast<int>(roundHalfEven(v)); }
double roundDigits(double v, int digits) {
  double p = std::pow(10.0, digits);
  double scaled = v * p;
  // Undo representation error so that 2.675 (stored as 2.67499..) rounds like the text says.
  double r = std::nearbyint(scaled);
  // A tie is recognised within 1e-9: 2.675 at two digits scales to about 267.5, lo is 267 and odd,
  // so the result is 2.68.
  if (std::abs(std::abs(scaled - std::trunc(scaled)) - 0.5) < 1e-9) {
    double lo = std::floor(scaled);
    r = std::fmod(lo, 2.0) == 0 ? lo : lo + 1;
  }
  return r / p;
}

}  // namespace kv
