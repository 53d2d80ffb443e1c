// Loads scenes and templates from the content folder. A scene file is
// {"objects": [node, ...]}; a template file is one node. A node:
//   {"name": "Piece", "tag": "Ground", "active": true, "layer": 0,
//    "position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z],
//    "components": [{"type": "ClassName", "enabled": true, "field": value, ...}],
//    "children": [node, ...]}
// or a template instance:
//   {"template": "pieces/Straight", "name": ..., "position": ..., "components": [...],
//    "children": [...], "overrides": {"Child/Path": {"active": false, "components": [...]}}}
// where listed components set fields on the template's component of that type (or add one).
// Reference paths: "/Root/Child" from the scene's roots; otherwise relative to the root of
// the file being built ("." is that root). Errors name the file and the JSON path; a bad
// value is skipped, the rest still loads.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace kv {

struct Blueprint {
  std::string key;   // "pieces/Straight"
  std::string file;  // path relative to the content folder
  Json root;
  std::string name() const { return root.value("name", key); }
  std::string tag() const { return root.value("tag", std::string("Untagged")); }
};

class Content {
 public:
  Content(World& world, const ComponentRegistry& registry, std::string dir);

  const std::string& dir() const { return dir_; }
  World& world() const { return world_; }
  const ComponentRegistry& registry() const { return registry_; }

  // Cached; nullptr (and a logged error) when the file is missing or unreadable.
  const Blueprint* blueprint(const std::string& key);
  // Keys of every template file below `folder` ("pieces"), sorted.
  std::vector<std::string> listTemplates(const std::string& folder) const;

  // A runtime copy named "<name>(Clone)"; its onCreate/onEnable have run on return.
  GameObject* instantiate(const Blueprint& bp, Transform* parent = nullptr);
  GameObject* instantiate(const Blueprint& bp, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

  // Builds content/scenes/<name>.json into the world (the World's scene builder).
  bool buildScene(World& world, const std::string& name);
  // The same from text already read; `file` names it in errors.
  bool buildSceneFromText(World& world, const std::string& file, const std::string& text);

  // Every content error met so far (the content check reads them).
  // Errors past the limit (1000 by default) are logged but not kept.
  const std::vector<std::string>& errors() const { return errors_; }
  void clearErrors() { errors_.clear(); }
  void setErrorLimit(size_t n) { errorLimit_ = n; }
  void reportError(const std::string& e);
  // Off: errors are only collected, not logged (the content check prints its own list).
  void setLogErrors(bool on) { logErrors_ = on; }

 private:
  friend class Builder;
  World& world_;
  const ComponentRegistry& registry_;
  std::string dir_;
  std::map<std::string, std::unique_ptr<Blueprint>> cache_;
  std::vector<std::string> errors_;
  size_t errorLimit_ = 1000;
  bool logErrors_ = true;
};

// Parses JSON with comments; nullopt-like discarded value and the reason on failure.
Json parseJsonWithComments(const std::string& text, std::string* error);

// Shorthands for game code: the World's Content service.
GameObject* instantiate(World& world, const TemplateRef& t, Transform* parent = nullptr);
GameObject* instantiate(World& world, const TemplateRef& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

}  // namespace kv
