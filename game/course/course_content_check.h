// Proves what the course generator assumes of its content, for one generator's settings:
// every connector tag has a candidate at every player level once the name filters have
// removed every "Time" and "Coin" piece; end pieces exist; every piece has connectors, a
// render mesh and a collision shape; every gem platform has its gem and camera anchor;
// and the time budget stays positive at the largest ring count and difficulty.
#pragma once
#include <string>
#include <vector>

namespace kv {

class World;
class Content;
class ModularWorldGenerator;

// Builds copies of the templates to look at them (destroyed at the end of the frame).
std::vector<std::string> checkCourseContent(World& world, Content& content, const ModularWorldGenerator& generator);

}  // namespace kv
