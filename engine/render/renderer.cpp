#include "engine/render/renderer.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/render/components.h"
#include "engine/render/overlay_occlusion.h"
#include "engine/render/shaders.h"
#include "engine/render/window.h"

namespace kv {
namespace {

// Edge of one sky face in texels. An atlas of three by two faces is 1536 by 1024, about 6 MiB for
// each sky kept. The half-texel inset used when drawing the sky is worked out from it too.
constexpr int kSkySize = 512;
// Sizes the light arrays in drawItem and stops pointLightsFor. It is also the most entries ever
// sent to uPointPosRange and uPointColor, so the mesh shader's arrays have to hold as many.
constexpr int kMaxPointLights = 4;

// Mesh program variant bits (each a #define of the mesh shaders).
constexpr int kMeshTex = 1, kMeshEdges = 2, kMeshUnlit = 4, kMeshSpec = 8, kMeshPoints = 16, kMeshEnv = 32,
              kMeshGrid = 64;
// Built at start, so a shader fault shows when the renderer is made, not mid-round.
constexpr int kMeshLitVariant = kMeshSpec | kMeshEnv | kMeshTex | kMeshGrid | kMeshEdges | kMeshPoints;
// Between them the two variants switch on all six bits, so each optional piece of the shader text
// is compiled at least once at start. Other combinations are compiled when a draw first needs
// them.
constexpr int kMeshUnlitVariant = kMeshUnlit | kMeshTex | kMeshEdges;

class Program {
 public:
  // `defines` (lines of "#define X") goes between the version line and each source.
  bool build(const char* vs, const char* fs, std::string& error, const std::string& defines = {}) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, defines, error);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, defines, error);
    if (!f) {
      glDeleteShader(v);
      return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    // The linked program keeps what it needs. Deleting the shaders here only marks them, and GL
    // frees them when the program they are attached to goes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(id_, sizeof log, nullptr, log);
      error = std::string("shader link failed: ") + log;
      return false;
    }
    return true;
  }
  ~Program() {
    if (id_) glDeleteProgram(id_);
  }
  void use() const { glUseProgram(id_); }
  bool valid() const { return id_ != 0; }
  uint64_t pass = 0;  // the camera pass whose shared uniforms this program holds
  // Asking GL for a location is slow enough to matter per draw, so each name is asked for once. A
  // uniform that a variant does not have gives -1, which is cached as well. GL ignores writes to
  // -1, so drawItem can set values such as uMetallic without checking the variant.
  GLint loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    locs_.emplace(name, l);
    return l;
  }

 private:
  static GLuint compile(GLenum type, const char* body, const std::string& defines, std::string& error) {
    bool es = gl::isEs();
    const char* header = es ? "#version 300 es\n" : "#version 330 core\n";
    const char* srcs[] = {header, defines.c_str(), body};
    GLuint s = glCreateShader(type);
    glShaderSource(s, 3, srcs, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader failed: " + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locs_;
};

// The GPU copy of a mesh, with a bounding sphere in the mesh's own space for culling. The weak
// pointer does not keep the mesh alive. It tells whether the address used as the map key still
// belongs to the mesh that was uploaded.
struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 center{0};
  float radius = 0;
  bool roundish = false;  // no face borders to outline
};

struct GpuTexture {
  GLuint id = 0;
  uint64_t version = 0;
  bool white = false;  // every texel opaque white: sampling it changes nothing
  bool program = false;  // set through updateTexture, not loaded by name
};

// Squaring is a cheap step from display colours to linear light, as if gamma were 2: 0.5 becomes
// 0.25. Alpha is dropped. rgb below passes colours on unchanged, for the sky painter and for
// emissive values that are squared later.
Vec3 lin(const Color& c) { return {c.r * c.r, c.g * c.g, c.b * c.b}; }
Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Plane {
  Vec3 n;
  float d;
};

// The six planes of a view-projection (Gribb-Hartmann), normals pointing inside.
void frustumPlanes(const Mat4& m, Plane out[6]) {
  // glm stores columns, so after the transpose t[i] is row i of the matrix. A clip-space test such
  // as -w <= x then reads as row 3 plus row 0, dotted with the point, being at least zero.
  Mat4 t = glm::transpose(m);
  Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (int i = 0; i < 6; ++i) {
    // Dividing by the normal's length turns the plane value into a true distance, which
    // sphereVisible needs to compare it with a radius.
    float len = glm::length(Vec3(rows[i]));
    out[i] = {Vec3(rows[i]) / len, rows[i].w / len};
  }
}

// Rejects a sphere only when it is wholly behind one plane: with its centre 3 units outside,
// radius 2 is culled and radius 4 is kept. A sphere just off a corner of the view may still pass,
// which costs a draw but never loses a visible object.
bool sphereVisible(const Plane planes[6], const Vec3& c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

// Direction of a sky face's point (x, y) in [-1, 1]: columns are the x axis, the y axis
// and the face's own axis. Generation and drawing share it, so the seams meet.
const glm::mat3 kSkyFaces[6] = {
    glm::mat3(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)),   // +x
    glm::mat3(Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(-1, 0, 0)),   // -x
    glm::mat3(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)),   // +y
    glm::mat3(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0)),   // -y
    glm::mat3(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)),    // +z
    glm::mat3(Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)),  // -z
};

void setVec3(Program& p, const char* name, const Vec3& v) { glUniform3f(p.loc(name), v.x, v.y, v.z); }

// One mesh to draw for one camera, with a world-space bounding sphere. The mesh pointer refers
// into Impl::meshes, and an unordered_map keeps its elements in place when it grows, so uploading
// more meshes while the list is built does not move it.
struct DrawItem {
  const MeshRenderer* renderer;
  GpuMesh* mesh;
  Mat4 model;
  float distance;
  Vec3 center;
  float radius;
};

}  // namespace

struct Renderer::Impl {
  Window* window = nullptr;
  Config config;
  Stats stats;
  std::map<int, std::unique_ptr<Program>> meshProgs;  // by variant bits
  Program skyProg, skyGenProg, particleProg, overlayTexProg, overlayColorProg, upscaleProg;
  GLuint fullscreenVao = 0, fullscreenVbo = 0;
  // Vertices rewritten every frame go round a ring of buffers: software GL makes a write to
  // a buffer that a queued frame still reads wait for that frame, which serialised the
  // next frame's work behind the last one's rasterising.
  struct Stream {
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t capacity = 0;  // quads the index buffer holds (particles)
  };
  static constexpr int kStreams = 4;
  Stream particleStreams[kStreams], overlayStreams[kStreams];
  unsigned particleTurn = 0, overlayTurn = 0;
  GLuint fbo = 0, fboColor = 0, fboDepth = 0;
  int fboW = 0, fboH = 0;
  // The 3D view below full scale: drawn here, then stretched over the target.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;
  float renderScale = 1.f;
  double swapSeconds = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<std::string, GpuTexture> textures;
  std::map<std::string, GLuint> skies;  // cube maps by the sky material's parameters
  OverlayProvider overlay;
  OverlayFrame overlayFrame;
  std::vector<std::function<void(Image&)>> captures;
  std::vector<float> particleVerts;
  std::vector<TrailRenderer*> trails;  // this frame's, drawn with the particles
  std::vector<Vec4> lightPos;
  std::vector<Vec3> lightColor4;
  // What every mesh program of the current camera pass shares, set on its first draw.
  struct Shared {
    // drawCamera fills this struct by position, so the order of the members here and of the values
    // there must stay the same.
    Mat4 viewProj;
    Vec3 camPos, lightDir, lightColor, ambTop, ambBottom, fogColor;
    float fogDensity;
    Vec3 zenith, horizon, nadir;
  } shared{};
  // Grows by one for each camera drawn. A new Program starts at 0 and the counter is raised before
  // the first draw, so a fresh program always counts as out of date.
  uint64_t pass = 0;
  // The mesh program that is bound, as far as useMeshProgram knows. Code that binds another kind
  // of program has to set this to null before meshes are drawn again, or the next item would be
  // drawn with the wrong shader.
  Program* current = nullptr;
  long frames = 0;
  GLsync lastFrameDone = nullptr;
  bool f11Down = false;
  // Set by an event watch: the input system drains SDL's queue, and a quick tap between
  // two frames never shows in the keyboard state.
  bool f11Pressed = false;
  bool watching = false;

  static int watchKeys(void* self, SDL_Event* e) {
    // Only records the press. The toggle itself waits for handleFullscreenKey, at the start of a
    // frame. Key repeats are left out so that holding F11 counts once.
    if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_F11 && !e->key.repeat) static_cast<Impl*>(self)->f11Pressed = true;
    return 0;
  }

  ~Impl() {
    if (watching) SDL_DelEventWatch(&Impl::watchKeys, this);
    if (lastFrameDone) glDeleteSync(lastFrameDone);
    for (auto& [k, m] : meshes) release(m);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : skies) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &fullscreenVbo);
    glDeleteVertexArrays(1, &fullscreenVao);
    for (Stream* ring : {particleStreams, overlayStreams})
      for (int i = 0; i < kStreams; ++i) {
        GLuint bufs[] = {ring[i].vbo, ring[i].ibo};
        glDeleteBuffers(2, bufs);
        glDeleteVertexArrays(1, &ring[i].vao);
      }
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    GLuint rbs[] = {fboColor, fboDepth, sceneDepth};
    glDeleteRenderbuffers(3, rbs);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
  }

  static void release(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    // Clearing the names makes a second release harmless, since deleting zero does nothing.
    m = {};
  }

  bool init(std::string& error) {
    if (!meshProgram(kMeshLitVariant, error) || !meshProgram(kMeshUnlitVariant, error) ||
        !skyProg.build(shaders::kSkyVertex, shaders::kSkyFragment, error) ||
        !skyGenProg.build(shaders::kSkyGenVertex, shaders::kSkyGenFragment, error) ||
        !particleProg.build(shaders::kParticleVertex, shaders::kParticleFragment, error) ||
        !upscaleProg.build(shaders::kUpscaleVertex, shaders::kUpscaleFragment, error) ||
        !overlayTexProg.build(shaders::kOverlayVertex, shaders::kOverlayTexFragment, error) ||
        !overlayColorProg.build(shaders::kOverlayVertex, shaders::kOverlayColorFragment, error))
      return false;
    const float tri[] = {-1, -1, 3, -1, -1, 3};
    glGenVertexArrays(1, &fullscreenVao);
    glGenBuffers(1, &fullscreenVbo);
    glBindVertexArray(fullscreenVao);
    glBindBuffer(GL_ARRAY_BUFFER, fullscreenVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    for (Stream& st : particleStreams) makeStream(st, {3, 2, 4});  // position, uv, colour
    static_assert(sizeof(OverlayVertex) == 8 * sizeof(float));
    for (Stream& st : overlayStreams) makeStream(st, {2, 2, 4});  // pixel, uv, colour
    glBindVertexArray(0);

    if (config.offscreen && !ensureFbo(config.width, config.height, error)) {
      error = "offscreen " + error;
      return false;
    }
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      error = "GL error " + std::to_string(err) + " while setting up the renderer";
      return false;
    }
    return true;
  }

  // A vertex array over its own vertex and index buffers; the float attributes of the
  // given sizes lie interleaved in order.
  static void makeStream(Stream& st, std::initializer_list<int> sizes) {
    glGenVertexArrays(1, &st.vao);
    glGenBuffers(1, &st.vbo);
    glGenBuffers(1, &st.ibo);
    glBindVertexArray(st.vao);
    glBindBuffer(GL_ARRAY_BUFFER, st.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st.ibo);
    GLsizei stride = 0;
    for (int n : sizes) stride += n * static_cast<GLsizei>(sizeof(float));
    GLuint index = 0;
    size_t offset = 0;
    for (int n : sizes) {
      glEnableVertexAttribArray(index);
      glVertexAttribPointer(index++, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += n * sizeof(float);
    }
  }

  bool ensureFbo(int w, int h, std::string& error) { return ensureTarget(fbo, fboColor, fboDepth, fboW, fboH, w, h, error); }

  // A colour and depth render target of w x h (made or resized); with `colorTexture` its
  // colour is a texture (to be sampled), else a renderbuffer.
  static bool ensureTarget(GLuint& fb, GLuint& color, GLuint& depth, int& curW, int& curH, int w, int h,
                           std::string& error, bool colorTexture = false) {
    if (fb && w == curW && h == curH) return true;
    if (!fb) {
      glGenFramebuffers(1, &fb);
      if (colorTexture)
        glGenTextures(1, &color);
      else
        glGenRenderbuffers(1, &color);
      glGenRenderbuffers(1, &depth);
    }
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    if (colorTexture) {
      glBindTexture(GL_TEXTURE_2D, color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    if (colorTexture)
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    else
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      error = "framebuffer incomplete (" + std::to_string(status) + ")";
      return false;
    }
    curW = w;
    curH = h;
    return true;
  }

  // ---- resources ----

  GpuMesh* meshFor(const std::shared_ptr<const Mesh>& mesh) {
    // The address is the key, and a live entry is returned as it is. Changes made to a Mesh after
    // its first draw are therefore not seen; new geometry needs a new Mesh. A mesh without
    // positions or indices gives null, and drawCamera skips it.
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) {
      if (!it->second.source.expired()) return &it->second;
      release(it->second);  // a new mesh at a freed one's address
      meshes.erase(it);
    }
    const Mesh& m = *mesh;
    if (m.positions.empty() || m.indices.empty()) return nullptr;
    std::vector<float> v;
    v.reserve(m.positions.size() * 12);
    for (size_t i = 0; i < m.positions.size(); ++i) {
      Vec3 p = m.positions[i];
      // Attributes that the mesh lacks, or has too few of, get neutral values: a normal pointing
      // up, texture coordinate zero and white. Every vertex so fills the same 12 floats, 48 bytes.
      Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
      Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0);
      Vec4 c = i < m.colors.size() ? m.colors[i] : Vec4(1);
      v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
    }
    GpuMesh g;
    g.source = mesh;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.indices.size() * sizeof(uint32_t), m.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(m.indices.size());
    Bounds b = m.bounds();
    g.center = b.center();
    // The sphere is centred on the bounding box but reaches only to the farthest vertex. For a
    // ball of radius 1 this gives about 1, where half the box's diagonal would give 1.73, so less
    // is drawn needlessly.
    for (auto& p : m.positions) g.radius = std::max(g.radius, glm::length(p - g.center));
    // Decided by the mesh's name alone. drawItem turns edge outlines off for such a mesh, whatever
    // its material asks for.
    g.roundish = m.name == "sphere";
    return &(meshes[mesh.get()] = g);
  }

  void uploadTexture(GpuTexture& t, int w, int h, const uint8_t* rgba) {
    const size_t n = static_cast<size_t>(w) * h * 4;
    // All four channels must be 255 in every texel. A single half-covered texel makes the texture
    // count as one that has to be sampled.
    t.white = std::all_of(rgba, rgba + n, [](uint8_t b) { return b == 255; });
    if (!t.id) glGenTextures(1, &t.id);
    // The texture is still bound when this returns. updateAlphaTexture depends on that to change
    // the filter and wrap modes afterwards.
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  bool programTexture(const std::string& name) const {
    auto it = textures.find(name);
    return it != textures.end() && it->second.program;
  }

  // A named texture: set by the program, built in, or content/textures/<name>.png.
  // Unknown names warn once and fall back to white.
  GLuint texture(const std::string& name) { return textureEntry(name).id; }
  const GpuTexture& textureEntry(const std::string& name) {
    auto it = textures.find(name);
    // The reference stays good while other textures are added, because the map does not move its
    // elements. The fallback to white is stored under the missing name too, so the disk is
    // searched once per name.
    if (it != textures.end()) return it->second;
    Image img;
    std::string err;
    bool ok = proceduralTexture(name, img);
    // Without a content folder, or with ".." in the name, the disk is not tried at all and white
    // is used without a warning.
    if (!ok && !config.contentDir.empty() && name.find("..") == std::string::npos) {
      std::string path = files::join(files::join(config.contentDir, "textures"), name + ".png");
      ok = files::exists(path) && loadImage(path, img, &err);
      if (!ok) logWarn("texture '" + name + "' not found" + (err.empty() ? "" : ": " + err) + "; using white");
    }
    if (!ok) proceduralTexture("white", img);
    GpuTexture& t = textures[name];
    uploadTexture(t, img.width, img.height, img.pixels.data());
    return t;
  }

  static std::string skyKey(const SkyMaterial& s) {
    char buf[512];
    auto c = [](const Color& k) { return k.r * 1e6f + k.g * 1e3f + k.b; };
    // Ambient and fog values are not part of the key. They reach the meshes as uniforms and do not
    // change the painted faces, so altering them does not repaint the sky.
    std::snprintf(buf, sizeof buf, "%g/%g/%g/%g/%g/%g/%g/%g/%g/%g/%d", c(s.zenith), c(s.horizon), c(s.nadir), c(s.nebulaA),
                  c(s.nebulaB), s.nebulaStrength, s.nebulaScale, s.starDensity, s.starBrightness, 0.f, s.seed);
    return buf;
  }

  // The sky as a cube map, its faces in the order of kSkyFaces. The sampler picks the face
  // per pixel far cheaper than a shader's branches over a 2D atlas on software GL.
  GLuint skyFor(const SkyMaterial& s) {
    std::string key = skyKey(s);
    auto it = skies.find(key);
    if (it != skies.end()) return it->second;
    // Each face is painted into a scratch render target, read back and uploaded as a plain
    // texture: sampling a texture that has been a render target made llvmpipe flush and wait
    // for the frame in the middle of it, so drawing and the next frame's work never overlap.
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSkySize, kSkySize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Drawn in the middle of a frame: the frame's target and viewport come back after.
    GLint prevFbo = 0, prevViewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_VIEWPORT, prevViewport);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLuint genFbo = 0;
    glGenFramebuffers(1, &genFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, genFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch, 0);
    glViewport(0, 0, kSkySize, kSkySize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    skyGenProg.use();
    setVec3(skyGenProg, "uZenith", rgb(s.zenith));
    setVec3(skyGenProg, "uHorizon", rgb(s.horizon));
    setVec3(skyGenProg, "uNadir", rgb(s.nadir));
    setVec3(skyGenProg, "uNebA", rgb(s.nebulaA));
    setVec3(skyGenProg, "uNebB", rgb(s.nebulaB));
    glUniform1f(skyGenProg.loc("uNebStrength"), s.nebulaStrength);
    glUniform1f(skyGenProg.loc("uNebScale"), s.nebulaScale);
    glUniform1f(skyGenProg.loc("uStarDensity"), s.starDensity);
    glUniform1f(skyGenProg.loc("uStarBright"), s.starBrightness);
    glUniform1f(skyGenProg.loc("uSeed"), static_cast<float>(s.seed % 1000) * 1.37f);
    glBindVertexArray(fullscreenVao);
    std::vector<uint8_t> pixels[6];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int f = 0; f < 6; ++f) {
      glUniformMatrix3fv(skyGenProg.loc("uFace"), 1, GL_FALSE, &kSkyFaces[f][0][0]);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      pixels[f].resize(static_cast<size_t>(kSkySize) * kSkySize * 4);
      glReadPixels(0, 0, kSkySize, kSkySize, GL_RGBA, GL_UNSIGNED_BYTE, pixels[f].data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glViewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &genFbo);
    glDeleteTextures(1, &scratch);

    // GL's cube faces run their t axis downwards where the painter's y runs up.
    const size_t row = static_cast<size_t>(kSkySize) * 4;
    std::vector<uint8_t> face(row * kSkySize);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    static const GLenum kTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                       GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                       GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int f = 0; f < 6; ++f) {
      for (int y = 0; y < kSkySize; ++y) std::memcpy(&face[y * row], &pixels[f][(kSkySize - 1 - y) * row], row);
      glTexImage2D(kTargets[f], 0, GL_RGBA8, kSkySize, kSkySize, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    }
    // The faces are magnified on screen: no mipmaps, plain bilinear (trilinear costs a lot
    // on software GL).
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return skies[key] = tex;
  }

  // ---- frame ----

  void bindTarget(int& w, int& h) {
    if (config.offscreen) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      w = fboW;
      h = fboH;
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // The window may have been resized since the last frame, so its size is read again before
      // anything uses it.
      window->refreshSize();
      w = window->width();
      h = window->height();
    }
  }

  void handleFullscreenKey() {
    if (config.offscreen) return;
    // The watch is added on the first frame drawn to a window, so an offscreen renderer never
    // installs one.
    if (!watching) {
      SDL_AddEventWatch(&Impl::watchKeys, this);
      watching = true;
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    bool down = keys && keys[SDL_SCANCODE_F11];
    // A press can arrive through the watch, through the keyboard state, or through both in the
    // same frame, and toggles once either way. f11Down then keeps a key that is still held from
    // toggling again on the next frame.
    if (f11Pressed || (down && !f11Down)) window->toggleFullscreen();
    f11Pressed = false;
    f11Down = down;
  }

  void frame(World& world) {
    stats = {};
    ++frames;
    handleFullscreenKey();
    int w = 0, h = 0;
    bindTarget(w, h);
    if (w <= 0 || h <= 0) return;
    Screen::width = w;
    Screen::height = h;

    std::vector<Camera*> cams = world.findObjectsOfType<Camera>();
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // A camera that fills the screen and paints every pixel (sky or colour) hides all that
    // drew before it: an overview camera over the follow camera costs one view, not two.
    for (size_t i = cams.size(); i-- > 1;) {
      const Camera& c = *cams[i];
      bool covers = (c.clearFlags == ClearFlags::Sky || c.clearFlags == ClearFlags::SolidColor) && c.rect.x <= 0 &&
                    c.rect.y <= 0 && c.rect.x + c.rect.z >= 1 && c.rect.y + c.rect.w >= 1;
      if (covers) {
        cams.erase(cams.begin(), cams.begin() + static_cast<long>(i));
        break;
      }
    }
    prepareOverlay(w, h);
    if (sceneRect.empty()) cams.clear();  // opaque overlay pieces hide the whole view
    // Below full scale the cameras draw into a smaller target that is then stretched over
    // the whole one; the overlay comes after, at full resolution.
    GLuint target = config.offscreen ? fbo : 0;
    int sw = w, sh = h;
    if (renderScale < 1.f && !cams.empty()) {
      sw = std::max(1, static_cast<int>(std::lround(w * renderScale)));
      sh = std::max(1, static_cast<int>(std::lround(h * renderScale)));
      std::string err;
      if (sw >= w && sh >= h) {
        sw = w, sh = h;
      } else if (ensureTarget(sceneFbo, sceneColor, sceneDepth, sceneW, sceneH, sw, sh, err, true)) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      } else {
        logWarn("render scale: " + err + "; drawing at full scale");
        renderScale = 1.f;
        sw = w, sh = h;
      }
    }
    glViewport(0, 0, sw, sh);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.02f, 0.03f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The part of the 3D target the overlay leaves in view, in GL's bottom-left pixels of
    // the target. Below full scale it grows by two texels, which the stretch's bilinear
    // fetches at its border still read.
    {
      const double fx = double(sw) / w, fy = double(sh) / h;
      const int pad = (sw != w || sh != h) ? 2 : 0;
      int x0 = std::max(0, static_cast<int>(std::floor(sceneRect.x0 * fx)) - pad);
      int x1 = std::min(sw, static_cast<int>(std::ceil(sceneRect.x1 * fx)) + pad);
      int y0 = std::max(0, static_cast<int>(std::floor((h - sceneRect.y1) * fy)) - pad);
      int y1 = std::min(sh, static_cast<int>(std::ceil((h - sceneRect.y0) * fy)) + pad);
      sceneScissor = {x0, y0, x1, y1};
    }
    if (!cams.empty()) {
      std::vector<MeshRenderer*> renderers = world.findObjectsOfType<MeshRenderer>();
      std::vector<Light*> lights = world.findObjectsOfType<Light>();
      std::vector<ParticleSystem*> systems = world.findObjectsOfType<ParticleSystem>();
      trails = world.findObjectsOfType<TrailRenderer>();
      Skybox* sceneSky = world.findObjectOfType<Skybox>();
      for (Camera* cam : cams) drawCamera(world, *cam, sw, sh, renderers, lights, systems, sceneSky);
    }
    if (!cams.empty() && (sw != w || sh != h)) {
      // A drawn stretch, not a blit: software GL blits through a general path that costs
      // several times this plain textured pass.
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glViewport(0, 0, w, h);
      glEnable(GL_SCISSOR_TEST);
      glScissor(sceneRect.x0, h - sceneRect.y1, sceneRect.x1 - sceneRect.x0, sceneRect.y1 - sceneRect.y0);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      upscaleProg.use();
      glUniform1i(upscaleProg.loc("uScene"), 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, sceneColor);
      glBindVertexArray(fullscreenVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
      current = nullptr;
    }
    drawOverlay(w, h);

    if (!captures.empty()) {
      Image img;
      img.width = w;
      img.height = h;
      img.pixels.resize(static_cast<size_t>(w) * h * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
      // GL rows run from the bottom; images from the top.
      std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
      for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = img.at(0, y);
        uint8_t* b = img.at(0, h - 1 - y);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
      }
      for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
      auto pending = std::move(captures);
      captures.clear();
      for (auto& done : pending) done(img);
    }
    if (!config.offscreen) {
      const auto t0 = std::chrono::steady_clock::now();
      window->swap();
      swapSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // At most one frame in flight. A swap does not always submit or throttle (a pbuffer's
    // swap under the offscreen video driver does neither), and then software GL queues
    // frames without bound: memory grows and the frame time lies.
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (lastFrameDone) {
      glClientWaitSync(lastFrameDone, 0, gl::kFenceWaitNs);
      glDeleteSync(lastFrameDone);
    }
    lastFrameDone = done;

    if (frames % 600 == 0) {
      for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
          release(it->second);
          it = meshes.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  void drawCamera(World& world, Camera& cam, int w, int h, const std::vector<MeshRenderer*>& renderers,
                  const std::vector<Light*>& lights, const std::vector<ParticleSystem*>& systems, Skybox* sceneSky) {
    ++stats.cameras;
    int vx = static_cast<int>(std::lround(cam.rect.x * w)), vy = static_cast<int>(std::lround(cam.rect.y * h));
    // The camera's share of this target (it may be smaller than the screen).
    int vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * w)));
    int vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * h)));
    glViewport(vx, vy, vw, vh);
    PixelRect cut = intersect({vx, vy, vx + vw, vy + vh}, sceneScissor);
    if (cut.empty()) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0);
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == ClearFlags::SolidColor) {
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags != ClearFlags::Nothing) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }

    Skybox* sky = cam.gameObject().getComponent<Skybox>();
    if (!sky || !sky->isActiveAndEnabled()) sky = sceneSky;
    static const SkyMaterial kDefaultSky;
    const SkyMaterial& skyMat = sky ? sky->material : kDefaultSky;
    GLuint skyAtlas = skyFor(skyMat);

    Mat4 view = cam.viewMatrix(), proj = cam.projectionMatrix(), vp = proj * view;
    Vec3 camPos = cam.transform().position();
    Plane planes[6];
    frustumPlanes(vp, planes);

    // Lights: the brightest directional one, and the point lights nearest the camera.
    double t = world.time().time;
    Vec3 lightDir(0, -1, 0), lightColor(0);
    float best = -1;
    struct PL {
      Vec4 posRange;
      Vec3 color;
      float score;
    };
    std::vector<PL> points;
    for (Light* l : lights) {
      float I = l->effectiveIntensity(t);
      if (l->type == LightType::Directional) {
        if (I > best) {
          best = I;
          lightDir = glm::normalize(l->transform().forward());
          lightColor = lin(l->color) * I;
        }
      } else if (I > 0 && l->range > 0) {
        Vec3 p = l->transform().position();
        if (!sphereVisible(planes, p, l->range)) continue;
        float d = glm::length(p - camPos);
        points.push_back({Vec4(p, l->range), lin(l->color) * I, d / (l->range * std::max(I, 0.01f))});
      }
    }
    std::sort(points.begin(), points.end(), [](const PL& a, const PL& b) { return a.score < b.score; });
    if (points.size() > 32) points.resize(32);
    lightPos.clear();
    lightColor4.clear();
    for (auto& p : points) {
      lightPos.push_back(p.posRange);
      lightColor4.push_back(p.color);
    }

    // Visible items.
    std::vector<DrawItem> opaque, transparent;
    for (MeshRenderer* r : renderers) {
      MeshFilter* f = r->gameObject().getComponent<MeshFilter>();
      if (!f || !f->mesh) continue;
      GpuMesh* g = meshFor(f->mesh);
      if (!g) continue;
      Mat4 model = r->transform().localToWorld();
      Vec3 c = Vec3(model * Vec4(g->center, 1));
      float s = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
      if (!sphereVisible(planes, c, g->radius * s)) {
        ++stats.culled;
        continue;
      }
      DrawItem item{r, g, model, glm::length(c - camPos), c, g->radius * s};
      (r->material.transparent ? transparent : opaque).push_back(item);
    }
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed view: outward faces run clockwise on screen
    glDisable(GL_BLEND);

    shared = {vp, camPos, lightDir, lightColor, lin(skyMat.ambientTop), lin(skyMat.ambientBottom),
              lin(skyMat.fogColor), skyMat.fogDensity, lin(skyMat.zenith), lin(skyMat.horizon), lin(skyMat.nadir)};
    ++pass;
    current = nullptr;

    for (auto& item : opaque) drawItem(item);

    if (cam.clearFlags == ClearFlags::Sky) {
      // One screen-covering triangle at the far plane, after the opaque pass so covered
      // pixels fail the depth test; each pixel looks its direction up in the cube map.
      // Drawing the six faces as a box instead cost several times more on software GL (its
      // triangles cross the eye and are clipped into huge ones). The sky has its own
      // projection, so orthographic cameras still see one.
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      skyProg.use();
      float fov = cam.orthographic ? 60.f : std::clamp(cam.fieldOfView, 1e-2f, 179.f);
      Mat4 skyVp = glm::perspectiveLH_NO(glm::radians(fov), cam.aspect(), 0.05f, 10.f) * Mat4(glm::mat3(view));
      Mat4 inv = glm::inverse(skyVp);
      glUniformMatrix4fv(skyProg.loc("uInvViewProjRot"), 1, GL_FALSE, &inv[0][0]);
      glUniform1i(skyProg.loc("uSky"), 0);
      glBindTexture(GL_TEXTURE_CUBE_MAP, skyAtlas);
      glBindVertexArray(fullscreenVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
      glEnable(GL_CULL_FACE);
      current = nullptr;
    }

    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (auto& item : transparent) drawItem(item);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }

    drawParticles(cam, vp, systems, lights, t);
    glBindVertexArray(0);
  }

  // Point lights reach only the objects inside their range: each object gets the (at most
  // four) nearest-first lights that touch its bounds, most get none.
  int pointLightsFor(const DrawItem& it, Vec4* pos, Vec3* col) const {
    int n = 0;
    for (size_t i = 0; i < lightPos.size() && n < kMaxPointLights; ++i) {
      // The light's range, stored in w, and the object's radius add up to the distance at which
      // the two spheres touch. With range 6 and radius 1, a light at 6.5 still counts, since 42.25
      // is less than 49. Comparing squares avoids a root for each pair.
      float reach = lightPos[i].w + it.radius;
      Vec3 d = Vec3(lightPos[i]) - it.center;
      if (glm::dot(d, d) >= reach * reach) continue;
      pos[n] = lightPos[i];
      col[n] = lightColor4[i];
      ++n;
    }
    return n;
  }

  // The program variant that draws this item; nullptr (and logged once) if it cannot build.
  Program* useMeshProgram(int bits) {
    std::string error;
    Program* p = meshProgram(bits, error);
    if (!p) {
      // The error text is filled only by the call that tries to build the variant. Later calls
      // leave it empty, so the log gets one line and not one per draw.
      if (!error.empty()) logError("mesh shader variant " + std::to_string(bits) + ": " + error);
      return nullptr;
    }
    if (p != current) {
      p->use();
      current = p;
    }
    // GL keeps uniform values with their program, even while another is in use. The camera's
    // values are therefore sent once per program and camera, and switching back and forth between
    // variants does not repeat them.
    if (p->pass != pass) {
      p->pass = pass;
      glUniformMatrix4fv(p->loc("uViewProj"), 1, GL_FALSE, &shared.viewProj[0][0]);
      setVec3(*p, "uCamPos", shared.camPos);
      setVec3(*p, "uLightDir", shared.lightDir);
      setVec3(*p, "uLightColor", shared.lightColor);
      setVec3(*p, "uAmbTop", shared.ambTop);
      setVec3(*p, "uAmbBottom", shared.ambBottom);
      setVec3(*p, "uFogColor", shared.fogColor);
      glUniform1f(p->loc("uFogDensity"), shared.fogDensity);
      setVec3(*p, "uSkyZenith", shared.zenith);
      setVec3(*p, "uSkyHorizon", shared.horizon);
      setVec3(*p, "uSkyNadir", shared.nadir);
      glUniform1i(p->loc("uTex"), 0);
    }
    return p;
  }

  // Built on first use and kept; a variant that failed is not tried again.
  Program* meshProgram(int bits, std::string& error) {
    auto it = meshProgs.find(bits);
    if (it != meshProgs.end()) return it->second->valid() ? it->second.get() : nullptr;
    std::string defines;
    if (bits & kMeshTex) defines += "#define TEX\n";
    if (bits & kMeshGrid) defines += "#define GRID\n";
    if (bits & kMeshEdges) defines += "#define EDGES\n";
    if (bits & kMeshUnlit) defines += "#define UNLIT\n";
    if (bits & kMeshSpec) defines += "#define SPEC\n";
    if (bits & kMeshEnv) defines += "#define ENV\n";
    if (bits & kMeshPoints) defines += "#define POINTS\n";
    auto p = std::make_unique<Program>();
    static const std::string vs =
        std::string(shaders::kMeshVertexHead) + shaders::kMeshEnvironment + shaders::kMeshVertexMain;
    static const std::string fs =
        std::string(shaders::kMeshFragmentHead) + shaders::kMeshEnvironment + shaders::kMeshFragmentMain;
    bool ok = p->build(vs.c_str(), fs.c_str(), error, defines);
    Program* raw = p.get();
    meshProgs.emplace(bits, std::move(p));
    return ok ? raw : nullptr;
  }

  void drawItem(const DrawItem& it) {
    const Material& m = it.renderer->material;
    Vec4 pointPos[kMaxPointLights];
    Vec3 pointColor[kMaxPointLights];
    float edges = it.mesh->roundish ? 0.f : std::clamp(m.edges, 0.f, 1.f);
    float metallic = std::clamp(m.metallic, 0.f, 1.f), smooth = std::clamp(m.smoothness, 0.f, 1.f);
    int bits = 0;
    // The built-in grid has an exact analytic form: the shader draws it without a fetch
    // (unless the program has put its own picture under that name).
    if (m.texture == "grid" && !programTexture("grid"))
      bits |= kMeshGrid;
    else if (!m.texture.empty())
      bits |= kMeshTex;
    if (edges > 0) bits |= kMeshEdges;
    int points = 0;
    if (m.unlit) {
      bits |= kMeshUnlit;
    } else {
      if (metallic > 0 || smooth > 0) bits |= kMeshSpec;
      // Per-pixel reflections only where they show: on the shiny (ball, gems); a satin
      // deck's sheen is smooth across a face and is interpolated from its corners.
      if (metallic >= 0.5f || smooth >= 0.75f) bits |= kMeshEnv;
      points = pointLightsFor(it, pointPos, pointColor);
      if (points) bits |= kMeshPoints;
    }
    Program* p = useMeshProgram(bits);
    if (!p) return;
    if (points) {
      glUniform1i(p->loc("uPointCount"), points);
      glUniform4fv(p->loc("uPointPosRange"), points, &pointPos[0].x);
      glUniform3fv(p->loc("uPointColor"), points, &pointColor[0].x);
    }
    glUniformMatrix4fv(p->loc("uModel"), 1, GL_FALSE, &it.model[0][0]);
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.model));
    glUniformMatrix3fv(p->loc("uNormalMat"), 1, GL_FALSE, &nm[0][0]);
    glUniform4f(p->loc("uColor"), m.color.r, m.color.g, m.color.b, m.transparent ? m.color.a : 1.f);
    Vec3 e = rgb(m.emissive) * m.emissiveIntensity;
    setVec3(*p, "uEmissive", e * e);
    glUniform1f(p->loc("uMetallic"), metallic);
    glUniform1f(p->loc("uSmooth"), smooth);
    if (bits & kMeshSpec) {
      float shin = std::exp2(smooth * 8.f + 1.f);
      glUniform1f(p->loc("uShin"), shin);
      glUniform1f(p->loc("uSpecNorm"), (shin + 8.f) / 25.f);
    }
    glUniform1f(p->loc("uEdges"), edges);
    glUniform1f(p->loc("uFogScale"), std::clamp(m.fog, 0.f, 1.f));
    if (bits & (kMeshTex | kMeshGrid)) glUniform2f(p->loc("uTexScale"), m.textureScale.x, m.textureScale.y);
    if (bits & kMeshTex) glBindTexture(GL_TEXTURE_2D, texture(m.texture));
    glBindVertexArray(it.mesh->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += it.mesh->count / 3;
  }

  void drawParticles(Camera& cam, const Mat4& vp, const std::vector<ParticleSystem*>& systems,
                     const std::vector<Light*>& lights, double t) {
    Vec3 right = cam.transform().right(), up = cam.transform().up(), camPos = cam.transform().position();
    struct Batch {
      size_t first, count;
      bool additive;
      float distance;
    };
    std::vector<Batch> batches;
    particleVerts.clear();
    for (ParticleSystem* ps : systems) {
      if (ps->particleCount() == 0) continue;
      Batch b{particleVerts.size() / 36, 0, ps->additive, glm::length(ps->transform().position() - camPos)};
      for (auto& p : ps->particles()) {
        Vec3 c = ps->particleWorldPosition(p);
        float s = ps->particleSize(p) * 0.5f;
        if (s <= 0) continue;
        Color col = ps->particleColor(p);
        Vec3 corners[4] = {c - right * s + up * s, c + right * s + up * s, c + right * s - up * s, c - right * s - up * s};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
          particleVerts.insert(particleVerts.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1], col.r,
                                                     col.g, col.b, col.a});
        ++b.count;
      }
      if (b.count) batches.push_back(b);
    }
    for (TrailRenderer* tr : trails) {
      Batch b{particleVerts.size() / 36, appendTrail(*tr, camPos), tr->additive,
              glm::length(tr->transform().position() - camPos)};
      if (b.count) batches.push_back(b);
    }
    // Light halos: one additive batch of camera-facing discs.
    Batch halos{particleVerts.size() / 36, 0, true, 0};
    for (Light* l : lights) {
      if (l->type != LightType::Point || l->halo <= 0) continue;
      float I = l->effectiveIntensity(t);
      float a = std::clamp(l->haloIntensity > 0 ? I / l->haloIntensity : 1.f, 0.f, 1.f);
      if (a <= 0) continue;
      Vec3 c = l->transform().position();
      float s = l->halo * 0.5f;
      Vec3 corners[4] = {c - right * s + up * s, c + right * s + up * s, c + right * s - up * s, c - right * s - up * s};
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k)
        particleVerts.insert(particleVerts.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1],
                                                   l->color.r, l->color.g, l->color.b, a});
      ++halos.count;
      halos.distance = std::max(halos.distance, glm::length(c - camPos));
    }
    if (halos.count) batches.push_back(halos);
    if (batches.empty()) return;
    size_t quads = particleVerts.size() / 36;
    stats.particles += static_cast<int>(quads);
    Stream& st = particleStreams[particleTurn++ % kStreams];
    glBindVertexArray(st.vao);
    glBindBuffer(GL_ARRAY_BUFFER, st.vbo);
    glBufferData(GL_ARRAY_BUFFER, particleVerts.size() * sizeof(float), particleVerts.data(), GL_STREAM_DRAW);
    if (quads > st.capacity) {
      st.capacity = std::max(quads, st.capacity * 2);
      std::vector<uint32_t> idx;
      idx.reserve(st.capacity * 6);
      for (uint32_t q = 0; q < st.capacity; ++q)
        idx.insert(idx.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
    }
    std::sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) { return a.distance > b.distance; });
    particleProg.use();
    glUniformMatrix4fv(particleProg.loc("uViewProj"), 1, GL_FALSE, &vp[0][0]);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (auto& b : batches) {
      if (b.additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(b.first * 6 * sizeof(uint32_t)));
      ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
  }

  // The trail as quads in the particle stream, one per segment from the tail to the
  // object's current position; their UVs run across the ribbon only, so the particle
  // shader's round fall-off makes soft edges along it. Returns the quads added.
  size_t appendTrail(const TrailRenderer& tr, const Vec3& camPos) {
    const auto& pts = tr.points();
    if (pts.empty()) return 0;
    // The floor keeps a trail with zero time from dividing by zero. Ages then run from 0 at the
    // object to 1 at the oldest end.
    const float life = std::max(tr.time, 1e-3f);
    trailPts.clear();
    for (auto& p : pts) trailPts.push_back({p.position, std::clamp(p.age / life, 0.f, 1.f)});
    Vec3 head = tr.transform().position();
    // Laid points lag behind the object by up to the vertex distance, so its present position is
    // added with age 0 to close the gap. If it has hardly moved since the last point, the segment
    // would have no direction and is left out.
    if (glm::length(head - pts.back().position) > 1e-4f) trailPts.push_back({head, 0.f});
    const size_t n = trailPts.size();
    if (n < 2) return 0;
    size_t quads = 0;
    Vec3 prevSide(0);
    // Gives the ribbon's sideways direction at a point, square to both the path and the line to
    // the camera. The path's direction is taken between the two neighbours, which smooths the
    // bends. Where the path runs straight at the camera there is no such direction, so the last
    // one is used again. For that reason it must be called with rising i.
    auto sideAt = [&](size_t i) {
      Vec3 a = trailPts[i > 0 ? i - 1 : 0].first, b = trailPts[i + 1 < n ? i + 1 : n - 1].first;
      Vec3 side = glm::cross(b - a, camPos - trailPts[i].first);
      float len = glm::length(side);
      if (len < 1e-6f) return prevSide;
      return prevSide = side / len;
    };
    Vec3 s0 = sideAt(0);
    for (size_t i = 0; i + 1 < n; ++i) {
      Vec3 s1 = sideAt(i + 1);
      const auto &a = trailPts[i], &b = trailPts[i + 1];
      float wa = tr.widthAt(a.second) * 0.5f, wb = tr.widthAt(b.second) * 0.5f;
      Color ca = tr.colorAt(a.second), cb = tr.colorAt(b.second);
      if (wa <= 0 && wb <= 0) {
        s0 = s1;
        continue;
      }
      // The far edge of this quad is the near edge of the next, since s1 becomes s0. Neighbouring
      // segments so meet without a gap at a bend.
      Vec3 corners[4] = {a.first + s0 * wa, b.first + s1 * wb, b.first - s1 * wb, a.first - s0 * wa};
      const Color* cols[4] = {&ca, &cb, &cb, &ca};
      const float v[4] = {1, 1, 0, 0};
      for (int k = 0; k < 4; ++k)
        particleVerts.insert(particleVerts.end(), {corners[k].x, corners[k].y, corners[k].z, 0.5f, v[k], cols[k]->r,
                                                   cols[k]->g, cols[k]->b, cols[k]->a});
      ++quads;
      s0 = s1;
    }
    return quads;
  }
  // A scratch list of position and age fraction. Being a member, it keeps its memory from one
  // trail to the next.
  std::vector<std::pair<Vec3, float>> trailPts;

  // False when every triangle of the draw is off the screen or fully transparent (doors
  // slid away, faded panels): nothing of it would change a pixel.
  bool overlayDrawShows(const OverlayDraw& d, int w, int h) const {
    const auto& v = overlayFrame.vertices;
    const auto& idx = overlayFrame.indices;
    // The end is held to the number of indices present, and the i + 2 test leaves out an
    // unfinished triangle at the end.
    for (uint32_t i = d.firstIndex, end = std::min<uint32_t>(d.firstIndex + d.indexCount, idx.size()); i + 2 < end;
         i += 3) {
      const OverlayVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
      // All three corners must be invisible, because one with some alpha fades across the whole
      // triangle. The screen tests below use the triangle's bounding box, so a triangle passing
      // just outside a corner may still be drawn.
      if (a.a <= 0 && b.a <= 0 && c.a <= 0) continue;
      if (std::max({a.x, b.x, c.x}) <= 0 || std::min({a.x, b.x, c.x}) >= w) continue;
      if (std::max({a.y, b.y, c.y}) <= 0 || std::min({a.y, b.y, c.y}) >= h) continue;
      return true;
    }
    return false;
  }

  // Joins each shown draw to the latest earlier one with the same texture and clip when no
  // draw in between touches its pixels: order only matters where pieces overlap, and each
  // draw call costs software GL a fixed setup. Fills overlayBatchIndices.
  struct OverlayBatch {
    OverlayDraw key;
    float x0, y0, x1, y1;             // pixels covered so far (clipped)
    std::vector<uint32_t> draws;      // indices into overlayFrame.draws
  };
  std::vector<OverlayBatch> overlayBatches;
  std::vector<OverlayDraw> overlayBatchDraws;
  std::vector<uint32_t> overlayBatchIndices;
  std::vector<OverlayDraw>& batchOverlay(int w, int h) {
    overlayBatches.clear();
    overlayBatchDraws.clear();
    overlayBatchIndices.clear();
    const auto& v = overlayFrame.vertices;
    const auto& idx = overlayFrame.indices;
    auto sameKey = [](const OverlayDraw& a, const OverlayDraw& b) {
      return a.texture == b.texture && a.clip == b.clip &&
             (!a.clip || (a.clipX == b.clipX && a.clipY == b.clipY && a.clipW == b.clipW && a.clipH == b.clipH));
    };
    constexpr size_t kLookBack = 24;  // bounds the search on long lists
    for (uint32_t n = 0; n < overlayFrame.draws.size(); ++n) {
      const OverlayDraw& d = overlayFrame.draws[n];
      if (!d.indexCount || !overlayDrawShows(d, w, h)) continue;
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (uint32_t i = d.firstIndex, end = std::min<uint32_t>(d.firstIndex + d.indexCount, idx.size()); i < end; ++i) {
        const OverlayVertex& p = v[idx[i]];
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      if (d.clip) {
        x0 = std::max(x0, float(d.clipX)), y0 = std::max(y0, float(d.clipY));
        x1 = std::min(x1, float(d.clipX + d.clipW)), y1 = std::min(y1, float(d.clipY + d.clipH));
      }
      OverlayBatch* into = nullptr;
      for (size_t k = overlayBatches.size(), seen = 0; k-- > 0 && seen < kLookBack; ++seen) {
        OverlayBatch& b = overlayBatches[k];
        if (sameKey(b.key, d)) {
          into = &b;
          break;
        }
        if (b.x0 < x1 && x0 < b.x1 && b.y0 < y1 && y0 < b.y1) break;  // overlaps: keep the order
      }
      if (!into) {
        overlayBatches.push_back({d, x0, y0, x1, y1, {}});
        into = &overlayBatches.back();
      }
      into->x0 = std::min(into->x0, x0), into->y0 = std::min(into->y0, y0);
      into->x1 = std::max(into->x1, x1), into->y1 = std::max(into->y1, y1);
      into->draws.push_back(n);
    }
    for (const OverlayBatch& b : overlayBatches) {
      OverlayDraw out = b.key;
      out.firstIndex = static_cast<uint32_t>(overlayBatchIndices.size());
      for (uint32_t n : b.draws) {
        const OverlayDraw& d = overlayFrame.draws[n];
        uint32_t end = std::min<uint32_t>(d.firstIndex + d.indexCount, idx.size());
        overlayBatchIndices.insert(overlayBatchIndices.end(), idx.begin() + d.firstIndex, idx.begin() + end);
      }
      out.indexCount = static_cast<uint32_t>(overlayBatchIndices.size()) - out.firstIndex;
      overlayBatchDraws.push_back(std::move(out));
    }
    return overlayBatchDraws;
  }

  // Builds this frame's overlay before the 3D view is drawn, so that what its opaque
  // pieces hide is known: each batch keeps only the part no later opaque piece covers, and
  // sceneRect is the part of the screen the 3D view still shows.
  std::vector<PixelRect> overlayCovers;
  std::vector<char> overlayBatchOpaque;
  PixelRect sceneRect;
  PixelRect sceneScissor;  // sceneRect in the 3D target (bottom-left origin)
  bool overlayReady = false;
  void prepareOverlay(int w, int h) {
    overlayReady = false;
    sceneRect = {0, 0, w, h};
    if (!overlay) return;
    overlayFrame.clear();
    overlay(overlayFrame, w, h);
    if (overlayFrame.draws.empty() || overlayFrame.vertices.empty()) return;
    std::vector<OverlayDraw>& batches = batchOverlay(w, h);
    if (batches.empty()) return;
    overlayCovers.clear();
    overlayBatchOpaque.assign(batches.size(), 0);
    const PixelRect screen{0, 0, w, h};
    for (size_t k = batches.size(); k-- > 0;) {
      OverlayDraw& d = batches[k];
      const OverlayBatch& b = overlayBatches[k];
      PixelRect box = intersect({static_cast<int>(std::floor(b.x0)), static_cast<int>(std::floor(b.y0)),
                                 static_cast<int>(std::ceil(b.x1)), static_cast<int>(std::ceil(b.y1))},
                                screen);
      PixelRect shown = uncoveredPart(box, overlayCovers);
      if (shown.empty()) {
        d.indexCount = 0;  // hidden under later opaque pieces
        continue;
      }
      if (shown != box) {
        d.clip = true;
        d.clipX = shown.x0, d.clipY = shown.y0, d.clipW = shown.x1 - shown.x0, d.clipH = shown.y1 - shown.y0;
      }
      bool plain = d.texture.empty() || textureEntry(d.texture).white;
      overlayBatchOpaque[k] = plain && overlayDrawOpaque(overlayFrame.vertices, overlayBatchIndices, d);
      appendOverlayCover(overlayFrame.vertices, overlayBatchIndices, d, plain, overlayCovers);
    }
    sceneRect = uncoveredPart(screen, overlayCovers);
    overlayReady = true;
  }

  void drawOverlay(int w, int h) {
    if (!overlayReady) return;
    const std::vector<OverlayDraw>& batches = overlayBatchDraws;
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (Program* p : {&overlayTexProg, &overlayColorProg}) {
      p->use();
      glUniform2f(p->loc("uScreen"), static_cast<float>(w), static_cast<float>(h));
    }
    glUniform1i(overlayTexProg.loc("uTex"), 0);
    Program* overlayCurrent = &overlayColorProg;
    glActiveTexture(GL_TEXTURE0);
    const Stream& st = overlayStreams[overlayTurn++ % kStreams];
    glBindVertexArray(st.vao);
    glBindBuffer(GL_ARRAY_BUFFER, st.vbo);
    glBufferData(GL_ARRAY_BUFFER, overlayFrame.vertices.size() * sizeof(OverlayVertex), overlayFrame.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, overlayBatchIndices.size() * sizeof(uint32_t), overlayBatchIndices.data(),
                 GL_STREAM_DRAW);
    bool blending = true;
    for (size_t k = 0; k < batches.size(); ++k) {
      const OverlayDraw& d = batches[k];
      if (!d.indexCount) continue;
      // An opaque plain-colour batch writes its own colour whatever is under it: no need
      // to read the pixels back to blend.
      if (bool blend = !overlayBatchOpaque[k]; blend != blending) {
        (blend ? glEnable : glDisable)(GL_BLEND);
        blending = blend;
      }
      if (d.clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(d.clipX, h - (d.clipY + d.clipH), std::max(0, d.clipW), std::max(0, d.clipH));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      // Plain colour runs a program without the texture fetch: software GL pays for a fetch
      // per pixel even behind a uniform switch, and sampling is most of a UI pixel's cost.
      const GpuTexture& tex = textureEntry(d.texture.empty() ? "white" : d.texture);
      Program& prog = tex.white ? overlayColorProg : overlayTexProg;
      if (&prog != overlayCurrent) {
        prog.use();
        overlayCurrent = &prog;
      }
      if (!tex.white) glBindTexture(GL_TEXTURE_2D, tex.id);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<size_t>(d.firstIndex) * sizeof(uint32_t)));
      ++stats.overlayDraws;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }
};

std::unique_ptr<Renderer> Renderer::create(std::unique_ptr<Window> window, const Config& config, std::string* error) {
  if (!window) {
    if (error) *error = "no window";
    return nullptr;
  }
  // GL calls act on the current context, so this comes before init creates any objects.
  window->makeCurrent();
  auto impl = std::make_unique<Impl>();
  impl->window = window.get();
  impl->config = config;
  std::string err;
  // When init fails, impl is destroyed before the window because locals go before parameters here,
  // so its GL objects are deleted while their context still exists. The plain window pointer stays
  // right on success too, as moving the unique_ptr does not move the window.
  if (!impl->init(err)) {
    if (error) *error = err;
    return nullptr;
  }
  return std::unique_ptr<Renderer>(new Renderer(std::move(window), std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Window> window, std::unique_ptr<Impl> impl)
    : window_(std::move(window)), impl_(std::move(impl)) {}

Renderer::~Renderer() {
  // Another window's context may be current by now. The GL objects are then freed explicitly,
  // while window_ is still there, without leaning on the order of the members.
  window_->makeCurrent();
  impl_.reset();
}

void Renderer::pollInput(World& world) {
  // The UI lays out for the current drawable size (a resize shows from this frame on).
  if (!impl_->config.offscreen) {
    window_->refreshSize();
    if (window_->width() > 0 && window_->height() > 0) {
      Screen::width = window_->width();
      Screen::height = window_->height();
    }
  }
  // When pumping is off, SDL's queue is left untouched for other code to read. When it is on, the
  // queue is emptied here and everything but a quit request is dropped.
  if (!pumpEvents_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_QUIT) world.requestQuit(0);
}

void Renderer::render(World& world) { impl_->frame(world); }

void Renderer::setOverlayProvider(OverlayProvider p) { impl_->overlay = std::move(p); }

void Renderer::updateTexture(const std::string& name, const Image& image, uint64_t version) {
  // An image with fewer bytes than its size calls for is ignored, because the upload would read
  // past its end.
  if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return;
  updateTexture(name, image.width, image.height, image.pixels.data(), version);
}

void Renderer::updateTexture(const std::string& name, int w, int h, const uint8_t* rgba, uint64_t version) {
  GpuTexture& t = impl_->textures[name];
  if (t.id && t.version == version) return;
  if (w <= 0 || h <= 0 || !rgba) return;
  impl_->uploadTexture(t, w, h, rgba);
  t.version = version;
  t.program = true;
}

void Renderer::updateAlphaTexture(const std::string& name, int w, int h, const uint8_t* coverage, uint64_t version) {
  GpuTexture& t = impl_->textures[name];
  if (t.id && t.version == version) return;
  if (w <= 0 || h <= 0 || !coverage) return;
  // Coverage becomes the alpha of a white texture, so the vertex colour alone decides the tint of
  // the text.
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) rgba[i * 4 + 3] = coverage[i];
  impl_->uploadTexture(t, w, h, rgba.data());
  // Glyphs are sampled near 1:1; mipmaps would blur small text.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.version = version;
}

void Renderer::requestCapture(std::function<void(Image&)> done) { impl_->captures.push_back(std::move(done)); }
bool Renderer::captureRequested() const { return !impl_->captures.empty(); }
void Renderer::finish() { glFinish(); }
void Renderer::setRenderScale(float scale) { impl_->renderScale = std::clamp(scale, 0.5f, 1.f); }
float Renderer::renderScale() const { return impl_->renderScale; }
double Renderer::lastSwapSeconds() const { return impl_->swapSeconds; }
int Renderer::width() const { return impl_->config.offscreen ? impl_->fboW : impl_->window->width(); }
int Renderer::height() const { return impl_->config.offscreen ? impl_->fboH : impl_->window->height(); }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }
Window& Renderer::window() const { return *impl_->window; }

}  // namespace kv
