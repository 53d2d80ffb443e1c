#include "app/check_content.h"

#include <cstdio>
#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/world.h"
#include "game/course/course_content_check.h"
#include "game/course/modular_world_generator.h"

namespace kv::app {
namespace {

std::vector<std::string> scenesIn(Content& content) {
  std::vector<std::string> out;
  for (auto& key : content.listTemplates("scenes")) out.push_back(key.substr(key.find('/') + 1));
  return out;
}

// Content files that hold an object tree (the rest are clips, texts and the like).
bool isTemplate(const Blueprint& bp) {
  const Json& r = bp.root;
  return r.is_object() && !r.contains("objects") && (r.contains("components") || r.contains("children") || r.contains("template"));
}

// Every scene builds and every template copies without a content error.
std::vector<std::string> contentLoads(World& world, Content& content) {
  std::vector<std::string> problems;
  content.clearErrors();
  for (auto& s : scenesIn(content))
    if (!world.loadSceneNow(s)) problems.push_back("scene '" + s + "' does not load");
  world.clearScene();
  for (auto& e : content.errors()) problems.push_back(e);
  content.clearErrors();
  // Templates on their own: a reference into the scene ("/Audio") resolves only where the
  // template is placed, and the scenes above were checked with theirs in place.
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(content.dir(), ec)) {
    if (!entry.is_directory()) continue;
    std::string folder = entry.path().filename().string();
    if (folder == "scenes") continue;
    for (auto& key : content.listTemplates(folder)) {
      const Blueprint* bp = content.blueprint(key);
      if (!bp || !isTemplate(*bp)) continue;
      if (GameObject* o = content.instantiate(*bp)) world.destroy(o);
    }
  }
  for (auto& e : content.errors())
    if (e.find(": no object at path '/") == std::string::npos) problems.push_back(e);
  return problems;
}

// The generator's contract, for every scene that holds a generator.
std::vector<std::string> courseContent(World& world, Content& content) {
  std::vector<std::string> problems;
  for (auto& s : scenesIn(content)) {
    std::string text;
    auto file = files::readFile(files::join(content.dir(), "scenes/" + s + ".json"));
    if (!file || file->find("ModularWorldGenerator") == std::string::npos) continue;
    if (!world.loadSceneNow(s)) continue;
    for (auto* g : world.findObjectsOfType<ModularWorldGenerator>(true))
      for (auto& p : checkCourseContent(world, content, *g)) problems.push_back(s + ": " + p);
  }
  world.clearScene();
  return problems;
}

}  // namespace

std::vector<ContentCheck>& contentChecks() {
  static std::vector<ContentCheck> checks{{"content loads", contentLoads}, {"course", courseContent}};
  return checks;
}

std::vector<std::string> runContentChecks(World& world, Content& content) {
  std::vector<std::string> out;
  for (auto& c : contentChecks())
    for (auto& p : c.run(world, content)) out.push_back(c.name + ": " + p);
  return out;
}

int checkContent(World& world, Content& content) {
  auto problems = runContentChecks(world, content);
  for (auto& p : problems) std::printf("%s\n", p.c_str());
  std::printf("content check: %zu problem(s)\n", problems.size());
  return problems.empty() ? 0 : 1;
}

}  // namespace kv::app
