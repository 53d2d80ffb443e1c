/*
 * Gives status codes their log names and looks up the game service registered with a world.
 */
#include "engine/services/game_service.h"

#include "engine/core/world.h"

namespace kv {

const char* gsStatusName(GsStatus s) {
  switch (s) {
    case GsStatus::Success: return "Success";
    case GsStatus::Timeout: return "Timeout";
    case GsStatus::InternalError: return "InternalError";
    case GsStatus::AuthenticationError: return "AuthenticationError";
    case GsStatus::BadInput: return "BadInput";
    case GsStatus::Offline: return "Offline";
    case GsStatus::Conflict: return "Conflict";
  }
  // Reached only by a value outside the enum; with no default case, compilers can warn about a
  // missing enumerator.
  return "Unknown";
}

GameService* gameService(World& world) { return world.service<GameService>(); }

}  // namespace kv
