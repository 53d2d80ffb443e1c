/*
 * Builds meshes from JSON, either one shape or a list of parts merged into one mesh, and lets a
 * MeshFilter be loaded from such a description. A part goes through parameter checks, a shape
 * builder, optional colouring and then placement. Finished meshes are kept in a cache under the
 * text of their description, so equal descriptions share one read-only mesh.
 */
#include "engine/content/builtin.h"

#include <map>
#include <mutex>

#include "engine/content/content.h"

namespace kv {
namespace {

// A missing key takes the default and succeeds; only a value of the wrong type is an error.
bool num(const Json& j, const char* key, float& out, float def, std::string& err) {
  auto it = j.find(key);
  if (it == j.end()) {
    out = def;
    return true;
  }
  if (!it->is_number()) {
    err = std::string("'") + key + "' must be a number";
    return false;
  }
  out = it->get<float>();
  return true;
}

// A missing key leaves out untouched, so the caller must set its default first. The callers pass
// the address of x and rely on the components lying next to each other.
bool vec(const Json& j, const char* key, float* out, size_t n, std::string& err) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!detail::readFloats(*it, out, n, err)) {
    err = std::string("'") + key + "': " + err;
    return false;
  }
  return true;
}

bool buildPart(const Json& j, Mesh& out, std::string& err) {
  if (!j.is_object()) {
    err = "a mesh part must be an object";
    return false;
  }
  std::string shape = j.value("shape", "");
  // The part is built here and appended to out only after its last check, so a failing part adds
  // nothing.
  Mesh m;
  if (shape == "box") {
    Vec3 s(1);
    if (!vec(j, "size", &s.x, 3, err)) return false;
    m = meshes::box(s);
  } else if (shape == "sphere") {
    float r, seg, rings;
    if (!num(j, "radius", r, 0.5f, err) || !num(j, "segments", seg, 24, err) || !num(j, "rings", rings, 16, err))
      return false;
    // Counts arrive as floats and are cut to whole numbers after this check, so 24.9 segments
    // become 24. The upper limits bound the size of the mesh a description can ask for.
    if (seg < 3 || rings < 2 || seg > 256 || rings > 256) {
      err = "a sphere needs 3 to 256 segments and 2 to 256 rings";
      return false;
    }
    m = meshes::sphere(r, static_cast<int>(seg), static_cast<int>(rings));
  } else if (shape == "icosphere") {
    float r, sub;
    if (!num(j, "radius", r, 0.5f, err) || !num(j, "subdivisions", sub, 1, err)) return false;
    if (sub < 0 || sub > 4) {
      err = "an icosphere takes 0 to 4 subdivisions";
      return false;
    }
    m = meshes::icosphere(r, static_cast<int>(sub));
  } else if (shape == "cylinder") {
    float r, h;
    if (!num(j, "radius", r, 0.5f, err) || !num(j, "height", h, 1, err)) return false;
    m = meshes::cylinder(r, h);
  } else if (shape == "ring") {
    float inner, outer, seg;
    if (!num(j, "inner", inner, 1, err) || !num(j, "outer", outer, 2, err) || !num(j, "segments", seg, 64, err))
      return false;
    if (!(inner >= 0 && outer > inner) || seg < 3 || seg > 512) {
      err = "a ring needs 0 <= inner < outer and 3 to 512 segments";
      return false;
    }
    m = meshes::ring(inner, outer, static_cast<int>(seg));
  } else if (shape == "plane") {
    Vec2 s(1);
    if (!vec(j, "size", &s.x, 2, err)) return false;
    m = meshes::plane(s);
  } else if (shape == "ramp") {
    Vec3 s(1);
    float rise;
    if (!vec(j, "size", &s.x, 3, err) || !num(j, "rise", rise, 1, err)) return false;
    m = meshes::ramp(s, rise);
  } else {
    err = "unknown shape '" + shape + "' (box, sphere, icosphere, cylinder, ring, plane, ramp)";
    return false;
  }
  Vec3 pos(0), rot(0);
  if (!vec(j, "position", &pos.x, 3, err) || !vec(j, "rotation", &rot.x, 3, err)) return false;
  if (auto c = j.find("color"); c != j.end()) {
    Color col;
    if (!detail::readColor(*c, col, err)) return false;
    // One colour per vertex, so the list must be as long as the positions.
    m.colors.assign(m.positions.size(), Vec4(col.r, col.g, col.b, col.a));
  }
  out.append(m, pos, quatFromEuler(rot));
  return true;
}

}  // namespace

// The lock is not held while building. Two threads asking for the same new description may both
// build it; the later one replaces the cache entry, and both get a complete mesh. Failures are not
// cached, so a repeated bad description reports its error again.
std::shared_ptr<const Mesh> meshFromSpec(const Json& spec, std::string& error) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const Mesh>> cache;
  std::string key = spec.dump();
  {
    std::lock_guard lock(mu);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  auto mesh = std::make_shared<Mesh>();
  if (spec.is_object() && spec.contains("parts")) {
    const Json& parts = spec["parts"];
    if (!parts.is_array() || parts.empty()) {
      error = "'parts' must be a non-empty list";
      return nullptr;
    }
    for (size_t i = 0; i < parts.size(); ++i)
      if (!buildPart(parts[i], *mesh, error)) {
        // Adds the index in front, as in "parts[2]: unknown shape ...", so the author of a long
        // list can find the entry.
        error = "parts[" + std::to_string(i) + "]: " + error;
        return nullptr;
      }
    mesh->name = spec.value("name", "parts");
  } else if (!buildPart(spec, *mesh, error)) {
    return nullptr;
  } else {
    // The shape's name, as its builder gives it ("sphere": the renderer draws no face borders).
    mesh->name = spec.value("shape", "");
  }
  std::lock_guard lock(mu);
  cache[key] = mesh;
  return mesh;
}

void registerCoreComponents(ComponentRegistry& r) {
  r.add<MeshFilter>().custom("mesh", [](MeshFilter& f, const Json& j, LoadContext&, std::string& err) {
    // On failure the filter is left with a null mesh, and the false result passes on the reason in
    // err.
    f.mesh = meshFromSpec(j, err);
    return f.mesh != nullptr;
  });
}

}  // namespace kv
