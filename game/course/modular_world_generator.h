// Grows the round's course. When it starts it loads the profile, adapts the difficulty to
// recent wins and losses, decides the ring count and places the start piece; then the
// routine GenerateMap grows one ring per frame, joining a piece to every open connector
// of the previous ring. A piece that would overlap a placed one is replaced by an end
// piece (a gem platform); the last ring is end pieces only; every few rings a whole ring
// is checkpoint pieces. Placed pieces become children of this object.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "game/course/box_edges.h"
#include "game/course/headroom.h"
#include "game/course/module_template.h"
#include "game/profile/player_data.h"

namespace kv {

class Module;
class ModuleConnector;

class ModularWorldGenerator final : public Component {
  KV_COMPONENT(ModularWorldGenerator)
 public:
  // Fields in declaration order; see the content file of the round scene for the values.
  GameObject* player = nullptr;
  TemplateRef StartModule;
  TemplateRef CheckPointModule;
  std::vector<TemplateRef> EndModules;
  std::vector<TemplateRef> AllModules;
  std::vector<TemplateRef> Modules;  // AllModules allowed at the player's level
  int ModulesBetweenCheckpoints = 3;
  int numItemsTime = 0;
  int numItemsCoin = 0;
  int countItemsTime = 0;
  int countItemsCoin = 0;
  int Difficulty = 0;  // 0: the profile's; holds the difficulty in force after set-up
  int Iterations = 0;  // 0 or less: from level and experience; holds the ring count after set-up
  int maxIterations = 10;
  int wallsProb = 100;
  float timeToFinish = 0;
  int numItems = 0;
  float lowestPoint = 0;
  Module* startModule = nullptr;
  std::vector<ModuleConnector*> pendingExits;
  std::vector<ModuleConnector*> newExits;
  std::vector<BoxEdges> boxesEdges;
  PlayerData playerData;
  GameObject* camObj = nullptr;

  void onStart() override;
  Routine GenerateMap();
  void MatchExits(ModuleConnector& oldExit, ModuleConnector& newExit);
  static float Azimuth(const Vec3& v);
  template <class T> static const T& GetRandom(const std::vector<T>& array);
  const ModuleTemplate* GetRandomWithTag(const std::vector<const ModuleTemplate*>& modules, const std::string& tagToMatch);
  float getTime();
  int getItems() const { return numItems; }
  float getLowestPoint() const { return lowestPoint; }
  // Ball placement and round set-up; built with the round. Until then it only logs.
  void locatePlayer();

  // What the course tool and tests read back.
  struct PlacedPiece {
    int ring;
    std::string templateKey;
    GameObject* object;
  };
  struct Report {
    std::vector<double> ringMs;        // time each ring took to grow
    std::vector<PlacedPiece> pieces;   // kept pieces in registration order (start piece: ring -1)
    int openConnectors = 0;            // connectors left open by a blocked end piece or bad content
    int wallsOff = 0;                  // wall objects switched off
    int timePieces = 0, coinPieces = 0;
    int contentErrors = 0;
    float timeToFinishBefore = 0;      // the pieces' sum when the last ring was done
    bool budgetComputed = false;       // getTime() has run
    float timeBudget = 0;              // its result
    bool done = false;                 // GenerateMap ran to its end
  };
  const Report& report() const { return report_; }

 private:
  void extend(ModuleConnector* oldExit, int iteration, int nextCheckPointIteration);
  void registerPiece(Module& piece, int ring, const std::string& key);
  void replaceByEndPiece(ModuleConnector* oldExit, Module& discarded, size_t stopping, const Bounds& ownerBounds,
                         int iteration);
  // Index (in registration order, as boxesEdges) of a placed piece that `piece` comes
  // within a ball's headroom of, the one `oldExit` belongs to aside; kNoPiece if none.
  static constexpr size_t kNoPiece = static_cast<size_t>(-1);
  size_t crowds(Module& piece, ModuleConnector* oldExit);
  Module* create(const ModuleTemplate& t);
  ModuleConnector* entryOf(Module& m, bool asEnd);
  void contentError(const std::string& what);
  const ModuleTemplate& info(const TemplateRef& ref);

  std::map<std::string, ModuleTemplate> infos_;
  std::vector<const ModuleTemplate*> modules_;  // Modules as templates
  Report report_;
  std::vector<HeadroomBox> headroom_;  // of report_.pieces, filled as they are needed
};

template <class T> const T& ModularWorldGenerator::GetRandom(const std::vector<T>& array) {
  return array[static_cast<size_t>(random().range(0, static_cast<int>(array.size())))];
}

}  // namespace kv
