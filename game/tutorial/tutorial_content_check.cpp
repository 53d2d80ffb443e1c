/*
 * Walks through everything the tutorial's steps use and returns one line of text per problem, so
 * an empty list means that all checks passed. The checks run one after another and none stops the
 * rest, so a single run reports everything it finds. The gem counts mirror the numbers that
 * TutorialController sets when a dialog closes, and both places must change together.
 */
#include "game/tutorial/tutorial_content_check.h"

#include <set>

#include "engine/content/content.h"
#include "engine/core/files.h"
#include "engine/core/world.h"
#include "game/shell/localization_manager.h"
#include "game/tutorial/tutorial_controller.h"
#include "game/tutorial/tutorial_panel.h"

namespace kv {
namespace {

// Counts the group object itself and all its descendants by tag, whether they are active or not.
int gemsIn(GameObject& group) {
  int n = 0;
  if (group.tag == "PickUp") ++n;
  for (Transform* c : group.transform().children()) n += gemsIn(c->gameObject());
  return n;
}

bool builtInSprite(const std::string& name) {
  static const std::set<std::string> builtIn{"circle", "rounded", "ring", "gradient", "shadow", "star", "heart"};
  return builtIn.count(name) > 0;
}

}  // namespace

std::vector<std::string> checkTutorialContent(World& world, Content& content, const TutorialController& t) {
  std::vector<std::string> problems;
  if (t.images.size() < 10) problems.push_back("TutorialController has " + std::to_string(t.images.size()) + " pictures, not 10");
  // Names are checked even when the list is too short: eight good names give one problem, for the
  // length alone.
  for (size_t i = 0; i < t.images.size(); ++i) {
    const std::string& name = t.images[i];
    if (name.empty() || (!builtInSprite(name) && !files::exists(files::join(content.dir(), "textures/ui/" + name + ".png"))))
      problems.push_back("picture " + std::to_string(i) + " ('" + name + "') has no sprite or file");
  }
  for (const char* code : {"es", "en", "lt"}) {
    std::string file = "lang/" + LocalizationManager::fileForLanguageCode(code);
    auto text = files::readFile(files::join(content.dir(), file));
    auto data = text ? LocalizationManager::retrieveDataFromJson(*text) : std::nullopt;
    if (!data) continue;  // the language check says why
    std::set<std::string> keys;
    for (auto& item : data->items) keys.insert(item.key);
    // Twelve keys in all: the two control hints, then tutorial0 to tutorial9, where 9 is the text
    // of a repeated step 7.
    std::vector<std::string> want{"tutorial01", "tutorial02"};
    for (int k = 0; k <= 9; ++k) want.push_back("tutorial" + std::to_string(k));
    for (auto& k : want)
      if (!keys.count(k)) problems.push_back(file + ": no text for step key '" + k + "'");
  }
  if (!t.tutorialPanel) problems.push_back("TutorialController has no tutorialPanel");
  else if (!t.tutorialPanel->textTutorial || !t.tutorialPanel->imageTutorial)
    problems.push_back("TutorialPanel lacks its text or picture");
  if (!t.player) problems.push_back("TutorialController has no player");
  if (!t.pauseMenu) problems.push_back("TutorialController has no pauseMenu");
  struct Group {
    const char* name;
    GameObject* object;
    int gems;
  };
  // An exercise ends only when the ball's count equals its goal, so a group with one gem too few
  // could never be finished.
  for (const Group& g : {Group{"pickUpGroupStep1", t.pickUpGroupStep1, 2}, Group{"pickUpGroupStep2", t.pickUpGroupStep2, 2},
                         Group{"pickUpGroupStep5", t.pickUpGroupStep5, 3}}) {
    if (!g.object) problems.push_back(std::string(g.name) + " is not set");
    else if (int n = gemsIn(*g.object); n != g.gems)
      problems.push_back(std::string(g.name) + " holds " + std::to_string(n) + " gems, not " + std::to_string(g.gems));
  }
  // A template has no objects to count until it is instantiated, so a copy is made and removed
  // again.
  if (!t.pickUpGroupStep7) {
    problems.push_back("pickUpGroupStep7 is not a template");
  } else if (GameObject* copy = content.instantiate(*t.pickUpGroupStep7.blueprint)) {
    if (int n = gemsIn(*copy); n != 5) problems.push_back("pickUpGroupStep7 holds " + std::to_string(n) + " gems, not 5");
    world.destroy(copy);
  }
  return problems;
}

}  // namespace kv
