// Content bindings of UI events: a template copy whose "overrides" give a button a new,
// longer list of bindings resolves every target of the new list (the template's own list,
// read first, must not leave references into memory the new list replaced).
#include "engine/ui/events.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/register.h"
#include "engine/ui/widgets.h"

namespace kv {
namespace {

TEST(EventBindings, AnOverriddenListResolvesTheOverridesTargets) {
  auto dir = (std::filesystem::temp_directory_path() / ("kv-events-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/scenes");
  std::filesystem::create_directories(dir + "/things");
  ASSERT_TRUE(files::writeFileAtomic(dir + "/things/Dialog.json", R"({"name": "Dialog", "children": [
      {"name": "Yes", "components": [{"type": "RectTransform"},
        {"type": "Button", "onClick": [{"target": ".", "method": "a"}]}]}]})"));
  ASSERT_TRUE(files::writeFileAtomic(dir + "/scenes/S.json", R"({"objects": [
      {"name": "One"}, {"name": "Two"}, {"name": "Three"},
      {"template": "things/Dialog", "overrides": {"Yes": {"components": [{"type": "Button", "onClick": [
        {"target": "/One", "method": "x"}, {"target": "/Two", "method": "y"}, {"target": "/Three", "method": "z"}]}]}}}
  ]})"));
  World world;
  ComponentRegistry registry;
  registerCoreComponents(registry);
  registerUiComponents(registry);
  Content content(world, registry, dir);
  setLogSink([](LogLevel, const std::string&) {});
  ASSERT_TRUE(content.buildScene(world, "S"));
  setLogSink(nullptr);
  for (auto& e : content.errors()) ADD_FAILURE() << e;
  auto* b = world.find("Dialog/Yes")->getComponent<Button>();
  ASSERT_TRUE(b);
  const auto& list = b->onClick.bindings();
  ASSERT_EQ(list.size(), 3u);
  const char* names[] = {"One", "Two", "Three"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(list[i].target) << i;
    EXPECT_EQ(list[i].target->name, names[i]);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv
