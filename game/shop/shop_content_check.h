// Proves what the shop's code assumes of a loaded scene: one page switcher with its five
// pages and title; every entry with its price panel (a text and a coin as child 1), its
// picture and lock; skill entries with a numeric id, a level label and a maximum level of
// at least 1; an entry for every skill the game reads; no two entries with the same
// group and id; and the default ball skin ("1" of "marble") on sale as owned from the
// start.
#pragma once
#include <string>
#include <vector>

namespace kv {

class World;

// The problems of the scene loaded in `world` (inactive objects included); none when the
// scene has no shop.
std::vector<std::string> checkShopContent(World& world);

}  // namespace kv
