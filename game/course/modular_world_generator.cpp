#include "game/course/modular_world_generator.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/course/headroom.h"
#include "game/course/module.h"
#include "game/course/module_connector.h"
#include "game/profile/save_load_manager.h"
#include "game/profile/value_ranges.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"
#include "game/camera_controls/camera_controller.h"
#include "game/shell/windows_loading.h"

namespace kv {
namespace {

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

const ModuleTemplate& ModularWorldGenerator::info(const TemplateRef& ref) {
  auto it = infos_.find(ref.key);
  if (it != infos_.end()) return it->second;
  Content* content = world().service<Content>();
  ModuleTemplate m = content ? readModuleTemplate(*content, ref) : ModuleTemplate{ref};
  return infos_.emplace(ref.key, std::move(m)).first->second;
}

void ModularWorldGenerator::contentError(const std::string& what) {
  ++report_.contentErrors;
  logError("ModularWorldGenerator: " + what);
}

void ModularWorldGenerator::onStart() {
  if (auto loaded = SaveLoadManager::LoadPrefs()) {
    playerData = *loaded;
  } else {
    logWarn("ModularWorldGenerator: no profile to load; growing the course of a new player");
    playerData = PlayerData();
  }
  int L = stored::level(playerData.getLevel());
  int64_t X = playerData.getExperience();
  wallsProb = 100;

  if (Iterations <= 0) {
    if (L == 1 && X == 0) Iterations = 1;
    else if (L <= 5) Iterations = L + 1;
    else Iterations = maxIterations;
  }
  logInfo("ITERATIONS: " + std::to_string(Iterations));

  countItemsTime = 0;
  countItemsCoin = 0;

  // An out-of-range difficulty is put back in range here, and saved so below.
  int d = stored::difficulty(playerData.getDifficulty());
  if (d != playerData.getDifficulty()) {
    logWarn("ModularWorldGenerator: stored difficulty " + std::to_string(playerData.getDifficulty()) +
            " is out of range; using " + std::to_string(d));
    playerData.setDifficulty(d);
  }
  if (d <= 3 && playerData.getRoundsWining() >= 4) {
    playerData.setDifficulty(d + 1);
    playerData.setRoundsWining(0);
  } else if (d >= 2 && playerData.getRoundsLosing() >= 4) {
    playerData.setDifficulty(d - 1);
    playerData.setRoundsLosing(0);
  }
  if (auto r = SaveLoadManager::SavePrefs(playerData); !r) logWarn("ModularWorldGenerator: profile not saved: " + r.error);

  if (Difficulty == 0) Difficulty = playerData.getDifficulty();
  Difficulty = stored::difficulty(Difficulty);
  if (Difficulty >= 2 && Difficulty <= 4) wallsProb = 125 - 25 * Difficulty;

  Modules.clear();
  modules_.clear();
  for (auto& ref : AllModules) {
    const ModuleTemplate& t = info(ref);
    if (t.level <= L) {
      Modules.push_back(ref);
      modules_.push_back(&t);
    }
  }

  timeToFinish = 0;
  if (!StartModule) {
    contentError("no start piece");
    return;
  }
  Content& content = *world().service<Content>();
  GameObject* start = content.instantiate(*StartModule.blueprint, transform().position(), transform().rotation(), &transform());
  startModule = start ? start->getComponent<Module>() : nullptr;
  if (!startModule) {
    contentError("the start piece '" + StartModule.key + "' has no Module");
    return;
  }
  report_.pieces.push_back({-1, StartModule.key, start});
  pendingExits = startModule->GetExits();
  Bounds sb = startModule->meshBounds();
  lowestPoint = sb.center().y - sb.size().y * 0.5f;
  boxesEdges.clear();
  boxesEdges.emplace_back(*startModule);
  numItems = 0;
  camObj = world().findWithTag("MainCamera");
  startRoutine(GenerateMap());
}

Routine ModularWorldGenerator::GenerateMap() {
  int nextCheckPointIteration = ModulesBetweenCheckpoints;
  int iteration = 0;
  while (iteration < Iterations) {
    if (iteration == nextCheckPointIteration + 1) nextCheckPointIteration += ModulesBetweenCheckpoints;
    newExits.clear();
    auto t0 = std::chrono::steady_clock::now();
    // extend() only appends to newExits, so the pending list is stable here.
    for (size_t i = 0; i < pendingExits.size(); ++i) extend(pendingExits[i], iteration, nextCheckPointIteration);
    report_.ringMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    pendingExits = newExits;
    co_await NextFrame{};
    ++iteration;
  }
  for (auto& f : boxesEdges)
    if (f.getBoxLowestPoint() < lowestPoint) lowestPoint = f.getBoxLowestPoint();
  report_.done = true;
  report_.timeToFinishBefore = timeToFinish;
  locatePlayer();
}

Module* ModularWorldGenerator::create(const ModuleTemplate& t) {
  Content* content = world().service<Content>();
  if (!content || !t.ref.blueprint) return nullptr;
  GameObject* o = content->instantiate(*t.ref.blueprint);
  if (!o) return nullptr;
  Module* m = o->getComponent<Module>();
  if (!m) {
    contentError("piece '" + t.ref.key + "' has no Module");
    world().destroy(o);
  }
  return m;
}

ModuleConnector* ModularWorldGenerator::entryOf(Module& m, bool asEnd) {
  std::vector<ModuleConnector*> exits = m.GetExits();
  if (exits.empty()) return nullptr;
  for (auto* c : exits)
    if (asEnd ? c->IsExit : c->IsDefault) return c;
  return GetRandom(exits);
}

void ModularWorldGenerator::extend(ModuleConnector* oldExit, int iteration, int nextCheckPointIteration) {
  if (oldExit->Tags.empty()) {
    contentError("connector '" + oldExit->gameObject().name + "' of '" + oldExit->transform().parent()->gameObject().name +
                 "' has no tags");
    ++report_.openConnectors;
    return;
  }
  const std::string& tag = GetRandom(oldExit->Tags);
  bool timeLeft = countItemsTime < numItemsTime, coinLeft = countItemsCoin < numItemsCoin;
  std::vector<const ModuleTemplate*> candidates;
  candidates.reserve(modules_.size());
  for (auto* t : modules_) {
    if (!timeLeft && t->nameContains("Time")) continue;
    if (!coinLeft && t->nameContains("Coin")) continue;
    candidates.push_back(t);
  }
  const ModuleTemplate* drawn = GetRandomWithTag(candidates, tag);
  const ModuleTemplate* use = drawn;
  // The drawn piece is discarded unbuilt in a checkpoint ring: nothing of it could be seen.
  if (iteration == nextCheckPointIteration) use = &info(CheckPointModule);
  if (!use || !use->ref) {
    contentError("no piece for tag '" + tag + "' at level " + std::to_string(playerData.getLevel()));
    ++report_.openConnectors;
    return;
  }
  Module* piece = create(*use);
  if (!piece) {
    ++report_.openConnectors;
    return;
  }
  timeToFinish += piece->estimatedTime;
  ModuleConnector* exitToMatch = entryOf(*piece, false);
  if (!exitToMatch) {
    contentError("piece '" + use->ref.key + "' has no connectors");
    timeToFinish -= piece->estimatedTime;
    world().destroy(&piece->gameObject());
    ++report_.openConnectors;
    return;
  }
  Bounds ownerBounds;
  if (Transform* owner = oldExit->transform().parent()) meshLocalBounds(owner->gameObject(), ownerBounds);
  MatchExits(*oldExit, *exitToMatch);
  // Meshes are shared and unchanged by placement, so their bounds and normals hold as built.

  Collider* shape = piece->collisionShape();
  bool last = iteration == Iterations - 1;
  for (size_t i = 0; i < boxesEdges.size(); ++i) {
    // The last ring stops at the first footprint whatever the test says, so the test is
    // skipped there.
    if (last) {
      replaceByEndPiece(oldExit, *piece, i, ownerBounds, iteration);
      return;
    }
    const BoxEdges& f = boxesEdges[i];
    if (!BoxEdges::sameBounds(f.bounds, ownerBounds) && f.RAYSTAM > 0 && shape && f.hits(*shape)) {
      replaceByEndPiece(oldExit, *piece, i, ownerBounds, iteration);
      return;
    }
  }
  // Headroom: no piece may come within a ball's room above another (the footprints miss a
  // piece that passes a rise or two over another, and pieces cut from the owner's template).
  if (size_t crowded = crowds(*piece, oldExit); crowded != kNoPiece) {
    replaceByEndPiece(oldExit, *piece, crowded, ownerBounds, iteration);
    return;
  }
  for (auto* c : piece->GetExits())
    if (c != exitToMatch) newExits.push_back(c);
  registerPiece(*piece, iteration, use->ref.key);
}

void ModularWorldGenerator::replaceByEndPiece(ModuleConnector* oldExit, Module& discarded, size_t stopping,
                                              const Bounds& ownerBounds, int iteration) {
  timeToFinish -= discarded.estimatedTime;
  world().destroy(&discarded.gameObject());
  if (EndModules.empty()) {
    contentError("no end pieces");
    ++report_.openConnectors;
    return;
  }
  const ModuleTemplate& t = info(GetRandom(EndModules));
  Module* end = create(t);
  if (!end) {
    ++report_.openConnectors;
    return;
  }
  ModuleConnector* entry = entryOf(*end, true);
  if (!entry) {
    contentError("end piece '" + t.ref.key + "' has no connectors");
    world().destroy(&end->gameObject());
    ++report_.openConnectors;
    return;
  }
  MatchExits(*oldExit, *entry);
  Collider* shape = end->collisionShape();
  bool blocked = false;
  if (shape) {
    if (iteration == Iterations - 1) {
      for (auto& f : boxesEdges)
        if (!BoxEdges::sameBounds(f.bounds, ownerBounds) && f.RAYSTAM > 0 && f.hits(*shape)) {
          blocked = true;
          break;
        }
    } else {
      blocked = boxesEdges[stopping].hits(*shape);
    }
  }
  // A gem platform under or over another piece would shut the ball in or start it on top.
  if (!blocked && crowds(*end, oldExit) != kNoPiece) blocked = true;
  if (blocked) {
    world().destroy(&end->gameObject());
    ++report_.openConnectors;
    return;
  }
  ++numItems;
  timeToFinish += end->estimatedTime;
  registerPiece(*end, iteration, t.ref.key);
}

size_t ModularWorldGenerator::crowds(Module& piece, ModuleConnector* oldExit) {
  // Placed pieces never move, so their boxes are made once, in registration order.
  while (headroom_.size() < report_.pieces.size()) headroom_.push_back(headroomBox(*report_.pieces[headroom_.size()].object));
  Transform* owner = oldExit ? oldExit->transform().parent() : nullptr;
  HeadroomBox mine = headroomBox(piece.gameObject());
  for (size_t i = 0; i < report_.pieces.size(); ++i) {
    // The piece it is joined to touches it at the connector by design.
    if (owner && report_.pieces[i].object == &owner->gameObject()) continue;
    if (headroomOverlap(mine, headroom_[i])) return i;
  }
  return kNoPiece;
}

void ModularWorldGenerator::registerPiece(Module& piece, int ring, const std::string& key) {
  boxesEdges.emplace_back(piece);
  piece.transform().setParent(&transform());
  if (Difficulty > 1) {
    int r = random().range(0, 100);
    if (r > wallsProb) {
      for (auto* c : piece.transform().children()) {
        GameObject& g = c->gameObject();
        if (g.compareTag("Wall") && g.activeSelf()) {
          g.setActive(false);
          ++report_.wallsOff;
        }
      }
    }
  }
  const std::string& name = piece.gameObject().name;
  if (name.find("Time") != std::string::npos) {
    ++countItemsTime;
    ++report_.timePieces;
  } else if (name.find("Coin") != std::string::npos) {
    ++countItemsCoin;
    ++report_.coinPieces;
  }
  report_.pieces.push_back({ring, key, &piece.gameObject()});
}

void ModularWorldGenerator::MatchExits(ModuleConnector& oldExit, ModuleConnector& newExit) {
  Transform* p = newExit.transform().parent();
  if (!p) return;
  float a1 = Azimuth(-oldExit.transform().forward());
  float a2 = Azimuth(newExit.transform().forward());
  p->rotateAround(newExit.transform().position(), kUp, a1 - a2);
  p->translate(oldExit.transform().position() - newExit.transform().position());
}

float ModularWorldGenerator::Azimuth(const Vec3& v) { return angleBetween(kForward, v) * (v.x >= 0 ? 1.0f : -1.0f); }

const ModuleTemplate* ModularWorldGenerator::GetRandomWithTag(const std::vector<const ModuleTemplate*>& modules,
                                                              const std::string& tagToMatch) {
  std::vector<const ModuleTemplate*> matching;
  for (auto* m : modules)
    if (m->hasTag(tagToMatch)) matching.push_back(m);
  if (matching.empty()) return nullptr;
  return GetRandom(matching);
}

float ModularWorldGenerator::getTime() {
  logInfo("TimeToFinishBef: " + num(timeToFinish) + " -DIF: " + std::to_string(Difficulty) + " -IT: " +
          std::to_string(Iterations) + " -ROUNDS WINING: " + std::to_string(playerData.getRoundsWining()) +
          " - ROUNDS LOSING: " + std::to_string(playerData.getRoundsLosing()));
  float budget;
  if (Iterations == 1) {
    budget = 45;
  } else {
    float T = timeToFinish;
    int I = Iterations, D = Difficulty, L = stored::level(playerData.getLevel());
    float T1 = T + T * static_cast<float>(I * D) / -100.0f * 1.75f;
    budget = T1 + T1 / static_cast<float>(D) / static_cast<float>(L);
  }
  timeToFinish = budget;
  report_.budgetComputed = true;
  report_.timeBudget = budget;
  logInfo("TimeToFinishAft: " + num(timeToFinish));
  return timeToFinish;
}

void ModularWorldGenerator::locatePlayer() {
  // 1-2. The start is drawn from every gem platform but the last one collected.
  std::vector<GameObject*> platforms;
  for (Transform* c : transform().children())
    if (c->gameObject().tag == "PlatGem" && !c->gameObject().destroyed()) platforms.push_back(&c->gameObject());
  PlayerController* ball = player ? player->getComponent<PlayerController>() : nullptr;

  GameObject* start = nullptr;
  Vec3 gem{0, 0, 0}, anchor{0, 0, 0};
  if (!platforms.empty()) {
    start = platforms[static_cast<size_t>(random().range(0, static_cast<int>(platforms.size()) - 1))];
    // 3-5. Take the start platform's gem away; its position is where the ball begins.
    Transform* g = start->transform().find("Item_Gem(Clone)");
    gem = g ? g->position() : start->transform().position();
    for (Transform* c : start->transform().children())
      if (c->gameObject().name == "camAnchor") anchor = c->position();
    for (Transform* c : start->transform().children())
      if (c->gameObject().name == "Item_Gem(Clone)") {
        world().destroy(&c->gameObject());
        break;
      }
    numItems -= 1;
  }

  GameObject* doors = world().findWithTag("Doors");
  if (!start || numItems <= 0) {
    // 6. Nothing left to play (one gem, or no gem platform at all): a fresh course. The
    // ball staked a life when it started and saved it since, so the life goes back onto
    // the stored profile, not onto the copy read before the round began.
    if (!(ball && ball->getDeveloperMode())) {
      if (auto fresh = SaveLoadManager::LoadPrefs()) {
        fresh->setLivesNumber(stored::add(fresh->getLivesNumber(), 1));
        fresh->decreaseStatItem("lostLives");
        SaveLoadManager::SavePrefs(*fresh);
        playerData = *fresh;
      }
    }
    world().loadScene("MiniGame");
    world().time().timeScale = 1;
    WindowsLoading::levelToLoad = WindowsLoading::GAME;
    round::transitionTo(world().findWithTag("Audio"), "TotalPaused");
    round::setBool(doors, "closingDoor", true);
    logInfo("REINICIO");
    // The discarded course is not set up: the ball would otherwise end it at once as a
    // "success" with nothing to take.
    return;
  }
  round::setBool(doors, "idle", false);

  // 7. Aim the follow camera from the platform's anchor side.
  if (camObj) {
    // The orbit angle that turns the camera's start offset onto the anchor's side of the
    // platform. It is signed: an unsigned angle between the two directions (chosen by the
    // platform's yaw) mirrors the view for half the yaws, and the camera then looks off
    // the back of the platform.
    auto azimuth = [](Vec3 v) { return std::atan2(v.x, v.z) * 57.29578f; };
    auto* cam = camObj->getComponent<CameraController>();
    Vec3 c = camObj->transform().position();
    if (cam && glm::length(Vec3(cam->getOffset().x, 0, cam->getOffset().z)) > 1e-3f) c = cam->getOffset();
    Vec3 toAnchor = anchor - start->transform().position();
    float angle = 0;
    if (std::hypot(c.x, c.z) > 1e-6f && std::hypot(toAnchor.x, toAnchor.z) > 1e-6f)
      angle = std::remainder(azimuth(toAnchor) - azimuth(c), 360.f);
    if (cam) {
      cam->setInitCam(true);
      cam->setInitAngle(angle);
    }
  }

  // 8. The ball two units above where the gem floated, with the round's values.
  if (player) {
    Vec3 at = gem + Vec3(0, 2, 0);
    round::teleport(*player, at);
    if (ball) {
      ball->setCheckPoint(at.x, at.y, at.z);
      ball->setItemsToTake(numItems);
      ball->setLowestPoint(lowestPoint);
      ball->setTimeLeft(getTime());
    }
  }
}

}  // namespace kv
