// The ball-look rule: the first material whose name contains the skin's id goes on the
// ball, "_ICO" at the end of its name takes mesh 0 and "_UV" mesh 1, and no match leaves
// the scene's look.
#include <gtest/gtest.h>

#include "engine/core/mesh.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/ball/round_platform_render.h"

namespace kv {
namespace {

Material named(const std::string& name, float smoothness) {
  Material m;
  m.name = name;
  m.smoothness = smoothness;
  return m;
}

TEST(BallLook, TheRuleAsAPlayerMeetsIt) {
  const std::vector<Material> materials = {named("Marble_1", 0.1f), named("Marble_2_ICO", 0.2f),
                                           named("Gem_2_UV", 0.3f),  named("Marble_3_UV", 0.4f),
                                           named("Marble_ICO_4", 0.5f), named("Marble_5_ico", 0.6f)};
  auto ico = std::make_shared<Mesh>(meshes::icosphere(0.5f));
  auto uv = std::make_shared<Mesh>(meshes::sphere(0.5f, 40, 24));
  const std::vector<std::shared_ptr<const Mesh>> both = {ico, uv};
  struct Case {
    const char* id;
    std::vector<std::shared_ptr<const Mesh>> meshes;
    const char* material;  // nullptr: no match, the scene's look stays
    const char* mesh;      // "scene", "ico" or "uv"
  } cases[] = {
      {"1", both, "Marble_1", "scene"},         // no suffix: the mesh stays
      {"2", both, "Marble_2_ICO", "ico"},       // the first in list order, not the later "_UV"
      {"3", both, "Marble_3_UV", "uv"},
      {"4", both, "Marble_ICO_4", "scene"},     // "_ICO" must end the name
      {"5", both, "Marble_5_ico", "scene"},     // and is matched as written
      {"Gem", both, "Gem_2_UV", "uv"},          // "contains", not "ends with"
      {"9", both, nullptr, "scene"},
      {"3", {ico}, "Marble_3_UV", "scene"},     // a list without mesh 1 keeps the mesh
      {"2", {}, "Marble_2_ICO", "scene"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " with " + std::to_string(c.meshes.size()) + " meshes");
    World world;
    GameObject* ball = world.createObject("Player");
    auto* filter = ball->addComponent<MeshFilter>();
    auto scene = std::make_shared<Mesh>(meshes::sphere(0.5f));
    filter->mesh = scene;
    auto* renderer = ball->addComponent<MeshRenderer>();
    renderer->material = named("scene", 0.9f);
    const Material* given = round::render::applyLook(*ball, materials, c.meshes, c.id);
    if (c.material) {
      ASSERT_NE(given, nullptr);
      EXPECT_EQ(given->name, c.material);
      EXPECT_EQ(renderer->material.name, c.material);
      EXPECT_FLOAT_EQ(renderer->material.smoothness, given->smoothness) << "the whole material, not just its name";
    } else {
      EXPECT_EQ(given, nullptr);
      EXPECT_EQ(renderer->material.name, "scene");
    }
    const std::string mesh = c.mesh;
    EXPECT_EQ(filter->mesh.get(), mesh == "ico" ? ico.get() : mesh == "uv" ? uv.get() : scene.get());
  }
}

}  // namespace
}  // namespace kv
