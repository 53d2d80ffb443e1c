// GLSL sources of the renderer, written to compile as GLSL 3.30 core and as GLSL ES 3.00
// (the version line is prepended at run time). Vertex shaders stay highp: llvmpipe
// honours mediump, which makes neighbouring faces z-fight.
#pragma once

namespace kv::shaders {

// The mesh program comes in variants, chosen per draw by #defines prepended to both
// sources: TEX (a texture), GRID (the built-in "grid" texture, drawn analytically), EDGES
// (the face-border lines), UNLIT, SPEC (highlight, reflection and rim of a smooth or
// metallic surface; per pixel only with ENV), POINTS (point lights in reach).
// Software GL pays per pixel for every instruction, even behind a uniform that turns it
// off, so each surface runs only what it shows. What is exact per vertex on flat faces
// (ambient, the directional light's diffuse term, fog, the linear base colour) is
// computed there, and so is a satin surface's broad highlight.

// Shared by both mesh stages: each is its head, this, then its main.
inline constexpr const char* kMeshEnvironment = R"(
// Sky reflection and rim of a surface with normal N seen along V (both unit).
// Reflections see the sky's gradient plus a soft studio-like hemisphere from the ambient,
// so shiny things read as shiny even against black space; the rim keeps silhouettes
// readable against dark space.
#if defined(SPEC)
vec3 environment(vec3 N, vec3 V, vec3 F0) {
  float f1 = 1.0 - max(dot(N, V), 0.0), f2 = f1 * f1;
  float fres = f2 * f2 * f1;
  vec3 F = F0 + (1.0 - F0) * fres * uSmooth;
  vec3 R = reflect(-V, N);
  vec3 env = mix(uSkyHorizon, R.y > 0.0 ? uSkyZenith : uSkyNadir, sqrt(abs(R.y))) * 2.0;
  env += mix(uAmbBottom, uAmbTop * 1.6, smoothstep(-0.3, 0.5, R.y)) * 0.8;
  return env * F * (0.15 + 0.85 * uSmooth) + uAmbTop * (fres * 0.25 * (1.0 - uMetallic * 0.5));
}

// The directional light's highlight. Schlick's rational stand-in for pow(x, shininess):
// the same lobe without exp/log.
vec3 highlight(vec3 N, vec3 V, vec3 F0) {
  vec3 L = -uLightDir;
  float NdL = max(dot(N, L), 0.0);
  float x = max(dot(N, normalize(L + V)), 0.0);
  return F0 * (x / (uShin - uShin * x + x) * uSpecNorm * NdL) * uLightColor;
}
#endif
)";

inline constexpr const char* kMeshVertexHead = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform vec4 uColor;
uniform vec3 uCamPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbTop;
uniform vec3 uAmbBottom;
uniform float uFogDensity;
uniform float uFogScale;
uniform float uMetallic;
uniform float uSmooth;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyNadir;
uniform float uShin;
uniform float uSpecNorm;
out vec4 vBase;   // linear albedo, alpha
out vec2 vUv;
out float vFog;
#ifndef UNLIT
out vec3 vLight;  // ambient + directional diffuse, times (1 - metallic)
#endif
#if defined(ENV) || defined(POINTS)
out vec3 vPos;
out vec3 vNormal;
#endif
#if defined(SPEC) && !defined(ENV)
out vec3 vEnv;    // highlight, reflection and rim of a satin surface
#endif
)";

inline constexpr const char* kMeshVertexMain = R"(void main() {
  vec4 wp = uModel * vec4(aPos, 1.0);
  vec4 base = uColor * aColor;
  vBase = vec4(base.rgb * base.rgb, base.a);
  vUv = aUv;
  vFog = (1.0 - exp(-uFogDensity * length(uCamPos - wp.xyz))) * uFogScale;
#ifndef UNLIT
  vec3 n = normalize(uNormalMat * aNormal);
  vLight = (mix(uAmbBottom, uAmbTop, n.y * 0.5 + 0.5) + max(dot(n, -uLightDir), 0.0) * uLightColor) * (1.0 - uMetallic);
#endif
#if defined(ENV) || defined(POINTS)
  vPos = wp.xyz;
  vNormal = uNormalMat * aNormal;
#endif
#if defined(SPEC) && !defined(ENV)
  vec3 V = normalize(uCamPos - wp.xyz);
  vec3 F0 = mix(vec3(0.04), vBase.rgb, uMetallic);
  vEnv = environment(n, V, F0) + highlight(n, V, F0);
#endif
  gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kMeshFragmentHead = R"(
precision mediump float;
in vec4 vBase;
in highp vec2 vUv;
in float vFog;
#ifndef UNLIT
in vec3 vLight;
#endif
#if defined(ENV) || defined(POINTS)
in vec3 vPos;
in vec3 vNormal;
#endif
#if defined(SPEC) && !defined(ENV)
in vec3 vEnv;
#endif
out vec4 fragColor;
// Uniforms the vertex stage also reads are highp in both (GLSL ES requires a match).
uniform vec3 uEmissive;  // linear
uniform highp float uMetallic;
uniform highp float uSmooth;
uniform float uEdges;
uniform sampler2D uTex;
uniform vec2 uTexScale;
uniform highp vec3 uSkyZenith;
uniform highp vec3 uSkyHorizon;
uniform highp vec3 uSkyNadir;
uniform highp vec3 uCamPos;
uniform highp vec3 uLightDir;
uniform highp vec3 uLightColor;
uniform highp vec3 uAmbTop;
uniform highp vec3 uAmbBottom;
uniform vec3 uFogColor;  // linear
uniform int uPointCount;
uniform vec4 uPointPosRange[4];
uniform vec3 uPointColor[4];
uniform highp float uShin;
uniform highp float uSpecNorm;

#ifdef GRID
// Share of a pixel (footprint w per axis) that lines [0, a) repeating every unit cover,
// on either axis: the pulse train's integral over the footprint.
highp float lineCover(highp vec2 x, highp vec2 w, highp float a) {
  w = max(w, vec2(1e-4));
  highp vec2 x0 = x - 0.5 * w, x1 = x + 0.5 * w;
  highp vec2 c = (floor(x1) * a + min(fract(x1), a) - floor(x0) * a - min(fract(x0), a)) / w;
  c = clamp(c, 0.0, 1.0);
  return c.x + c.y - c.x * c.y;
}
#endif
)";

inline constexpr const char* kMeshFragmentMain = R"(void main() {
  vec3 albedo = vBase.rgb;
#ifdef TEX
  vec4 t = texture(uTex, vUv * uTexScale);
  albedo *= t.rgb * t.rgb;
#endif
#ifdef GRID
  // The "grid" picture (fine lines every 1/8, a bolder border), box-filtered over the
  // pixel: crisp near, its average far, and no texture fetch, which costs software GL
  // several times this arithmetic.
  highp vec2 gu = vUv * uTexScale;
  float lines = lineCover(gu * 8.0, fwidth(gu * 8.0), 1.0 / 16.0);
  float border = lineCover(gu + 1.0 / 64.0, fwidth(gu), 1.0 / 32.0);
  float g = mix(mix(1.0, 0.78, lines), 0.55, border);
  albedo *= g * g;
#endif
#ifdef EDGES
  // A crisp line about a pixel wide plus a soft bevel along each face's border (the mesh
  // UVs run 0..1 per face).
  vec2 d = min(vUv, 1.0 - vUv);
  vec2 w = min(fwidth(vUv), vec2(0.08));
  vec2 line = 1.0 - smoothstep(w * 0.6, w * 1.6, d);
  vec2 bevel = 1.0 - smoothstep(vec2(0.0), vec2(0.07), d);
  albedo *= 1.0 - uEdges * clamp(max(line.x, line.y) + 0.45 * max(bevel.x, bevel.y), 0.0, 1.0);
#endif
#ifdef UNLIT
  vec3 col = albedo + uEmissive;
#else
  vec3 col = albedo * vLight + uEmissive;
#endif
#if defined(ENV) || defined(POINTS)
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
#endif
#ifdef POINTS
  // Diffuse only, with a smooth falloff to zero at their range.
  vec3 diffuse = albedo * (1.0 - uMetallic);
  for (int i = 0; i < 4; ++i) {
    if (i < uPointCount) {
      vec3 dp = uPointPosRange[i].xyz - vPos;
      float dist2 = dot(dp, dp);
      float att = max(1.0 - dist2 / (uPointPosRange[i].w * uPointPosRange[i].w), 0.0);
      col += diffuse * (max(dot(N, dp), 0.0) * inversesqrt(max(dist2, 1e-8)) * att * att) * uPointColor[i];
    }
  }
#endif
#ifdef SPEC
#ifdef ENV
  vec3 V = normalize(uCamPos - vPos);
  vec3 F0 = mix(vec3(0.04), albedo, uMetallic);
  col += highlight(N, V, F0) + environment(N, V, F0);
#else
  col += vEnv;
#endif
#endif
#ifndef UNLIT
  col = mix(col, uFogColor, vFog);
#endif
  fragColor = vec4(sqrt(max(col, vec3(0.0))), vBase.a);
}
)";

// The sky: a triangle covering the viewport at the far plane. Each pixel's view direction
// (linear across the screen, so plain interpolation is exact) looks up the cube map whose
// face k was painted over (x, y, 1) through kSkyFaces[k].
inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPos;
uniform mat4 uInvViewProjRot;
out vec3 vDir;
void main() {
  vec4 p = uInvViewProjRot * vec4(aPos, 1.0, 1.0);
  vDir = p.xyz / p.w;
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec3 vDir;
out vec4 fragColor;
uniform samplerCube uSky;
void main() { fragColor = texture(uSky, vDir); }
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

// Noise and stars are sampled from the 3D direction, not from face coordinates, so adjoining faces
// agree along their shared edge. stars() splits space into cells and lights a cell when its hash
// is at most density: 0.05 fills about one in twenty. A star's centre stays within 0.25..0.75 of
// its cell, so a size up to 0.25 never crosses the border and neighbours need no lookup; a larger
// size would be cut off. band peaks on the great circle perpendicular to bandAxis, where the
// nebula and the finest stars are strongest. uSeed shifts both the hash and the fbm inputs.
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

// Stretches the smaller 3D picture over the screen: one screen-covering triangle and a
// single bilinear fetch, the form software GL draws fastest.
inline constexpr const char* kUpscaleVertex = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  vUv = aPos * 0.5 + 0.5;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

inline constexpr const char* kUpscaleFragment = R"(
precision mediump float;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
void main() { fragColor = texture(uScene, vUv); }
)";

// Positions arrive in world space and there is no model matrix, so any turning of a particle
// toward the camera must already be in aPos.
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

// Shapes a round, soft spot from the UVs, which must run 0..1 across the particle. The centre
// keeps full alpha, halfway out a is 0.5 and alpha drops to a quarter, and from distance 1
// outward, corners included, it is zero. The colour is not multiplied by alpha, which is left to
// blending.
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

// Maps pixels with the origin at the top left and y pointing down to clip space, which is why y is
// flipped. On a 1280 x 720 uScreen, (0, 0) becomes (-1, 1) and (640, 180) becomes (0, 0.5). All
// vertices share one depth, so stacking depends on draw order.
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

// The vertex colour tints the texture, alpha included: white shows an image unchanged, while a
// white coverage atlas takes on the text's colour.
inline constexpr const char* kOverlayTexFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// Pairs with kOverlayVertex too; leaving its vUv output unread is legal, and plain fills avoid a
// texture lookup.
inline constexpr const char* kOverlayColorFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace kv::shaders
