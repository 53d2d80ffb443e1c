// GLSL sources of the renderer, written to compile as GLSL 3.30 core and as GLSL ES 3.00
// (the version line is prepended at run time). Vertex shaders stay highp: llvmpipe
// honours mediump, which makes neighbouring faces z-fight.
#pragma once

namespace kv::shaders {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
out vec3 vPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 wp = uModel * vec4(aPos, 1.0);
  vPos = wp.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision mediump float;
in vec3 vPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform float uMetallic;
uniform float uSmooth;
uniform float uEdges;
uniform int uUnlit;
uniform int uHasTex;
uniform vec2 uTexScale;
uniform sampler2D uTex;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyNadir;
uniform vec3 uCamPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbTop;
uniform vec3 uAmbBottom;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uPointCount;
uniform vec4 uPointPosRange[4];
uniform vec3 uPointColor[4];

vec3 toLinear(vec3 c) { return c * c; }
vec3 toDisplay(vec3 c) { return sqrt(max(c, vec3(0.0))); }

void main() {
  vec4 base = uColor * vColor;
  if (uHasTex == 1) base *= texture(uTex, vUv * uTexScale);
  vec3 albedo = toLinear(base.rgb);
  if (uEdges > 0.0) {
    // A crisp line about a pixel wide plus a soft bevel along each face's border.
    vec2 d = min(vUv, 1.0 - vUv);
    vec2 w = min(fwidth(vUv), vec2(0.08));
    vec2 line = 1.0 - smoothstep(w * 0.6, w * 1.6, d);
    vec2 bevel = 1.0 - smoothstep(vec2(0.0), vec2(0.07), d);
    float e = clamp(max(line.x, line.y) + 0.45 * max(bevel.x, bevel.y), 0.0, 1.0);
    albedo *= 1.0 - uEdges * e;
  }
  if (uUnlit == 1) {
    fragColor = vec4(toDisplay(albedo + toLinear(uEmissive)), base.a);
    return;
  }
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(uCamPos - vPos);
  float NdV = max(dot(N, V), 0.0);
  vec3 F0 = mix(vec3(0.04), albedo, uMetallic);
  vec3 diffuse = albedo * (1.0 - uMetallic);
  float shin = exp2(uSmooth * 8.0 + 1.0);
  float specNorm = (shin + 8.0) / 25.0;
  vec3 col = diffuse * mix(uAmbBottom, uAmbTop, N.y * 0.5 + 0.5);
  {
    vec3 L = -uLightDir;
    float NdL = max(dot(N, L), 0.0);
    vec3 H = normalize(L + V);
    float s = pow(max(dot(N, H), 0.0), shin) * specNorm;
    col += (diffuse + F0 * s) * NdL * uLightColor;
  }
  // Point lights: diffuse only, with a smooth falloff to zero at their range (kept cheap:
  // per-pixel cost is what software GL pays for).
  for (int i = 0; i < 4; ++i) {
    if (i < uPointCount) {
      vec3 d = uPointPosRange[i].xyz - vPos;
      float dist2 = dot(d, d);
      float att = max(1.0 - dist2 / (uPointPosRange[i].w * uPointPosRange[i].w), 0.0);
      col += diffuse * (max(dot(N, d), 0.0) * inversesqrt(max(dist2, 1e-8)) * att * att) * uPointColor[i];
    }
  }
  float fres = pow(1.0 - NdV, 5.0);
  vec3 F = F0 + (1.0 - F0) * fres * uSmooth;
  vec3 R = reflect(-V, N);
  // Reflections see the sky's gradient (a cube-map lookup per pixel is too slow on software
  // GL) plus a soft studio-like hemisphere from the ambient, so shiny things read as shiny
  // even against black space.
  vec3 env = (R.y > 0.0 ? mix(uSkyHorizon, uSkyZenith, sqrt(R.y)) : mix(uSkyHorizon, uSkyNadir, sqrt(-R.y))) * 2.0;
  env += mix(uAmbBottom, uAmbTop * 1.6, smoothstep(-0.3, 0.5, R.y)) * 0.8;
  col += env * F * (0.15 + 0.85 * uSmooth);
  // Rim from the sky's ambient keeps silhouettes readable against dark space.
  col += uAmbTop * fres * 0.25 * (1.0 - uMetallic * 0.5);
  col += toLinear(uEmissive);
  float fog = 1.0 - exp(-uFogDensity * length(uCamPos - vPos));
  col = mix(col, toLinear(uFogColor), fog);
  fragColor = vec4(toDisplay(col), base.a);
}
)";

// One face of the sky box: a quad of directions around the camera, pushed to the far plane.
inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPos;
uniform mat3 uFace;
uniform mat4 uViewProjRot;
out vec2 vUv;
void main() {
  vUv = aPos * 0.5 + 0.5;
  vec4 p = uViewProjRot * vec4(uFace * vec3(aPos, 1.0), 1.0);
  gl_Position = p.xyww;
}
)";

inline constexpr const char* kSkyFragment = R"(
precision mediump float;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSky;
void main() { fragColor = vec4(texture(uSky, vUv).rgb, 1.0); }
)";

// Paints one cube face of a procedural sky (uFace maps the face's (x, y, 1) to a direction).
inline constexpr const char* kSkyGenVertex = R"(
layout(location = 0) in vec2 aPos;
out vec2 vNdc;
void main() {
  vNdc = aPos;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

inline constexpr const char* kSkyGenFragment = R"(
precision highp float;
in vec2 vNdc;
out vec4 fragColor;
uniform mat3 uFace;
uniform vec3 uZenith, uHorizon, uNadir, uNebA, uNebB;
uniform float uNebStrength, uNebScale, uStarDensity, uStarBright, uSeed;

float hash(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973) + uSeed * 0.0137);
  p += dot(p, p.yxz + 33.33);
  return fract((p.x + p.y) * p.z);
}
float noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
             mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y),
             f.z);
}
float fbm(vec3 p) {
  float v = 0.0, a = 0.5;
  for (int i = 0; i < 6; ++i) {
    v += a * noise(p);
    p = p * 2.03 + vec3(1.7, 9.2, 4.1);
    a *= 0.5;
  }
  return v;
}
vec3 stars(vec3 dir, float scale, float density, float size) {
  vec3 q = dir * scale;
  vec3 c = floor(q);
  float h = hash(c);
  if (h > density) return vec3(0.0);
  vec3 pt = c + 0.25 + 0.5 * vec3(hash(c + 1.3), hash(c + 2.7), hash(c + 5.1));
  float d = length(q - pt);
  float b = smoothstep(size, 0.0, d);
  float t = hash(c + 9.7);
  vec3 tint = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.85, 0.65), t);
  return tint * b * (0.5 + 1.5 * hash(c + 4.4));
}
void main() {
  vec3 dir = normalize(uFace * vec3(vNdc, 1.0));
  float y = dir.y;
  vec3 col = y > 0.0 ? mix(uHorizon, uZenith, pow(y, 0.6)) : mix(uHorizon, uNadir, pow(-y, 0.6));
  vec3 bandAxis = normalize(vec3(0.3, 0.85, 0.42));
  float band = exp(-pow(dot(dir, bandAxis) * 2.6, 2.0));
  float n = fbm(dir * uNebScale * 2.0 + uSeed);
  float shape = smoothstep(0.38, 0.85, n);
  float mixv = fbm(dir * uNebScale * 1.3 + uSeed + 7.0);
  vec3 neb = mix(uNebA, uNebB, smoothstep(0.3, 0.7, mixv));
  float dust = smoothstep(0.45, 0.7, fbm(dir * uNebScale * 4.0 + uSeed + 3.0));
  col += neb * uNebStrength * shape * (0.35 + 0.9 * band) * (1.0 - 0.5 * dust);
  vec3 s = stars(dir, 170.0, 0.05 * uStarDensity, 0.22) * 0.8;
  s += stars(dir, 90.0, 0.03 * uStarDensity, 0.16);
  s += stars(dir, 320.0, 0.10 * uStarDensity * (0.4 + band), 0.25) * 0.5;
  col += s * uStarBright;
  fragColor = vec4(col, 1.0);
}
)";

inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vUv * 2.0 - 1.0);
  float a = 1.0 - smoothstep(0.0, 1.0, d);
  fragColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uUseTex;
void main() { fragColor = uUseTex == 1 ? texture(uTex, vUv) * vColor : vColor; }
)";

}  // namespace kv::shaders
