/*
 * Each button handler passes its own configured address to openLink and keeps no state.
 */
#include "game/shell/about_panel.h"

#include "game/shell/links.h"

namespace kv {

void AboutPanel::openWeb() { openLink(webUrl); }
void AboutPanel::openLinkedIn() { openLink(linkedInUrl); }
void AboutPanel::openTwitter() { openLink(twitterUrl); }

}  // namespace kv
