#include "app/check_content.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/world.h"
#include "game/course/course_content_check.h"
#include "game/course/modular_world_generator.h"
#include "game/shop/shop_content_check.h"
#include "game/shell/localization_manager.h"
#include "game/shell/windows_loading.h"
#include "game/tutorial/tutorial_content_check.h"
#include "game/tutorial/tutorial_controller.h"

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

// Scenes the code itself loads by name: the game cannot start or play without them.
std::vector<std::string> requiredScenes() { return {WindowsLoading::MAIN, WindowsLoading::GAME}; }

// "file:/json/path: no object at path '/Root/Child'" -> "/Root/Child"; empty otherwise.
std::string absolutePathMissing(const std::string& error) {
  static const std::string marker = ": no object at path '/";
  size_t at = error.rfind(marker);
  if (at == std::string::npos || error.back() != '\'') return {};
  size_t from = at + marker.size() - 1;
  return error.substr(from, error.size() - 1 - from);
}

// Adds "/Root", "/Root/Child", ... of every object in the world down to `maxDepth` levels.
void addScenePaths(World& world, std::unordered_set<std::string>& out, int maxDepth = 8) {
  std::vector<std::pair<Transform*, std::string>> stack;
  for (auto* r : world.roots()) stack.push_back({&r->transform(), "/" + r->name});
  while (!stack.empty()) {
    auto [t, path] = std::move(stack.back());
    stack.pop_back();
    if (std::count(path.begin(), path.end(), '/') < maxDepth)
      for (auto* c : t->children()) stack.push_back({c, path + "/" + c->gameObject().name});
    out.insert(std::move(path));
  }
}

// Every scene builds and every template copies without a content error.
std::vector<std::string> contentLoads(World& world, Content& content) {
  std::vector<std::string> problems;
  for (auto& s : requiredScenes())
    if (!files::exists(files::join(content.dir(), "scenes/" + s + ".json")))
      problems.push_back("scene '" + s + "' is missing (scenes/" + s + ".json)");
  content.clearErrors();
  std::unordered_set<std::string> scenePaths;
  for (auto& s : scenesIn(content)) {
    if (!world.loadSceneNow(s)) problems.push_back("scene '" + s + "' does not load");
    addScenePaths(world, scenePaths);
  }
  world.clearScene();
  for (auto& e : content.errors()) problems.push_back(e);
  content.clearErrors();
  // Templates on their own. A reference into the scene ("/Audio") resolves only where the
  // template is placed: such an error stands only if no scene has that object.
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
  for (auto& e : content.errors()) {
    std::string path = absolutePathMissing(e);
    if (path.empty()) problems.push_back(e);
    else if (!scenePaths.count(path)) problems.push_back(e);
  }
  content.clearErrors();
  // A template placed many times, or met both in a scene and alone, reports the same
  // error each time: it is one problem in one file.
  std::unordered_set<std::string> seen;
  std::erase_if(problems, [&](const std::string& p) { return !seen.insert(p).second; });
  return problems;
}

// The three language files exist, read, and hold the same keys once each.
std::vector<std::string> languageFiles(World&, Content& content) {
  std::vector<std::string> problems;
  std::map<std::string, std::set<std::string>> keysOf;  // file -> keys
  std::set<std::string> every;
  for (const char* code : {"es", "en", "lt"}) {
    std::string file = "lang/" + LocalizationManager::fileForLanguageCode(code);
    std::string err;
    auto text = files::readFile(files::join(content.dir(), file), &err, 16u << 20);
    if (!text) {
      problems.push_back(file + ": missing or unreadable (" + err + ")");
      continue;
    }
    auto data = LocalizationManager::retrieveDataFromJson(*text, &err);
    if (!data) {
      problems.push_back(file + ": " + err);
      continue;
    }
    if (data->items.empty()) problems.push_back(file + ": holds no texts");
    auto& keys = keysOf[file];
    for (auto& item : data->items) {
      if (!keys.insert(item.key).second) problems.push_back(file + ": key '" + item.key + "' appears twice");
      every.insert(item.key);
    }
  }
  for (auto& [file, keys] : keysOf)
    for (auto& k : every)
      if (!keys.count(k)) problems.push_back(file + ": no text for key '" + k + "'");
  return problems;
}

// The shop's contract, for every scene that holds a shop.
std::vector<std::string> shopContent(World& world, Content& content) {
  std::vector<std::string> problems;
  for (auto& s : scenesIn(content)) {
    auto file = files::readFile(files::join(content.dir(), "scenes/" + s + ".json"));
    if (!file || file->find("ShopElement") == std::string::npos) continue;
    if (!world.loadSceneNow(s)) continue;
    for (auto& p : checkShopContent(world)) problems.push_back(s + ": " + p);
  }
  world.clearScene();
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

// The tutorial's contract, for every scene that holds its step machine.
std::vector<std::string> tutorialContent(World& world, Content& content) {
  std::vector<std::string> problems;
  for (auto& s : scenesIn(content)) {
    auto file = files::readFile(files::join(content.dir(), "scenes/" + s + ".json"));
    if (!file || file->find("TutorialController") == std::string::npos) continue;
    if (!world.loadSceneNow(s)) continue;
    for (auto* t : world.findObjectsOfType<TutorialController>(true))
      for (auto& p : checkTutorialContent(world, content, *t)) problems.push_back(s + ": " + p);
  }
  world.clearScene();
  return problems;
}

}  // namespace

std::vector<ContentCheck>& contentChecks() {
  static std::vector<ContentCheck> checks{{"content loads", contentLoads},
                                          {"language", languageFiles},
                                          {"course", courseContent},
                                          {"tutorial", tutorialContent},
                                          {"shop", shopContent}};
  return checks;
}

std::vector<std::string> runContentChecks(World& world, Content& content) {
  // Every error is a problem in the list below, so none is logged twice or dropped.
  content.setLogErrors(false);
  content.setErrorLimit(SIZE_MAX);
  std::vector<std::string> out;
  for (auto& c : contentChecks())
    for (auto& p : c.run(world, content)) out.push_back(c.name + ": " + p);
  content.setLogErrors(true);
  content.setErrorLimit(1000);
  return out;
}

int checkContent(World& world, Content& content) {
  auto problems = runContentChecks(world, content);
  for (auto& p : problems) std::printf("%s\n", p.c_str());
  std::printf("content check: %zu problem(s)\n", problems.size());
  return problems.empty() ? 0 : 1;
}

}  // namespace kv::app
