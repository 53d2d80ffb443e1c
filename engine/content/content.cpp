/*
 * Turns JSON scene and template files into live object trees. Content owns the template cache and
 * the error list; a Builder, made anew for each scene or copy, walks the nodes, creates objects,
 * fills in components and queues references by path. The order is fixed: build all objects,
 * resolve the queue, then call finishBuilding, so that component callbacks see complete fields and
 * references. Node errors go to Content::reportError with the file and JSON path, and the walk
 * goes on with the next key, component or child.
 */
#include "engine/content/content.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"

namespace kv {

// The depth check runs before the parser, so text nested too deeply is refused without being
// parsed. Both failures return a discarded value, which callers test with is_discarded(); error
// may be null, and then the reason is dropped.
Json parseJsonWithComments(const std::string& text, std::string* error) {
  if (!jsonDepthWithin(text)) {
    if (error) *error = jsonTooDeepMessage();
    return Json(Json::value_t::discarded);
  }
  try {
    // The arguments mean no callback, exceptions on, comments ignored. Exceptions are wanted
    // because the parser's own message becomes the error text.
    return Json::parse(text, nullptr, true, true);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return Json(Json::value_t::discarded);
  }
}

namespace detail {
// Text is read as hex pairs divided by 255, so "#ff8000" gives 1, 128/255, 0 and alpha 1. Array
// components are taken as they stand, without scaling or clamping. c is written only on success.
bool readColor(const Json& j, Color& c, std::string& err) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    // The length is tested along with the sscanf count, because sscanf alone would accept
    // "#ff8000xyz" and ignore the tail.
    if (s.size() == 7 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
    } else if (s.size() == 9 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4) {
    } else {
      err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
      return false;
    }
    c = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so an array of three numbers is opaque.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) {
        err = "expected colour components as numbers";
        return false;
      }
      v[i] = j[i].get<float>();
    }
    c = {v[0], v[1], v[2], v[3]};
    return true;
  }
  err = "expected a colour";
  return false;
}
}  // namespace detail

// Builds one tree (a scene or a template copy), collecting references to resolve
// once every object exists.
class Builder final : public LoadContext {
 public:
  Builder(Content& content, std::string file) : content_(content), world_(content.world()), file_(std::move(file)) {}

  // Called while an object's fields are being set, when the target may not exist yet. The scope
  // root, file and JSON path are copied now because they may have moved on by the time resolveRefs
  // runs.
  void deferRef(const std::string& path, std::function<bool(GameObject*, std::string&)> fn) override {
    refs_.push_back({path, scopeRoot_, file_, jsonPath_, std::move(fn)});
  }
  const Blueprint* blueprint(const std::string& key, std::string& error) override {
    const Blueprint* bp = content_.blueprint(key);
    if (!bp) error = "no template '" + key + "'";
    return bp;
  }
  const StructInfo* structInfo(std::type_index t) const override { return content_.registry().structInfo(t); }

  // Returns nullptr after reporting the reason. buildChildren ignores that result, so a bad child
  // is left out while its siblings still load.
  GameObject* buildNode(const Json& node, Transform* parent, const std::string& path, int depth) {
    // Depth grows by one for a child and by one more for entering a template. A template that
    // contains itself therefore uses two steps a round: copies are made at depths 0, 2, up to 32,
    // which is 17 objects, and the child at depth 33 is refused.
    if (depth > 32) {
      error(path, "objects nested too deeply (a template that contains itself?)");
      return nullptr;
    }
    if (!node.is_object()) {
      error(path, "expected an object node");
      return nullptr;
    }
    if (auto t = node.find("template"); t != node.end()) return buildInstance(node, *t, parent, path, depth);
    std::string name = "GameObject";
    if (auto n = node.find("name"); n != node.end() && n->is_string()) name = n->get<std::string>();
    GameObject* o = world_.createObject(name, parent, true);
    // The first object created for a file is where its relative references start. It must be set
    // before applyComponents, since deferRef stores it.
    if (!scopeRoot_) scopeRoot_ = o;
    applyCommon(*o, node, path);
    applyComponents(*o, node, path, false);
    buildChildren(*o, node, path, depth);
    return o;
  }

  // Runs in queue order, so an instance's reference is applied after the one its template queued
  // for the same field. An empty path hands nullptr to the callback; a path that finds nothing is
  // reported and its callback is not called.
  void resolveRefs() {
    for (auto& r : refs_) {
      std::string err;
      GameObject* target = nullptr;
      if (!r.path.empty()) {
        target = resolvePath(r.path, r.root);
        if (!target) {
          content_.reportError(r.file + ":" + r.jsonPath + ": no object at path '" + r.path + "'");
          continue;
        }
      }
      if (!r.fn(target, err)) content_.reportError(r.file + ":" + r.jsonPath + ": " + err);
    }
    refs_.clear();
  }

 private:
  struct PendingRef {
    std::string path;
    GameObject* root;
    std::string file, jsonPath;
    std::function<bool(GameObject*, std::string&)> fn;
  };

  void error(const std::string& path, const std::string& msg) { content_.reportError(file_ + ":" + path + ": " + msg); }

  // For "/Shelf/Slot" the first segment is "Shelf" and the tail "Slot"; for "/Other" the tail is
  // empty. Root names may repeat, so the loop goes on until a live root of that name also contains
  // the tail. A relative path is tried below root, then once more with a leading slash, which
  // takes the first branch and ends the recursion.
  GameObject* resolvePath(const std::string& path, GameObject* root) {
    if (path[0] == '/') {
      std::string_view rest(path);
      rest.remove_prefix(1);
      size_t slash = rest.find('/');
      std::string_view first = rest.substr(0, slash);
      std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      for (auto& o : world_.objects())
        if (!o->destroyed() && !o->transform().parent() && o->name == first)
          if (Transform* t = o->transform().find(tail)) return &t->gameObject();
      return nullptr;
    }
    if (root)
      if (Transform* t = root->transform().find(path)) return &t->gameObject();
    // Not below this file's root: try the scene's roots.
    return resolvePath("/" + path, nullptr);
  }

  // Touches only the keys present, so on an instance or override the template's other values stay.
  // Keys handled elsewhere are listed in the last branch; a new node key has to be added there
  // too, or it is reported as unknown.
  void applyCommon(GameObject& o, const Json& node, const std::string& path) {
    for (auto& [k, v] : node.items()) {
      std::string p = path + "/" + k;
      std::string err;
      if (k == "name") {
        if (v.is_string()) o.name = v.get<std::string>(); else error(p, "expected text");
      } else if (k == "tag") {
        if (v.is_string()) o.tag = v.get<std::string>(); else error(p, "expected text");
      } else if (k == "active") {
        if (v.is_boolean()) o.setActive(v.get<bool>()); else error(p, "expected true or false");
      } else if (k == "layer") {
        if (v.is_number_integer()) o.layer = v.get<int>(); else error(p, "expected a whole number");
      } else if (k == "position") {
        Vec3 x;
        if (detail::readFloats(v, &x.x, 3, err)) o.transform().setLocalPosition(x); else error(p, err);
      } else if (k == "rotation") {
        Vec3 x;
        if (detail::readFloats(v, &x.x, 3, err)) o.transform().setLocalEulerAngles(x); else error(p, err);
      } else if (k == "scale") {
        Vec3 x;
        if (v.is_number()) o.transform().setLocalScale(Vec3(v.get<float>()));
        else if (detail::readFloats(v, &x.x, 3, err)) o.transform().setLocalScale(x);
        else error(p, err);
      } else if (k != "components" && k != "children" && k != "template" && k != "overrides" && k != "//") {
        error(p, "unknown key '" + k + "'");
      }
    }
  }

  // With mergeExisting, an entry sets fields on the first component of its class and adds one only
  // if there is none. Without it each valid entry adds a component, so two entries of one type
  // give two components.
  void applyComponents(GameObject& o, const Json& node, const std::string& path, bool mergeExisting) {
    auto it = node.find("components");
    if (it == node.end()) return;
    if (!it->is_array()) {
      error(path + "/components", "expected a list");
      return;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& cj = (*it)[i];
      std::string cp = path + "/components/" + std::to_string(i);
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
        error(cp, "expected {\"type\": \"ClassName\", ...}");
        continue;
      }
      std::string type = cj["type"].get<std::string>();
      const ClassInfo* info = content_.registry().find(type);
      if (!info) {
        error(cp + "/type", "unknown component class '" + type + "'");
        continue;
      }
      Component* c = nullptr;
      if (mergeExisting)
        for (auto& existing : o.components())
          if (existing->className() == type) {
            c = existing.get();
            break;
          }
      if (!c) c = o.addComponent(info->make());
      void* self = info->cast(c);
      for (auto& [k, v] : cj.items()) {
        if (k == "type" || k == "//") continue;
        std::string fp = cp + "/" + k;
        if (k == "enabled") {
          if (v.is_boolean()) c->setEnabled(v.get<bool>()); else error(fp, "expected true or false");
          continue;
        }
        auto f = info->fields.find(k);
        if (f == info->fields.end()) {
          error(fp, "unknown field '" + k + "' of " + type);
          continue;
        }
        std::string err;
        // deferRef reads this path during the setter call below, so it has to be set first. A
        // reference that fails later is then reported at this field.
        jsonPath_ = fp;
        bool ok = false;
        // An exception from a setter becomes an error for this one field, and the loop goes on.
        try {
          ok = f->second(self, v, *this, err);
        } catch (const std::exception& e) {
          err = e.what();
        }
        if (!ok) error(fp, err);
      }
    }
  }

  void buildChildren(GameObject& o, const Json& node, const std::string& path, int depth) {
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) {
      error(path + "/children", "expected a list");
      return;
    }
    for (size_t i = 0; i < it->size(); ++i) buildNode((*it)[i], &o.transform(), path + "/children/" + std::to_string(i), depth + 1);
  }

  // Lays the instance over the template's finished tree: common keys, components and children
  // first, overrides last, so an override can also reach a child that this instance added.
  GameObject* buildInstance(const Json& node, const Json& key, Transform* parent, const std::string& path, int depth) {
    if (!key.is_string()) {
      error(path + "/template", "expected a template key");
      return nullptr;
    }
    const Blueprint* bp = content_.blueprint(key.get<std::string>());
    if (!bp) {
      error(path + "/template", "no template '" + key.get<std::string>() + "'");
      return nullptr;
    }
    GameObject* o = buildTemplate(*bp, parent, depth + 1);
    if (!o) return nullptr;
    // A file whose root is itself a template copy: that copy is the file's root.
    if (!scopeRoot_) scopeRoot_ = o;
    // The instance's own keys apply in the including file's scope.
    applyCommon(*o, node, path);
    applyComponents(*o, node, path, true);
    buildChildren(*o, node, path, depth);
    if (auto ov = node.find("overrides"); ov != node.end()) {
      if (!ov->is_object()) {
        error(path + "/overrides", "expected {\"Child/Path\": {...}}");
      } else {
        for (auto& [p, body] : ov->items()) {
          // Override paths start at the copy's root. An error inside a body is reported below it,
          // for example at /overrides/Lid/active.
          Transform* t = o->transform().find(p);
          std::string op = path + "/overrides/" + p;
          if (!t) {
            error(op, "no object '" + p + "' in template '" + bp->key + "'");
            continue;
          }
          if (!body.is_object()) {
            error(op, "expected an object");
            continue;
          }
          applyCommon(t->gameObject(), body, op);
          applyComponents(t->gameObject(), body, op, true);
          buildChildren(t->gameObject(), body, op, depth);
        }
      }
    }
    return o;
  }

 public:
  // Swaps in the template's own file and scope while its tree is built, then puts the caller's
  // back, so errors name the template file and its relative paths start at its own root. The scope
  // is cleared rather than set because the root does not exist until buildNode makes it. basePath
  // prefixes error paths; a scene passes /objects/0 for its first root.
  GameObject* buildTemplate(const Blueprint& bp, Transform* parent, int depth, const std::string& basePath = "") {
    std::string savedFile = file_;
    GameObject* savedRoot = scopeRoot_;
    file_ = bp.file;
    scopeRoot_ = nullptr;
    GameObject* o = buildNode(bp.root, parent, basePath, depth);
    file_ = savedFile;
    scopeRoot_ = savedRoot;
    return o;
  }

 private:
  Content& content_;
  World& world_;
  std::string file_;
  // Path of the field being set. It is rewritten before each setter call, so buildTemplate does
  // not need to save it.
  std::string jsonPath_;
  // Root of the file now being built, null until its first object exists.
  GameObject* scopeRoot_ = nullptr;
  std::vector<PendingRef> refs_;
};

// world and registry are held by reference and must outlive this object.
Content::Content(World& world, const ComponentRegistry& registry, std::string dir)
    : world_(world), registry_(registry), dir_(std::move(dir)) {}

void Content::reportError(const std::string& e) {
  if (logErrors_) logError("content: " + e);
  if (errors_.size() < errorLimit_) errors_.push_back(e);
}

// Failures are cached as nullptr too, so a missing or broken file is read and reported once, and
// later lookups of that key return nullptr without a new error here.
const Blueprint* Content::blueprint(const std::string& key) {
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second.get();
  // Keys are content-relative names; never let one climb out of the folder.
  if (key.empty() || key.find("..") != std::string::npos || key[0] == '/') {
    reportError(key + ": not a template key");
    cache_[key] = nullptr;
    return nullptr;
  }
  std::string file = key + ".json";
  std::string err;
  auto text = files::readFile(files::join(dir_, file), &err);
  if (!text) {
    reportError(file + ": " + err);
    cache_[key] = nullptr;
    return nullptr;
  }
  Json j = parseJsonWithComments(*text, &err);
  if (j.is_discarded()) {
    reportError(file + ": " + err);
    cache_[key] = nullptr;
    return nullptr;
  }
  auto bp = std::make_unique<Blueprint>();
  bp->key = key;
  bp->file = file;
  bp->root = std::move(j);
  // Taken before the move below empties bp. The map owns each Blueprint through a unique_ptr, so
  // this address stays valid while further templates are loaded.
  const Blueprint* raw = bp.get();
  cache_[key] = std::move(bp);
  return raw;
}

// Keys are made relative to dir_, not to folder, and use forward slashes, so
// "pieces/Straight.json" becomes "pieces/Straight" and can be passed to blueprint(). A folder that
// cannot be opened gives an empty list.
std::vector<std::string> Content::listTemplates(const std::string& folder) const {
  std::vector<std::string> out;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::path(dir_) / folder;
  for (auto it = std::filesystem::recursive_directory_iterator(base, ec); !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    auto rel = std::filesystem::relative(it->path(), dir_, ec);
    std::string key = rel.replace_extension().generic_string();
    out.push_back(key);
  }
  // Directory iteration has no specified order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The suffix is added before references are resolved, so a "/Name" path in the template does not
// match the copy itself. finishBuilding comes last because it lets component callbacks run.
GameObject* Content::instantiate(const Blueprint& bp, Transform* parent) {
  Builder b(*this, bp.file);
  GameObject* o = b.buildTemplate(bp, parent, 0);
  if (!o) return nullptr;
  o->name += "(Clone)";
  b.resolveRefs();
  world_.finishBuilding(*o);
  return o;
}

GameObject* Content::instantiate(const Blueprint& bp, const Vec3& position, const Quat& rotation, Transform* parent) {
  Builder b(*this, bp.file);
  GameObject* o = b.buildTemplate(bp, parent, 0);
  if (!o) return nullptr;
  o->name += "(Clone)";
  // The given pose replaces the root's position and rotation from the file; the file's scale
  // stays. It is set before finishBuilding so that onCreate already sees the final place.
  o->transform().setPosition(position);
  o->transform().setRotation(rotation);
  b.resolveRefs();
  world_.finishBuilding(*o);
  return o;
}

// Unlike a template key, a scene name is a single segment: any slash is refused, so scenes in
// subfolders cannot be named.
bool Content::buildScene(World& world, const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos) {
    reportError("scene name '" + name + "' is not valid");
    return false;
  }
  std::string file = "scenes/" + name + ".json";
  std::string err;
  auto text = files::readFile(files::join(dir_, file), &err);
  if (!text) {
    reportError(file + ": " + err);
    return false;
  }
  return buildSceneFromText(world, file, *text);
}

bool Content::buildSceneFromText(World& world, const std::string& file, const std::string& text) {
  std::string err;
  Json j = parseJsonWithComments(text, &err);
  if (j.is_discarded()) {
    reportError(file + ": " + err);
    return false;
  }
  // find on a value that is not an object returns end(), so it can come before the is_object test.
  auto objs = j.find("objects");
  if (!j.is_object() || objs == j.end() || !objs->is_array()) {
    reportError(file + ": expected {\"objects\": [...]}");
    return false;
  }
  // One Builder serves all roots, so their references share a queue and a root may point to one
  // listed after it. A root that fails is skipped, and the scene still counts as built.
  Builder b(*this, file);
  std::vector<GameObject*> roots;
  for (size_t i = 0; i < objs->size(); ++i) {
    // Each scene root is its own scope: relative paths in a scene start from the
    // root they are written in; "/Other/Path" reaches the rest.
    if (GameObject* o = b.buildTemplate(Blueprint{"", file, (*objs)[i]}, nullptr, 0, "/objects/" + std::to_string(i))) roots.push_back(o);
  }
  b.resolveRefs();
  // Finishing starts only when all references are set. The destroyed test is there because
  // callbacks run for one root may destroy another.
  for (auto* r : roots)
    if (!r->destroyed()) world.finishBuilding(*r);
  return true;
}

GameObject* instantiate(World& world, const TemplateRef& t, Transform* parent) {
  // The reference already carries its blueprint, so no key is looked up here. The error goes
  // straight to the log because there may be no Content to collect it.
  Content* c = world.service<Content>();
  if (!c || !t.blueprint) {
    logError("instantiate: template '" + t.key + "' is not loaded");
    return nullptr;
  }
  return c->instantiate(*t.blueprint, parent);
}

GameObject* instantiate(World& world, const TemplateRef& t, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
  Content* c = world.service<Content>();
  if (!c || !t.blueprint) {
    logError("instantiate: template '" + t.key + "' is not loaded");
    return nullptr;
  }
  return c->instantiate(*t.blueprint, position, rotation, parent);
}

}  // namespace kv
