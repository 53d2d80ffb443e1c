// libFuzzer target for the content reader: the bytes as a scene file and as a template
// file's root, built into a world with the engine's components and one of every field
// kind. Seed corpus: tests/fixtures/content. Errors are expected; crashes, hangs and
// sanitizer reports are not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/content/builtin.h"
#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace kv {
namespace {

struct Part {
  std::string label;
  float weight = 0;
  std::vector<int> counts;
};

class Probe : public Component {
  KV_COMPONENT(Probe)
 public:
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string text;
  Vec3 offset{0};
  Color tint;
  std::vector<float> steps;
  std::vector<Part> parts;
  GameObject* target = nullptr;
  Transform* anchor = nullptr;
  Probe* peer = nullptr;
  TemplateRef spawn;
};

struct Lab {
  World world;
  ComponentRegistry registry;
  std::unique_ptr<Content> content;
  Lab() {
    setLogSink([](LogLevel, const std::string&) {});
    auto dir = std::filesystem::temp_directory_path() / ("kv-content-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "things");
    // One template for instances in the input to copy and override.
    files::writeFileAtomic((dir / "things/Box.json").string(),
                           R"({"name": "Box", "components": [{"type": "Probe", "count": 1, "anchor": "Lid"}],
                               "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
    registry.addStruct<Part>("Part").field("label", &Part::label).field("weight", &Part::weight).field("counts",
                                                                                                        &Part::counts);
    registry.add<Probe>()
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("on", &Probe::on)
        .field("text", &Probe::text)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("steps", &Probe::steps)
        .field("parts", &Probe::parts)
        .field("target", &Probe::target)
        .field("anchor", &Probe::anchor)
        .field("peer", &Probe::peer)
        .field("spawn", &Probe::spawn);
    registerCoreComponents(registry);
    content = std::make_unique<Content>(world, registry, dir.string());
    world.setService(content.get());
  }
};

}  // namespace
}  // namespace kv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::Lab lab;
  std::string text(reinterpret_cast<const char*>(data), size);
  lab.content->clearErrors();
  lab.content->buildSceneFromText(lab.world, "scenes/Fuzz.json", text);
  lab.world.clearScene();
  std::string err;
  kv::Json root = kv::parseJsonWithComments(text, &err);
  if (!root.is_discarded()) {
    kv::Blueprint bp{"things/Fuzz", "things/Fuzz.json", std::move(root)};
    lab.content->instantiate(bp);
    lab.world.clearScene();
  }
  return 0;
}
