// `kelvora previews`: draws the shop's pictures of the ball skins and effects from the
// round's own ball (its skin materials and meshes, its effect entries), so the pictures
// always show what a round shows.
//   kelvora previews [--out DIR] [--size N] [--content-dir DIR]
// Writes marble_<id>.png for each skin and effect_<id>.png for each effect, N x N (256 by
// default) on a transparent background, into DIR (default: the content's ui/shop folder).
// Needs OpenGL (SDL_VIDEODRIVER=offscreen works without a display). Exits 0 when every
// picture was written, 1 when one could not be, 2 on bad arguments.
#pragma once
#include <string>
#include <vector>

namespace kv::app {

// The shop's ball skins (group "marble"): the ids the skin materials are named after.
inline const std::vector<std::string> kShopSkinIds = {"1", "2", "3", "4", "5", "6"};

int runPreviewsCommand(const std::vector<std::string>& args, const std::string& argv0);

}  // namespace kv::app
