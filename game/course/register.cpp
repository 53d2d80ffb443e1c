/*
 * Registers the course components, tying a text key to a member pointer for each field listed so
 * that content can fill it.
 */
#include "game/course/register.h"

#include "game/course/modular_world_generator.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"

namespace kv {

void registerCourseComponents(ComponentRegistry& r) {
  // These three keys must stay the same as those readNode takes from the raw content, or the
  // values the generator reads beforehand would differ from those on the built piece.
  r.add<Module>().field("Tags", &Module::Tags).field("estimatedTime", &Module::estimatedTime).field("level", &Module::level);
  r.add<ModuleConnector>()
      .field("Tags", &ModuleConnector::Tags)
      .field("IsDefault", &ModuleConnector::IsDefault)
      .field("IsExit", &ModuleConnector::IsExit);
  using G = ModularWorldGenerator;
  r.add<G>()
      .field("player", &G::player)
      .field("StartModule", &G::StartModule)
      .field("CheckPointModule", &G::CheckPointModule)
      .field("EndModules", &G::EndModules)
      .field("AllModules", &G::AllModules)
      .field("ModulesBetweenCheckpoints", &G::ModulesBetweenCheckpoints)
      .field("numItemsTime", &G::numItemsTime)
      .field("numItemsCoin", &G::numItemsCoin)
      .field("Difficulty", &G::Difficulty)
      .field("Iterations", &G::Iterations)
      .field("maxIterations", &G::maxIterations);
}

}  // namespace kv
