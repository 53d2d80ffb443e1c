/*
 * Builds each template a generator refers to, notes what is wrong with it and destroys it again,
 * then works from the notes alone. The second half asks, for each level at which the set of usable
 * pieces changes, whether a regular piece exists for the connector tags that may come up. Problems
 * are collected as text and do not stop the checks, so one run can report many; an empty list
 * means none was found.
 */
#include "game/course/course_content_check.h"

#include <algorithm>
#include <set>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/course/hazards/push_platform.h"
#include "game/course/modular_world_generator.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"

namespace kv {
namespace {

// What remains of a piece once its trial object is destroyed, held as copies. connectorTags has
// one list per connector.
struct Piece {
  std::string key, name;
  int level = 0;
  std::vector<std::string> tags;
  std::vector<std::vector<std::string>> connectorTags;
};

bool hasDirectChild(GameObject& o, const std::string& name) {
  for (auto* c : o.transform().children())
    if (c->gameObject().name == name) return true;
  return false;
}

// Looks at one template; false when it could not be built as a piece at all.
bool inspect(World& world, Content& content, const TemplateRef& ref, const std::string& role, bool endPiece,
             std::vector<std::string>& problems, Piece& out) {
  if (!ref.blueprint) {
    problems.push_back(role + ": template '" + ref.key + "' is missing");
    return false;
  }
  GameObject* o = content.instantiate(*ref.blueprint);
  if (!o) {
    problems.push_back(role + " '" + ref.key + "': cannot be built");
    return false;
  }
  std::string who = role + " '" + ref.key + "'";
  Module* m = o->getComponent<Module>();
  if (!m) {
    problems.push_back(who + ": no Module on its root");
    // The trial object has to go on this early return as well, or it would stay in the world.
    world.destroy(o);
    return false;
  }
  out.key = ref.key;
  out.name = ref.blueprint->name();
  out.level = m->level;
  out.tags = m->Tags;
  auto exits = m->GetExits();
  if (exits.empty()) problems.push_back(who + ": no connectors");
  for (auto* c : exits) {
    if (c->transform().parent() != &o->transform())
      problems.push_back(who + ": connector '" + c->gameObject().name + "' is not a direct child of the piece");
    if (c->Tags.empty() && !endPiece) problems.push_back(who + ": connector '" + c->gameObject().name + "' has no tags");
    out.connectorTags.push_back(c->Tags);
  }
  Bounds b;
  if (!meshLocalBounds(*o, b)) problems.push_back(who + ": no render mesh (MeshFilter) on its root");
  if (!o->getComponent<Collider>()) problems.push_back(who + ": no collision shape (collider) on its root");
  // The generator may switch off any direct child tagged "Wall" at higher difficulty: a
  // moving part with that tag would vanish from the piece.
  for (auto* c : o->transform().children()) {
    GameObject& w = c->gameObject();
    if (w.compareTag("Wall") && (w.getComponent<Rigidbody>() || w.getComponent<Animator>() || w.getComponent<PushPlatform>()))
      problems.push_back(who + ": '" + w.name + "' is tagged \"Wall\" but moves; the walls rule would switch it off");
  }
  if (endPiece) {
    if (!o->compareTag("PlatGem")) problems.push_back(who + ": an end piece must be tagged \"PlatGem\"");
    if (!hasDirectChild(*o, "Item_Gem(Clone)")) problems.push_back(who + ": no direct child \"Item_Gem(Clone)\"");
    if (!hasDirectChild(*o, "camAnchor")) problems.push_back(who + ": no direct child \"camAnchor\"");
  }
  world.destroy(o);
  // True even when problems were added above: a piece without a collider, for example, still takes
  // part in the tag check.
  return true;
}

}  // namespace

std::vector<std::string> checkCourseContent(World& world, Content& content, const ModularWorldGenerator& g) {
  std::vector<std::string> problems;
  Piece start, checkpoint;
  // A start or checkpoint piece that could not be built is reported once and then left out of the
  // tag check, where its empty notes would say nothing.
  bool haveStart = inspect(world, content, g.StartModule, "start piece", false, problems, start);
  bool haveCheckpoint = inspect(world, content, g.CheckPointModule, "checkpoint piece", false, problems, checkpoint);
  if (g.EndModules.empty()) problems.push_back("no end pieces (EndModules is empty)");
  for (auto& e : g.EndModules) {
    Piece p;
    // The result is dropped because end pieces are neither extended nor candidates below, which is
    // also why their connectors may go without tags.
    inspect(world, content, e, "end piece", true, problems, p);
  }
  std::vector<Piece> regular;
  for (auto& r : g.AllModules) {
    Piece p;
    if (inspect(world, content, r, "piece", false, problems, p)) regular.push_back(p);
  }
  // Levels at which the candidate set changes, plus level 1 (a new player).
  std::set<int> levels{1};
  // Pieces at levels 0, 3, 3 and 7 give 1, 3 and 7; at the levels between, the set is the same as
  // at the one below. Levels under 1 count as 1.
  for (auto& p : regular) levels.insert(std::max(1, p.level));
  for (int L : levels) {
    // A tag that is served only by pieces with "Time" or "Coin" in their name is therefore
    // reported, since nothing would match it once they are ruled out.
    std::vector<const Piece*> candidates;  // the strictest name filter: both quotas reached
    for (auto& p : regular)
      if (p.level <= L && p.name.find("Time") == std::string::npos && p.name.find("Coin") == std::string::npos)
        candidates.push_back(&p);
    std::vector<const Piece*> extended;  // pieces whose connectors get extended at this level
    if (haveStart) extended.push_back(&start);
    if (haveCheckpoint) extended.push_back(&checkpoint);
    for (auto& p : regular)
      if (p.level <= L) extended.push_back(&p);
    // Starts empty for each level, so a missing tag is named once per level, with the first piece
    // found to need it, however many connectors share it.
    std::set<std::string> reported;
    for (auto* p : extended)
      for (auto& tags : p->connectorTags)
        for (auto& t : tags) {
          // Each tag is looked up by itself: a connector with two tags needs a candidate for both,
          // though not the same one.
          bool found = std::any_of(candidates.begin(), candidates.end(), [&](const Piece* c) {
            return std::find(c->tags.begin(), c->tags.end(), t) != c->tags.end();
          });
          if (!found && reported.insert(t).second)
            problems.push_back("level " + std::to_string(L) + ": no candidate piece for connector tag '" + t + "' (of '" +
                               p->key + "')");
        }
  }
  // With the factor 7 x maxIterations, 14 gives 98 and passes, while 15 gives 105 and is reported.
  if (!(1.75 * g.maxIterations * 4 < 100))
    problems.push_back("maxIterations " + std::to_string(g.maxIterations) +
                       " makes the time budget zero or negative at difficulty 4 (1.75 x maxIterations x 4 must stay below 100)");
  return problems;
}

}  // namespace kv
