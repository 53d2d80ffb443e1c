// The round's real scenery content: every round gets a sky from a varied set, a planet
// at each place with its satellites circling it, and textures from its palettes; over
// many rounds the skies, planets and textures all come up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/app.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "game/scenery/orbit_rotation.h"
#include "game/scenery/orbit_system.h"
#include "game/scenery/point_light.h"
#include "game/scenery/random_palette.h"
#include "game/scenery/random_planet.h"
#include "game/scenery/random_skybox.h"

namespace kv {
namespace {

// Builds a small world from the scenery content and checks what the scenery components made of it.
// The SceneryRound constructor registers the components, attaches the content, seeds the shared
// random source, instantiates the scenery and runs five frames, so the tests look at a world that
// has already started. The first test repeats this for forty seeds, checking the layout of each
// round and collecting names in sets to measure variety. The second instantiates one blueprint at
// a time and generates the textures listed in its palettes.
struct SceneryRound {
  World w;
  ComponentRegistry reg;
  std::unique_ptr<Content> content;
  GameObject* root = nullptr;
  explicit SceneryRound(uint64_t seed) {
    app::registerAllComponents(reg);
    content = std::make_unique<Content>(w, reg, std::string(KV_SOURCE_DIR) + "/content");
    app::attachContent(w, *content);
    // Seeding has to come before the scenery is instantiated, so that its random choices follow
    // from the seed and a failing round can be rebuilt from its number.
    random().seed(seed);
    // The first test reads the chosen sky back from this camera's Skybox, so the camera is in the
    // world before the scenery starts.
    GameObject* cam = w.createObject("Follow");
    cam->addComponent<Camera>();
    cam->addComponent<Skybox>();
    const Blueprint* bp = content->blueprint("scenery/Scenery");
    // A blueprint that cannot be found leaves root null, which the first test asserts against
    // before using it.
    if (bp) root = content->instantiate(*bp);
    for (int i = 0; i < 5; ++i) w.frame(1.0 / 60);
  }
};

TEST(SceneryContent, EachRoundHasASkyThreePlanetsAndTheirMoonsOnTheirOwnOrbits) {
  std::set<std::string> skies, planets, textures;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SceneryRound r(seed);
    ASSERT_NE(r.root, nullptr);
    auto* sky = r.root->getComponent<RandomSkybox>();
    ASSERT_NE(sky, nullptr);
    // This must stop the test: a negative index would turn into a huge one in the size_t cast
    // below.
    ASSERT_GE(sky->chosen, 0);
    std::string name = sky->skyboxes[static_cast<size_t>(sky->chosen)].name;
    skies.insert(name);
    EXPECT_EQ(r.w.findObjectOfType<Camera>()->gameObject().getComponent<Skybox>()->material.name, name);

    auto slots = r.w.findObjectsOfType<RandomPlanet>();
    ASSERT_EQ(slots.size(), 3u);
    for (RandomPlanet* slot : slots) {
      ASSERT_NE(slot->planet, nullptr);
      planets.insert(slot->planet->name);
      EXPECT_NEAR(glm::length(slot->planet->transform().position() - slot->position), 0, 1e-3);
      EXPECT_GT(glm::length(slot->position), 300) << "planets stay well away from the course";
      int moons = 0;
      // Direct children with an OrbitRotation count as moons; other children, such as the surface,
      // are passed over.
      for (Transform* c : slot->planet->transform().children()) {
        auto* orbit = c->gameObject().getComponent<OrbitRotation>();
        if (!orbit) continue;
        ++moons;
        EXPECT_EQ(orbit->orbit, slot->planet);
        // Outside its planet's surface, inside twice its radius (plus its own size).
        float d = glm::length(c->position() - slot->planet->transform().position());
        auto* surface = slot->planet->getComponentInChildren<MeshFilter>();
        // Half the mesh's width serves as the radius, with no transform scale applied. For a mesh
        // 100 wide R is 50, and a moon must then circle between 54.5 and 100.5 from the planet's
        // centre.
        float R = surface->mesh->bounds().size().x * 0.5f;
        EXPECT_GT(d, R * 1.09f) << slot->planet->name;
        EXPECT_LT(d, R * 2.01f) << slot->planet->name;
      }
      EXPECT_GE(moons, 1) << slot->planet->name << " has satellites";
    }
    for (RandomPalette* p : r.w.findObjectsOfType<RandomPalette>()) {
      const std::string& t = p->gameObject().getComponent<MeshRenderer>()->material.texture;
      // The material must carry one of the palette's own entries, which also fails a palette that
      // never applied its choice.
      EXPECT_NE(std::find(p->textures.begin(), p->textures.end(), t), p->textures.end());
      // Palettes on objects with other names are left out, so they cannot help reach the count of
      // planet textures below.
      if (p->gameObject().name == "Surface") textures.insert(t);
    }
    EXPECT_EQ(r.w.findObjectsOfType<PointLight>().size(), 4u);
  }
  // The sets drop repeats, so these sizes are distinct names over all forty seeds, not totals.
  EXPECT_GE(skies.size(), 5u);
  EXPECT_GE(planets.size(), 5u) << "at least five planet templates come up";
  EXPECT_GE(textures.size(), 6u) << "at least six planet textures";
}

TEST(SceneryContent, EverySurfaceRecipeInTheContentIsWellFormed) {
  SceneryRound r(1);
  std::vector<std::string> warnings;
  // Installed after the round is built, so the warnings counted are those raised while the
  // blueprints below are loaded, instantiated and their textures generated.
  setLogSink([&](LogLevel l, const std::string& t) {
    if (l >= LogLevel::Warning) warnings.push_back(t);
  });
  for (const char* key : {"scenery/GasGiant", "scenery/RingedGiant", "scenery/RockyWorld", "scenery/IceWorld",
                          "scenery/LavaWorld", "scenery/MoonWorld", "scenery/MoonGrey", "scenery/MoonIce",
                          "scenery/MoonFixed"}) {
    const Blueprint* bp = r.content->blueprint(key);
    ASSERT_NE(bp, nullptr) << key;
    GameObject* o = r.content->instantiate(*bp);
    std::vector<RandomPalette*> palettes = o->getComponentsInChildren<RandomPalette>(true);
    // Without this, a blueprint with no palettes would pass, as the loop below would have nothing
    // to check.
    ASSERT_FALSE(palettes.empty()) << key;
    for (RandomPalette* p : palettes)
      for (const std::string& t : p->textures) {
        Image img;
        EXPECT_TRUE(proceduralTexture(t, img)) << key << ": " << t;
      }
  }
  setLogSink(nullptr);
  // The message is evaluated only when the expectation fails, which is exactly when the list has a
  // first element.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

}  // namespace
}  // namespace kv
