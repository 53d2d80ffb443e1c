// Proves what the tutorial's steps assume of its scene: a picture for each of the ten
// texts (a built-in sprite or a file under textures/ui), the ten texts and the two control
// hints in every language file, a dialog with its text and picture, the ball, the round's
// control layer, and exercise groups holding 2, 2, 3 and 5 gems (the last one a template).
#pragma once
#include <string>
#include <vector>

namespace kv {

class Content;
class TutorialController;
class World;

// Builds a copy of the last group to count it (destroyed at the end of the frame).
std::vector<std::string> checkTutorialContent(World& world, Content& content, const TutorialController& tutorial);

}  // namespace kv
