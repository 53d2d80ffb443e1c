// Building trees from content files: fields and references set by name, template copies,
// and errors that name the file and the JSON path without stopping the load.
#include "engine/content/content.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/builtin.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {
namespace {

// Checks the content loader end to end: each test writes small JSON files to a temporary folder,
// builds them through Content and inspects the resulting objects or the collected errors. Tuning
// and Gadget give the registry plain, list, struct, reference and template fields to fill. The
// fixture supplies the folder, registry and world, while each test makes its own Content, so the
// template cache and error list start empty.
struct Tuning {
  std::string label;
  float weight = 0;
};

// createdWithFields records whether count was already set when onCreate ran, so a test that relies
// on it must give count a non-zero value in its JSON.
class Gadget : public Component {
  KV_COMPONENT(Gadget)
 public:
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string text;
  Vec3 offset{0};
  Color tint;
  std::vector<int> steps;
  std::vector<Tuning> tunings;
  GameObject* target = nullptr;
  Transform* anchor = nullptr;
  Gadget* peer = nullptr;
  TemplateRef spawn;
  bool createdWithFields = false;
  void onCreate() override { createdWithFields = count != 0; }
};

class ContentTest : public ::testing::Test {
 protected:
  // TearDown leaves the folder in place, so it is removed here first. The process id keeps
  // parallel processes apart, while tests in one process reuse the same path.
  void SetUp() override {
    dir = (std::filesystem::temp_directory_path() / ("kv-content-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/things");
    registry.addStruct<Tuning>("Tuning").field("label", &Tuning::label).field("weight", &Tuning::weight);
    registry.add<Gadget>()
        .field("count", &Gadget::count)
        .field("speed", &Gadget::speed)
        .field("on", &Gadget::on)
        .field("text", &Gadget::text)
        .field("offset", &Gadget::offset)
        .field("tint", &Gadget::tint)
        .field("steps", &Gadget::steps)
        .field("tunings", &Gadget::tunings)
        .field("target", &Gadget::target)
        .field("anchor", &Gadget::anchor)
        .field("peer", &Gadget::peer)
        .field("spawn", &Gadget::spawn);
    registerCoreComponents(registry);
    setLogSink([](LogLevel, const std::string&) {});
  }
  void TearDown() override { setLogSink(nullptr); }
  // A failed write marks the test as failed but returns only from this helper, so the test body
  // still goes on.
  void write(const std::string& rel, const std::string& text) { ASSERT_TRUE(files::writeFileAtomic(dir + "/" + rel, text)); }

  std::string dir;
  ComponentRegistry registry;
  World world;
};

TEST_F(ContentTest, SceneSetsFieldsAndResolvesReferencesBeforeCreate) {
  // The comment line inside the JSON checks that comments are accepted. "Lid" is relative to the
  // crate's own root, so each copy has to end up with its own lid.
  write("things/Crate.json", R"({
    // a template with a child and a self reference
    "name": "Crate", "tag": "Box",
    "components": [{"type": "Gadget", "count": 2, "anchor": "Lid"}],
    "children": [{"name": "Lid", "position": [0, 1, 0]}]
  })");
  // Boss comes first and refers to Shelf and Other, which are built after it, so the test passes
  // only if references wait until all roots exist.
  write("scenes/Main.json", R"({"objects": [
    {"name": "Boss", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Gadget", "count": 7, "speed": 1.5, "on": true, "text": "Sveiki, ąčęėįšųūž",
                     "offset": [1, 2, 3], "tint": "#ff8000", "steps": [1, 2, 3],
                     "tunings": [{"label": "a", "weight": 0.5}],
                     "target": "/Shelf/Slot", "peer": "/Other", "spawn": "things/Crate"}]},
    {"name": "Shelf", "children": [{"name": "Slot"}]},
    {"name": "Other", "components": [{"type": "Gadget", "count": 1}]},
    {"template": "things/Crate", "name": "PlacedCrate", "position": [5, 0, 0],
     "components": [{"type": "Gadget", "count": 9}],
     "overrides": {"Lid": {"active": false}}}
  ]})");
  Content content(world, registry, dir);
  // The free instantiate function used below finds Content through this service; Content's member
  // functions do not need it.
  world.setService(&content);
  ASSERT_TRUE(content.buildScene(world, "Main"));
  EXPECT_TRUE(content.errors().empty()) << content.errors()[0];
  auto* g = world.find("Boss")->getComponent<Gadget>();
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->createdWithFields);
  EXPECT_EQ(g->text, "Sveiki, ąčęėįšųūž");
  // Hex 80 is 128, and the loader divides by 255.
  EXPECT_FLOAT_EQ(g->tint.g, 128 / 255.f);
  EXPECT_EQ(g->steps, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(g->tunings.size(), 1u);
  EXPECT_FLOAT_EQ(g->tunings[0].weight, 0.5f);
  EXPECT_EQ(g->target, world.find("Shelf/Slot"));
  EXPECT_EQ(g->peer, world.find("Other")->getComponent<Gadget>());
  // A turn of 90 degrees about y points forward along +x.
  EXPECT_NEAR(world.find("Boss")->transform().forward().x, 1, 1e-5);

  auto* placed = world.find("PlacedCrate");
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->tag, "Box");
  EXPECT_EQ(placed->getComponent<Gadget>()->count, 9) << "instance fields override the template's";
  EXPECT_EQ(placed->getComponents<Gadget>().size(), 1u);
  EXPECT_FALSE(placed->transform().find("Lid")->gameObject().activeSelf());
  // The template queued this reference with its own root as scope, so it reaches this copy's lid,
  // even though the override made that lid inactive.
  EXPECT_EQ(placed->getComponent<Gadget>()->anchor, placed->transform().find("Lid"));

  GameObject* copy = instantiate(world, g->spawn, {0, 5, 0}, kIdentity);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Crate(Clone)");
  EXPECT_TRUE(copy->getComponent<Gadget>()->createdWithFields) << "onCreate ran before instantiate returned";
  // The copy is placed at y 5 and its lid sits 1 above the root, which gives 6.
  EXPECT_NEAR(copy->transform().find("Lid")->position().y, 6, 1e-5);
}

TEST_F(ContentTest, ErrorsNameFileAndPathAndTheRestStillLoads) {
  // Each entry breaks in a different way: a wrong value type, an unknown class, a bad path beside
  // an unknown field, a missing template and an unknown shape. C is good and comes last, to show
  // that the load reached the end.
  write("scenes/Bad.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Gadget", "count": "many", "speed": 2},
                                 {"type": "NoSuchThing"},
                                 {"type": "Gadget", "peer": "/Nowhere", "bogus": 1}]},
    {"template": "things/Missing"},
    {"name": "B", "components": [{"type": "MeshFilter", "mesh": {"shape": "torus"}}]},
    {"name": "C"}
  ]})");
  Content content(world, registry, dir);
  // Errors inside nodes do not make buildScene fail; it returns false only when the name, the file
  // or its outer structure is bad.
  ASSERT_TRUE(content.buildScene(world, "Bad"));
  std::string all;
  for (auto& e : content.errors()) all += e + "\n";
  // The messages are joined and searched, so their order does not matter; the peer error, for one,
  // is reported only when references are resolved, after the whole tree is built.
  for (const char* expected : {"scenes/Bad.json:/objects/0/components/0/count: expected a number",
                               "scenes/Bad.json:/objects/0/components/1/type: unknown component class 'NoSuchThing'",
                               "scenes/Bad.json:/objects/0/components/2/bogus: unknown field 'bogus' of Gadget",
                               "scenes/Bad.json:/objects/0/components/2/peer: no object at path '/Nowhere'",
                               "things/Missing.json", "/objects/2/components/0/mesh: unknown shape 'torus'"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n--- got:\n" << all;
  EXPECT_FLOAT_EQ(world.find("A")->getComponent<Gadget>()->speed, 2) << "good fields next to a bad one still load";
  EXPECT_NE(world.find("C"), nullptr);

  write("scenes/Broken.json", "{\"objects\": [");
  EXPECT_FALSE(content.buildScene(world, "Broken"));
  EXPECT_NE(content.errors().back().find("scenes/Broken.json"), std::string::npos);
  // Both names contain "..", so they are refused before a file is read.
  EXPECT_FALSE(content.buildScene(world, "../escape"));
  EXPECT_EQ(content.blueprint("../../etc/passwd"), nullptr);
}

TEST_F(ContentTest, TemplateWhoseRootIsATemplateCopyResolvesItsRelativePaths) {
  write("things/Base.json", R"({"name": "Base", "children": [{"name": "Spark"}]})");
  // Live has no plain object of its own: its root is the copy of Base. "Spark" and "." must
  // therefore resolve from that copy, which has to become Live's scope root before the component's
  // fields are set.
  write("things/Live.json", R"({"template": "things/Base", "name": "Live",
    "components": [{"type": "Gadget", "count": 1, "target": "Spark", "anchor": "."}]})");
  Content content(world, registry, dir);
  GameObject* o = content.instantiate(*content.blueprint("things/Live"));
  ASSERT_TRUE(o);
  EXPECT_TRUE(content.errors().empty()) << content.errors()[0];
  auto* g = o->getComponent<Gadget>();
  EXPECT_EQ(g->target, &o->transform().find("Spark")->gameObject());
  EXPECT_EQ(g->anchor, &o->transform());
}

// The depth limit ends the chain with a single error at the innermost child. The outer copies are
// kept, so instantiate still returns an object.
TEST_F(ContentTest, SelfContainingTemplateIsStoppedNotRecursedForever) {
  write("things/Loop.json", R"({"name": "Loop", "children": [{"template": "things/Loop"}]})");
  Content content(world, registry, dir);
  const Blueprint* bp = content.blueprint("things/Loop");
  ASSERT_TRUE(bp);
  EXPECT_NE(content.instantiate(*bp), nullptr);
  ASSERT_FALSE(content.errors().empty());
  EXPECT_NE(content.errors().back().find("nested too deeply"), std::string::npos);
}

}  // namespace
}  // namespace kv
